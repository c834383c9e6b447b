#include "ProjectFileGuard.h"

#include "Application.h"
#include "MdiChildWindow.h"
#include "KnowledgeBase.h"
#include "MdiMainWindow.h"
#include "OrvelProjectEditorDoc.h"
#include "Prompts.h"
#include "Resource.h"
#include "View.h"

#include <QApplication>
#include <QFileInfo>
#include <QStatusBar>
#include <QTimer>

#include <utility>

namespace {

constexpr int kStatusMs = 10000;

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QWidget* promptParent()
{
    Application* app = Application::instance();
    return app ? app->GetMainWnd() : nullptr;
}

// "до 1 записи", "до 21 записи", but "до 11 записей", "до 3 записей".
const char* entriesAfterDo(int count)
{
    return count % 10 == 1 && count % 100 != 11 ? IDS_FILE_ENTRIES_ONE : IDS_FILE_ENTRIES_MANY;
}

} // namespace

ProjectFileGuard::ProjectFileGuard(COrvelProjectEditorDoc& document)
    : QObject(&document)
    , m_document(document)
{
    connect(&m_watcher, &ProjectFileWatcher::changedOnDisk, this, &ProjectFileGuard::onChanged);
    connect(&m_watcher, &ProjectFileWatcher::removedFromDisk, this, &ProjectFileGuard::onRemoved);
    connect(&m_watcher, &ProjectFileWatcher::replacedOnDisk, this, &ProjectFileGuard::onReplaced);
    connect(&m_watcher, &ProjectFileWatcher::contentKept, this, &ProjectFileGuard::onContentKept);
    // A question that waits is asked as soon as the author is back at one of the project's windows.
    connect(qApp, &QApplication::applicationStateChanged, this, &ProjectFileGuard::askWhenActive);
    connect(qApp, &QApplication::focusChanged, this, &ProjectFileGuard::askWhenActive);
    if (Application* app = Application::instance(); app && app->GetMainWnd())
        connect(app->GetMainWnd(), &MdiMainWindow::activeFrameChanged, this, &ProjectFileGuard::askWhenActive);
}

void ProjectFileGuard::fileMatched(const QString& path, const std::optional<FileIdentity>& status)
{
    m_strPath = path;
    m_away = Away::No;
    m_bQuestionPending = false;
    m_bMarkedModified = false;
    m_watcher.watch(path, status);
}

Document::SaveCheck ProjectFileGuard::checkSave(const QString& path)
{
    // Only the project's own file was loaded or saved.
    if (m_strPath.isEmpty() || QFileInfo(path).absoluteFilePath() != QFileInfo(m_strPath).absoluteFilePath())
        return Document::SaveCheck::Write;
    int answer = 0;
    switch (m_watcher.difference()) {
    case ProjectFileWatcher::Difference::None:
    case ProjectFileWatcher::Difference::Gone:
        // A file that is gone is simply written again.
        return Document::SaveCheck::Write;
    case ProjectFileWatcher::Difference::Replaced:
        // A pipe or a device cannot take a project, and another program put it there: the project goes elsewhere.
        answer = Prompts::instance().askChoice(promptParent(), text(IDS_FILE_REPLACED_SAVE).arg(fileName()),
            { text(IDS_FILE_SAVE_AS), text(IDS_FILE_CANCEL) });
        return answer == 0 ? Document::SaveCheck::SaveAs : Document::SaveCheck::Cancel;
    case ProjectFileWatcher::Difference::Changed:
        answer = Prompts::instance().askChoice(promptParent(), text(IDS_FILE_OVERWRITE).arg(fileName()),
            { text(IDS_FILE_OVERWRITE_YES), text(IDS_FILE_SAVE_AS), text(IDS_FILE_CANCEL) });
        break;
    }
    // Asked about once: the watch does not ask about the same change again.
    m_watcher.acknowledge();
    m_bQuestionPending = false;
    switch (answer) {
    case 0:
        return Document::SaveCheck::Write;
    case 1:
        return Document::SaveCheck::SaveAs;
    default:
        return Document::SaveCheck::Cancel;
    }
}

void ProjectFileGuard::onChanged()
{
    // Back again after it was gone or replaced: the title names the file once more, and its content is weighed.
    setAway(Away::No);
    if (!authorChanged()) {
        CKnowledgeBase fresh;
        QString reason;
        if (!m_document.ReadFileAgain(fresh, reason)) {
            showStatus(text(IDS_FILE_RELOAD_FAILED).arg(fileName(), reason));
            keepAsLastCopy();
            m_watcher.acknowledge();
            return;
        }
        if (!wouldShrink(fresh)) {
            reload(std::move(fresh));
            return;
        }
    }
    keepAsLastCopy();
    m_bQuestionPending = true;
    // Not from inside the watcher's signal: the question is modal.
    QTimer::singleShot(0, this, &ProjectFileGuard::askWhenActive);
}

void ProjectFileGuard::onRemoved()
{
    m_bQuestionPending = false;
    setAway(Away::Gone);
    keepAsLastCopy();
    showStatus(text(IDS_FILE_GONE).arg(fileName()));
}

void ProjectFileGuard::onReplaced()
{
    m_bQuestionPending = false;
    setAway(Away::Replaced);
    keepAsLastCopy();
    showStatus(text(IDS_FILE_REPLACED).arg(fileName()));
}

void ProjectFileGuard::onContentKept()
{
    // The file holds what the project was opened or saved with once more: nothing to ask any more.
    m_bQuestionPending = false;
    setAway(Away::No);
    if (std::exchange(m_bMarkedModified, false) && m_document.GetUndoStack().isClean())
        m_document.SetModifiedFlag(false);
}

void ProjectFileGuard::setAway(Away away)
{
    if (m_away == away)
        return;
    m_away = away;
    switch (away) {
    case Away::No:
        m_document.SetTitle(fileName());
        break;
    case Away::Gone:
        m_document.SetTitle(text(IDS_FILE_GONE_TITLE).arg(fileName()));
        break;
    case Away::Replaced:
        m_document.SetTitle(text(IDS_FILE_REPLACED_TITLE).arg(fileName()));
        break;
    }
}

void ProjectFileGuard::reload(CKnowledgeBase fresh)
{
    m_document.ReloadFromFile(std::move(fresh));
    showStatus(text(IDS_FILE_RELOADED).arg(fileName()));
}

void ProjectFileGuard::keepAsLastCopy()
{
    if (!m_document.IsModified()) {
        m_bMarkedModified = true;
        m_document.SetModifiedFlag(true);
    }
    m_document.FileContentLost();
}

bool ProjectFileGuard::authorChanged() const
{
    return !m_document.GetUndoStack().isClean() || (m_document.IsModified() && !m_bMarkedModified);
}

bool ProjectFileGuard::wouldShrink(const CKnowledgeBase& fresh) const
{
    return fresh.GetLastSize() == 0
        || 2 * static_cast<qint64>(fresh.GetCount()) < m_document.GetKnowledgeBase().GetCount();
}

QString ProjectFileGuard::questionFor(const CKnowledgeBase& fresh) const
{
    const int before = m_document.GetKnowledgeBase().GetCount();
    QString question;
    if (fresh.GetLastSize() == 0)
        question = text(IDS_FILE_EMPTIED_RELOAD).arg(fileName());
    else if (wouldShrink(fresh))
        question = text(IDS_FILE_SHRUNK_RELOAD)
                       .arg(fileName())
                       .arg(before)
                       .arg(fresh.GetCount())
                       .arg(text(entriesAfterDo(fresh.GetCount())));
    else
        question = text(IDS_FILE_CHANGED_RELOAD).arg(fileName());
    // The author's own changes are what a reload would seem to throw away: the history keeps them.
    if (authorChanged())
        question += QStringLiteral("\n\n") + text(IDS_FILE_RELOAD_KEEPS_CHANGES);
    return question;
}

void ProjectFileGuard::askWhenActive()
{
    if (!m_bQuestionPending || m_bAsking || !windowActive())
        return;
    m_bQuestionPending = false;
    // The file as it is when the author is asked, which may be newer than when it was noticed.
    CKnowledgeBase fresh;
    QString reason;
    if (!m_document.ReadFileAgain(fresh, reason)) {
        showStatus(text(IDS_FILE_RELOAD_FAILED).arg(fileName(), reason));
        m_watcher.acknowledge();
        return;
    }
    const std::optional<FileIdentity>& accepted = m_watcher.accepted();
    const std::optional<FileIdentity>& read = fresh.GetLastFile();
    if (accepted && accepted->hashed && read && read->SameContent(*accepted)) {
        // Changed back meanwhile: nothing to ask.
        onContentKept();
        m_watcher.accept(*read);
        return;
    }
    m_bAsking = true;
    const int answer = Prompts::instance().askChoice(
        promptParent(), questionFor(fresh), { text(IDS_FILE_RELOAD), text(IDS_FILE_KEEP_MINE) });
    m_bAsking = false;
    if (answer == 0) {
        reload(std::move(fresh));
        return;
    }
    // "Оставить мои" leaves the file as another program wrote it: the next save asks before it overwrites it.
    m_watcher.acknowledge();
    m_bMarkedModified = false;
}

bool ProjectFileGuard::windowActive() const
{
    Application* app = Application::instance();
    MdiMainWindow* frame = app ? app->GetMainWnd() : nullptr;
    if (!frame || QApplication::activeModalWidget() || !frame->isActiveWindow())
        return false;
    return frame->GetActiveDocument() == &m_document;
}

void ProjectFileGuard::showStatus(const QString& message) const
{
    Application* app = Application::instance();
    if (MdiMainWindow* frame = app ? app->GetMainWnd() : nullptr)
        frame->statusBar()->showMessage(message, kStatusMs);
}

QString ProjectFileGuard::fileName() const
{
    return QFileInfo(m_strPath).fileName();
}
