/*
 * Builds the dockable problem list with its summary and fix button, and keeps them in step with
 * one project. The model feeds the table, the project's countsChanged signal refreshes the
 * summary, and clicks or activations leave the panel as signals for its owner to act on. Counting
 * notices is put off until the panel is visible, so both setting a project and showing the panel
 * trigger it.
 */
#include "ProblemsPanel.h"

#include "ProjectProblems.h"
#include "Resource.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

ProblemsPanel::ProblemsPanel(QWidget* parent)
    : QDockWidget(QString::fromUtf8(IDS_PROBLEMS_TITLE), parent)
{
    // QMainWindow saves and restores dock positions by object name, so a changed name would no
    // longer match a saved layout.
    setObjectName(QStringLiteral("IDW_PROBLEMS"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    m_labelSummary.setObjectName(QStringLiteral("IDC_PROBLEM_SUMMARY"));
    m_list.setObjectName(QStringLiteral("IDC_PROBLEM_LIST"));
    m_list.setAccessibleName(QString::fromUtf8(IDS_PROBLEMS_TITLE));
    m_list.setModel(&m_model);
    // A million lines list at once only when the view need not measure each.
    m_list.horizontalHeader()->hide();
    m_list.horizontalHeader()->setStretchLastSection(true);
    m_list.verticalHeader()->hide();
    m_list.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list.verticalHeader()->setDefaultSectionSize(m_list.fontMetrics().height() + 4);
    m_list.setShowGrid(false);
    // Marks as tall as the font fit into the fixed row height, which is 4 pixels more.
    const int markSize = m_list.fontMetrics().height();
    m_list.setIconSize(QSize(markSize, markSize));
    m_list.setWordWrap(false);
    // Tab moves on to the next widget instead of stepping through the cells.
    m_list.setTabKeyNavigation(false);
    m_list.setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list.setSelectionMode(QAbstractItemView::SingleSelection);
    m_list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_btnFixAll.setObjectName(QStringLiteral("IDC_PROBLEMS_FIX_ALL"));
    m_btnFixAll.setText(QString::fromUtf8(IDS_PROBLEMS_FIX_ALL));
    m_btnFixAll.setAutoDefault(false);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(&m_labelSummary, 1);
    bottom->addWidget(&m_btnFixAll);
    // The layout makes the member widgets Qt children of m_contents. m_contents has to stay
    // declared before them: members are destroyed in reverse order, so the children detach
    // themselves first and their parent never tries to delete them.
    auto* layout = new QVBoxLayout(&m_contents);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(&m_list, 1);
    layout->addLayout(bottom);
    setWidget(&m_contents);

    // A double click can arrive through both signals, so lineChosen may be emitted more than once
    // for the same line.
    connect(&m_list, &QTableView::clicked, this, &ProblemsPanel::chooseLine);
    connect(&m_list, &QTableView::activated, this, &ProblemsPanel::chooseLine);
    connect(&m_btnFixAll, &QPushButton::clicked, this, &ProblemsPanel::fixAllRequested);
    // With no project yet, this shows the empty text and disables the button.
    updateSummary();
}

void ProblemsPanel::setProblems(ProjectProblems* problems)
{
    disconnect(m_countsConnection);
    // The model takes the new project before anything else, because updateSummary() and
    // countNoticesWhenShown() both get the project from it.
    m_model.setProblems(problems);
    if (problems)
        m_countsConnection = connect(problems, &ProjectProblems::countsChanged, this, &ProblemsPanel::updateSummary);
    countNoticesWhenShown();
    // Needed even after the count above, which is skipped while the panel is hidden or has no
    // project.
    updateSummary();
}

// Walks from the entry's first line until the field matches, and leaves the selection alone if
// another entry or the end of the list comes first. If the entry starts at row 7 and its second
// line has the field, row 8 becomes current.
void ProblemsPanel::selectLine(int entry, int field)
{
    ProjectProblems* problems = m_model.problems();
    if (!problems)
        return;
    // The entry's lines follow each other from its first one on.
    for (auto row = static_cast<int>(problems->tally().FirstLineOf(entry)); row < m_model.rowCount(); ++row) {
        const QModelIndex index = m_model.index(row);
        if (index.data(ProblemListModel::EntryRole).toInt() != entry)
            return;
        if (index.data(ProblemListModel::FieldRole).toInt() == field) {
            // Setting the current index emits neither clicked nor activated, so lineChosen does
            // not fire in return.
            m_list.setCurrentIndex(index);
            m_list.scrollTo(index);
            return;
        }
    }
}

void ProblemsPanel::showEvent(QShowEvent* event)
{
    // The widget already counts as visible when its show event arrives, so the isVisible() test in
    // countNoticesWhenShown() passes.
    QDockWidget::showEvent(event);
    countNoticesWhenShown();
}

void ProblemsPanel::updateSummary()
{
    ProjectProblems* problems = m_model.problems();
    const std::int64_t count = problems ? problems->tally().ProblemCount() : 0;
    const std::int64_t notices = problems ? problems->tally().NoticeCount() : 0;
    m_labelSummary.setText(count == 0 && notices == 0
            ? QString::fromUtf8(IDS_PROBLEMS_NONE)
            : QString::fromUtf8(IDS_PROBLEMS_SUMMARY).arg(count).arg(notices));
    // A disabled button hands the keyboard on along the tab chain, which may lead into another project's window
    // and so activate it: the list keeps the keyboard instead.
    if (count == 0 && m_btnFixAll.hasFocus())
        m_list.setFocus(Qt::OtherFocusReason);
    // Only problems enable the button: with 0 problems and 4 notices the summary gives both
    // numbers, but the button stays disabled.
    m_btnFixAll.setEnabled(count > 0);
}

void ProblemsPanel::chooseLine(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // Entry and field are read from the model at this moment, so the receiver gets plain numbers
    // that do not depend on the index.
    emit lineChosen(index.data(ProblemListModel::EntryRole).toInt(), index.data(ProblemListModel::FieldRole).toInt());
}

// The notices cost a pass over the key lists, which only a shown list of them needs.
void ProblemsPanel::countNoticesWhenShown()
{
    if (ProjectProblems* problems = m_model.problems(); problems && isVisible())
        problems->countNotices();
}
