/*
 * Keeps the panel and the status pane in step with the active project and carries the user's
 * choices in the panel back to a project. The frame's activeFrameChanged signal drives follow,
 * which points the panel at the new project's problems, findings and spelling and then has
 * updatePane count again. In the other direction, a chosen line or word goes to the active view,
 * while the fix requests go to a document. The check mark of the menu items is derived from the
 * panel's hidden flag, so code here that shows the panel calls updateActions afterwards.
 */
#include "ProblemsDock.h"

#include "MdiMainWindow.h"
#include "ChildFrame.h"
#include "OrvelProjectEditorDoc.h"
#include "OrvelProjectEditorView.h"
#include "ProblemsPanel.h"
#include "ProjectProblems.h"
#include "Resource.h"
#include "RoundTripCheck.h"

#include <QAction>
#include <QLineEdit>

ProblemsDock::ProblemsDock(MdiMainWindow& frame)
    : m_frame(frame)
    , m_panel(new ProblemsPanel(&frame))
    , m_pane(new QLabel(&frame))
{
    m_frame.addDockWidget(Qt::BottomDockWidgetArea, m_panel);
    m_panel->hide();
    m_pane->setObjectName(QStringLiteral("ID_INDICATOR_PROBLEMS"));
    m_pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pane->setAlignment(Qt::AlignCenter);
    m_pane->hide();
    connect(&m_frame, &MdiMainWindow::activeFrameChanged, this, &ProblemsDock::follow);
    connect(m_panel, &ProblemsPanel::lineChosen, this, &ProblemsDock::showLine);
    connect(m_panel, &ProblemsPanel::wordChosen, this, &ProblemsDock::showWord);
    connect(m_panel, &ProblemsPanel::fixAllRequested, this, &ProblemsDock::fixAll);
    connect(m_panel, &ProblemsPanel::fixRequested, this, [this](LintCheck::Kind kind) {
        // The fix is the listed project's, whichever window is in front.
        if (m_project)
            m_project->FixFindings(kind);
    });
    // Closing the panel by its own button passes through no method here; this signal keeps the
    // check mark right then too.
    connect(m_panel, &QDockWidget::visibilityChanged, this, &ProblemsDock::updateActions);
}

void ProblemsDock::addPane()
{
    m_frame.AddPane(ID_INDICATOR_PROBLEMS, m_pane);
    m_pane->hide();
}

void ProblemsDock::toggle()
{
    // isHidden is the panel's own flag. isVisible would also be false while the main window itself
    // is not shown, and a toggle would then go the wrong way.
    m_panel->setVisible(m_panel->isHidden());
    updateActions();
}

void ProblemsDock::updateActions()
{
    for (QAction* action : m_frame.GetActions(ID_VIEW_PROBLEMS)) {
        action->setCheckable(true);
        action->setChecked(!m_panel->isHidden());
    }
}

void ProblemsDock::follow(MdiChildWindow* frame)
{
    auto* project = frame ? qobject_cast<COrvelProjectEditorDoc*>(frame->GetActiveDocument()) : nullptr;
    // Two windows of one project share its results, so switching between them reconnects nothing.
    if (project != m_project) {
        disconnect(m_countsConnection);
        m_project = project;
        m_panel->setProblems(project ? &project->GetProblems() : nullptr);
        m_panel->setFindings(project ? &project->GetFindings() : nullptr);
        m_panel->setSpelling(project ? &project->GetSpelling() : nullptr);
        if (project) {
            m_countsConnection
                = connect(&project->GetProblems(), &ProjectProblems::countsChanged, this, &ProblemsDock::updatePane);
            // This connection stays when another project becomes active, since a save can be
            // cancelled in one that was in the background. Without UniqueConnection each return to
            // the project would add another call per signal.
            connect(project, &COrvelProjectEditorDoc::problemToShow, this, &ProblemsDock::onProblemToShow,
                Qt::UniqueConnection);
        }
    }
    // Pointers to destroyed projects have turned null by themselves; dropping them keeps the list
    // from growing.
    m_seen.removeAll(nullptr);
    // Opening by itself is tied to a project's first activation: a user who closes the panel does
    // not get it back by switching windows.
    if (project && !m_seen.contains(project)) {
        m_seen.append(project);
        if (project->GetProblems().hasProblems()) {
            m_panel->show();
            updateActions();
        }
    }
    updatePane();
}

void ProblemsDock::contentArrived(COrvelProjectEditorDoc& project)
{
    // follow may have put the project in m_seen while it was still empty, so this check goes round
    // that list.
    if (!project.GetProblems().hasProblems())
        return;
    m_panel->show();
    updateActions();
}

void ProblemsDock::updatePane()
{
    const std::int64_t count = m_project ? m_project->GetProblems().tally().ProblemCount() : 0;
    if (count > 0)
        m_pane->setText(QString::fromUtf8(IDS_PROBLEMS_PANE).arg(count));
    m_pane->setVisible(count > 0);
}

void ProblemsDock::showLine(int entry, int field)
{
    if (auto* view = qobject_cast<COrvelProjectEditorView*>(m_frame.GetActiveView()))
        view->ShowProblem(entry, field);
}

void ProblemsDock::showWord(const QByteArray& word)
{
    auto* view = qobject_cast<COrvelProjectEditorView*>(m_frame.GetActiveView());
    ProjectSpelling::Place place;
    if (!view || !view->GetDocument()->GetSpelling().nextPlace(word.toStdString(), view->currentEntry(), place))
        return;
    // The entry must be on display before the selection is made, or the positions would apply to
    // another entry's text. With begin 5 and end 9, four characters are selected from position 5.
    view->ShowProblem(place.entry, place.field);
    if (place.entry == SpellTally::kHeader)
        return;
    // One byte of the code page is one character of the edit.
    if (auto* edit = qobject_cast<QLineEdit*>(view->control(IDC_FIELD_EDIT0 + place.field)))
        edit->setSelection(static_cast<int>(place.begin), static_cast<int>(place.end - place.begin));
}

void ProblemsDock::fixAll()
{
    if (COrvelProjectEditorDoc* project = activeProject())
        project->FixAllProblems();
}

// A save cancelled to mend its first problem: the project's window is already in front and shows the text.
void ProblemsDock::onProblemToShow(int entry, int field)
{
    m_panel->show();
    updateActions();
    m_panel->selectLine(entry, field);
}

COrvelProjectEditorDoc* ProblemsDock::activeProject() const
{
    // Asked of the frame at each call, unlike m_project, which follow last stored.
    return qobject_cast<COrvelProjectEditorDoc*>(m_frame.GetActiveDocument());
}
