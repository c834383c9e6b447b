/*
 * Compares the active project with another version of its data and shows the differences in a
 * docked panel. The other version comes from a file the user picks or from the project's own file
 * on disk, and both ways meet in start, which hands the panel a ProjectComparison and brings it
 * into view. In return the panel reports a chosen line to showLine, which jumps to that place in
 * the compared project's window, even if another project is active by then.
 */
#include "DiffDock.h"

#include "MdiMainWindow.h"
#include "AppResource.h"
#include "Application.h"
#include "ChildFrame.h"
#include "DiffPanel.h"
#include "DocManager.h"
#include "KbFormat.h"
#include "KbFormats.h"
#include "OrvelProjectEditorDoc.h"
#include "OrvelProjectEditorView.h"
#include "ProjectComparison.h"
#include "ProjectExchange.h"
#include "Prompts.h"
#include "Resource.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

QString shownName(const QString& path)
{
    return u'«' + QDir::toNativeSeparators(path) + u'»';
}

} // namespace

DiffDock::DiffDock(MdiMainWindow& frame)
    : m_frame(frame)
    , m_panel(new DiffPanel(&frame))
{
    // The frame is the panel's parent and so deletes it; nothing here does.
    m_frame.addDockWidget(Qt::BottomDockWidgetArea, m_panel);
    m_panel->hide();
    connect(m_panel, &DiffPanel::lineChosen, this, &DiffDock::showLine);
}

void DiffDock::compareWithFile()
{
    COrvelProjectEditorDoc* document = activeProject();
    if (!document)
        return;
    Prompts::FileRequest request;
    // The command's text is split at its first line break and the rest becomes the title:
    // "prompt\ntitle" gives "title", a text without a break an empty title.
    request.title = QString::fromUtf8(findString(ID_FILE_COMPARE)).section(u'\n', 1);
    const std::string_view projectFilter = KbFormats::projectFile().filter();
    // The filter is a string_view, which need not end in a zero byte, so its length is passed
    // along.
    request.filters = QStringList { QString::fromUtf8(projectFilter.data(), static_cast<qsizetype>(projectFilter.size())) }
        + ProjectExchange::importFilters();
    request.mustExist = true;
    if (!document->GetPathName().isEmpty())
        request.directory = QFileInfo(document->GetPathName()).absolutePath();
    else if (Application* app = Application::instance())
        request.directory = app->GetDocManager().InitialFolder();
    const QString path = Prompts::instance().openFileName(&m_frame, request);
    if (path.isEmpty())
        return;
    QString error;
    // The file is read before the panel is touched, so a failed read leaves the comparison on show
    // as it was.
    std::optional<CKnowledgeBase> other = ProjectComparison::readVersion(path, error);
    if (!other) {
        Prompts::instance().showMessage(&m_frame, QString::fromUtf8(IDS_DIFF_FAILED).arg(shownName(path), error));
        return;
    }
    start(*document, std::move(*other), shownName(QFileInfo(path).fileName()));
}

void DiffDock::compareWithSaved()
{
    COrvelProjectEditorDoc* document = activeProject();
    if (!document || document->GetPathName().isEmpty())
        return;
    CKnowledgeBase saved;
    QString reason;
    if (!document->ReadFileAgain(saved, reason)) {
        Prompts::instance().showMessage(
            &m_frame, QString::fromUtf8(IDS_DIFF_FAILED).arg(shownName(document->GetPathName()), reason));
        return;
    }
    start(*document, std::move(saved), QString::fromUtf8(IDS_DIFF_SAVED_NAME));
}

void DiffDock::step(bool forward)
{
    if (!isComparing())
        return;
    // The user may have closed the panel while its comparison lives on; stepping brings it back.
    m_panel->show();
    if (forward)
        m_panel->next();
    else
        m_panel->previous();
}

bool DiffDock::hasProject() const
{
    return activeProject() != nullptr;
}

bool DiffDock::hasSavedFile() const
{
    const COrvelProjectEditorDoc* document = activeProject();
    return document && !document->GetPathName().isEmpty();
}

bool DiffDock::isComparing() const
{
    return m_panel->comparison() && m_panel->comparison()->document();
}

void DiffDock::start(COrvelProjectEditorDoc& document, CKnowledgeBase other, const QString& name)
{
    // The typing run so far is one change of its own, so that taking a text over never merges with it.
    document.EndTyping();
    m_panel->setComparison(std::make_unique<ProjectComparison>(document, std::move(other), name));
    // A closed project takes its comparison with it.
    connect(&document, &QObject::destroyed, m_panel, [panel = m_panel] { panel->setComparison(nullptr); },
        Qt::UniqueConnection);
    // Must be worked out before show(), which ends isHidden(). The first time, the panel is hidden
    // and the flag false, so first is true and the flag is set; after a close and another
    // comparison the exchange returns true, first is false and the user's height stays.
    const bool first = m_panel->isHidden() && !std::exchange(m_bShownOnce, true);
    m_panel->show();
    m_panel->raise();
    // The main window's first guess is the panel's size hint, half of a small window: a third leaves the
    // project's five rows and a part of its list in sight.
    if (first && !m_panel->isFloating()) {
        // The layout has to take in the newly shown panel before its height can be set. A frame
        // 900 pixels high gives it 300, unless its minimum is larger.
        m_frame.layout()->activate();
        m_frame.resizeDocks({ m_panel }, { std::max(m_panel->minimumSizeHint().height(), m_frame.height() / 3) },
            Qt::Vertical);
    }
    m_panel->list().setFocus();
}

void DiffDock::showLine(int entry, int field)
{
    ProjectComparison* comparison = m_panel->comparison();
    if (!comparison || !comparison->document() || entry < 0)
        return;
    // The compared project's window comes to the front if another is active.
    View* view = m_frame.GetActiveView();
    if (!view || view->GetDocument() != comparison->document()) {
        // A document without views yields null here, which the cast below turns into a plain
        // return.
        view = comparison->document()->GetViews().value(0);
        if (MdiChildWindow* frame = view ? view->GetParentFrame() : nullptr)
            frame->mdiArea()->setActiveSubWindow(frame);
    }
    auto* editor = qobject_cast<COrvelProjectEditorView*>(view);
    if (!editor)
        return;
    // The panel keeps the focus, so the arrows and F8 go on walking the differences.
    QWidget* focus = QApplication::focusWidget();
    editor->ShowProblem(entry, field < 0 ? 0 : field);
    // Focus goes back only if it was inside the panel before the jump; otherwise it stays where
    // ShowProblem left it.
    if (focus && m_panel->isAncestorOf(focus))
        focus->setFocus();
}

COrvelProjectEditorDoc* DiffDock::activeProject() const
{
    return qobject_cast<COrvelProjectEditorDoc*>(m_frame.GetActiveDocument());
}
