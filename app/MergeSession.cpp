#include "MergeSession.h"

#include "MdiMainWindow.h"
#include "ChildFrame.h"
#include "ConflictPanel.h"
#include "DocManager.h"
#include "KbFormats.h"
#include "KbThreeWayMerge.h"
#include "LocalFileName.h"
#include "OrvelProjectEditorDoc.h"
#include "OrvelProjectEditorView.h"
#include "ProjectComparison.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>

#include <optional>

namespace {

QString shownName(const QString& path)
{
    return u'«' + QDir::toNativeSeparators(path) + u'»';
}

} // namespace

MergeSession::MergeSession(MdiMainWindow& frame, DocManager& docManager)
    : m_frame(frame)
    , m_docManager(docManager)
    , m_panel(new ConflictPanel(&frame))
{
    m_frame.addDockWidget(Qt::BottomDockWidgetArea, m_panel);
    m_panel->hide();
    connect(m_panel, &ConflictPanel::lineChosen, this, &MergeSession::showLine);
}

bool MergeSession::start(const QStringList& paths, QString& error)
{
    if (paths.size() != 4) {
        error = QStringLiteral("--merge needs four files: BASE LOCAL REMOTE MERGED");
        return false;
    }
    m_mergedPath = DocManager::FullPath(paths[3]);
    // The result is written as a project file; a JSON or CSV file of that name would be spoilt by it.
    if (const KbFormat* format = KbFormats::byFileName(LocalFileName::encode(m_mergedPath).toStdString());
        format && format != &KbFormats::projectFile()) {
        error = QStringLiteral("cannot merge into %1: the editor writes project files only").arg(m_mergedPath);
        return false;
    }
    std::optional<CKnowledgeBase> versions[3];
    for (int n = 0; n < 3; ++n) {
        const QString path = DocManager::FullPath(paths[n]);
        QString reason;
        // Without a common ancestor git gives an empty base: both sides added everything.
        if (n == 0 && QFileInfo(path).isFile() && QFileInfo(path).size() == 0)
            versions[n] = CKnowledgeBase();
        else
            versions[n] = ProjectComparison::readVersion(path, reason);
        if (!versions[n]) {
            error = QStringLiteral("cannot read %1: %2").arg(shownName(path), reason);
            return false;
        }
    }
    KbThreeWayMerge::Result merge = KbThreeWayMerge::merge(*versions[0], *versions[1], *versions[2]);
    auto* document = qobject_cast<COrvelProjectEditorDoc*>(m_docManager.OnFileNew());
    if (!document) {
        error = QStringLiteral("cannot open a project window");
        return false;
    }
    m_document = document;
    document->ReplaceWithMerge(std::move(merge), std::move(*versions[0]), std::move(*versions[2]));
    // The project is MERGED's, not yet written to it.
    document->SetPathName(m_mergedPath);
    document->SetModifiedFlag(true);
    connect(document, &COrvelProjectEditorDoc::fileSaved, this, &MergeSession::saved);
    // The merge is the program's one task: when its project closes, the program goes (asking about any other).
    connect(document, &QObject::destroyed, &m_frame,
        [frame = &m_frame] { QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection); });
    m_panel->setConflicts(document->GetMergeConflicts(), shownName(QFileInfo(m_mergedPath).fileName()));
    m_panel->show();
    m_panel->raise();
    return true;
}

void MergeSession::saved(const QString& path)
{
    if (!m_document || QFileInfo(path).absoluteFilePath() != QFileInfo(m_mergedPath).absoluteFilePath())
        return;
    const MergeConflicts* conflicts = m_document->GetMergeConflicts();
    m_bSavedResolved = !conflicts || conflicts->unresolvedCount() == 0;
}

void MergeSession::showLine(int entry, int field)
{
    if (!m_document || entry < 0)
        return;
    // The merged project's window comes to the front if another is active.
    View* view = m_frame.GetActiveView();
    if (!view || view->GetDocument() != m_document) {
        view = m_document->GetViews().value(0);
        if (MdiChildWindow* frame = view ? view->GetParentFrame() : nullptr)
            frame->mdiArea()->setActiveSubWindow(frame);
    }
    auto* editor = qobject_cast<COrvelProjectEditorView*>(view);
    if (!editor)
        return;
    // The panel keeps the focus, so that the arrows go on walking the conflicts.
    QWidget* focus = QApplication::focusWidget();
    editor->ShowProblem(entry, field);
    if (focus && m_panel->isAncestorOf(focus))
        focus->setFocus();
}
