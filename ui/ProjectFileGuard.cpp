#include "ProjectFileGuard.h"

#include "Application.h"
#include "ChildFrame.h"
#include "MainFrame.h"
#include "OrvelProjectEditorDoc.h"
#include "Prompts.h"
#include "Resource.h"
#include "View.h"

#include <QApplication>
#include <QFileInfo>
#include <QStatusBar>
#include <QTimer>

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

} // namespace

ProjectFileGuard::ProjectFileGuard(COrvelProjectEditorDoc& document)
    : QObject(&document)
    , m_document(document)
{
    connect(&m_watcher, &ProjectFileWatcher::changedOnDisk, this, &ProjectFileGuard::onChanged);
    connect(&m_watcher, &ProjectFileWatcher::removedFromDisk, this, &ProjectFileGuard::onRemoved);
    // A question that waits is asked as soon as the author is back at one of the project's windows.
    connect(qApp, &QApplication::applicationStateChanged, this, &ProjectFileGuard::askWhenActive);
    connect(qApp, &QApplication::focusChanged, this, &ProjectFileGuard::askWhenActive);
    if (Application* app = Application::instance(); app && app->GetMainWnd())
        connect(app->GetMainWnd(), &MainFrame::activeFrameChanged, this, &ProjectFileGuard::askWhenActive);
}

void ProjectFileGuard::fileMatched(const QString& path, const std::optional<FileIdentity>& status)
{
    m_strPath = path;
    m_bFileGone = false;
    m_bQuestionPending = false;
    m_watcher.watch(path, status);
}

Document::SaveCheck ProjectFileGuard::checkSave(const QString& path)
{
    // Only the project's own file was loaded or saved; a file that is gone is simply written again.
    if (m_strPath.isEmpty() || QFileInfo(path).absoluteFilePath() != QFileInfo(m_strPath).absoluteFilePath()
        || !QFileInfo::exists(path) || !m_watcher.changedSinceAccepted())
        return Document::SaveCheck::Write;
    const int answer = Prompts::instance().askChoice(promptParent(), text(IDS_FILE_OVERWRITE).arg(fileName()),
        { text(IDS_FILE_OVERWRITE_YES), text(IDS_FILE_SAVE_AS), text(IDS_FILE_CANCEL) });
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
    if (m_bFileGone) {
        // Back again: the title names the file once more, and the content that came is asked about.
        m_bFileGone = false;
        m_document.SetTitle(fileName());
    }
    if (!m_document.IsModified()) {
        reload();
        return;
    }
    m_bQuestionPending = true;
    // Not from inside the watcher's signal: the question is modal.
    QTimer::singleShot(0, this, &ProjectFileGuard::askWhenActive);
}

void ProjectFileGuard::onRemoved()
{
    m_bFileGone = true;
    m_bQuestionPending = false;
    m_document.SetTitle(text(IDS_FILE_GONE_TITLE).arg(fileName()));
    // Its content now lives in this project alone: modified, so that closing asks, and recorded whole.
    m_document.SetModifiedFlag(true);
    m_document.FileContentLost();
    showStatus(text(IDS_FILE_GONE).arg(fileName()));
}

void ProjectFileGuard::reload()
{
    m_bQuestionPending = false;
    if (m_document.ReloadFromFile())
        showStatus(text(IDS_FILE_RELOADED).arg(fileName()));
    else
        showStatus(text(IDS_FILE_RELOAD_FAILED).arg(fileName()));
}

void ProjectFileGuard::askWhenActive()
{
    if (!m_bQuestionPending || m_bAsking || !windowActive())
        return;
    m_bQuestionPending = false;
    m_bAsking = true;
    const int answer = Prompts::instance().askChoice(promptParent(), text(IDS_FILE_CHANGED_RELOAD).arg(fileName()),
        { text(IDS_FILE_RELOAD), text(IDS_FILE_KEEP_MINE) });
    m_bAsking = false;
    // "Оставить мои" leaves the file as another program wrote it: the next save asks before it overwrites it.
    if (answer == 0)
        reload();
}

bool ProjectFileGuard::windowActive() const
{
    Application* app = Application::instance();
    MainFrame* frame = app ? app->GetMainWnd() : nullptr;
    if (!frame || QApplication::activeModalWidget() || !frame->isActiveWindow())
        return false;
    return frame->GetActiveDocument() == &m_document;
}

void ProjectFileGuard::showStatus(const QString& message) const
{
    Application* app = Application::instance();
    if (MainFrame* frame = app ? app->GetMainWnd() : nullptr)
        frame->statusBar()->showMessage(message, kStatusMs);
}

QString ProjectFileGuard::fileName() const
{
    return QFileInfo(m_strPath).fileName();
}
