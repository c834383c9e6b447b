/*
 * Shows a project's problems, findings and misspelt words in one dock, with a filter above the
 * list and quick fixes beside it. The projects' change signals lead to updateSummary, which
 * rewrites the filter's counts, the summary line and the state of the fixes, and folds the panel
 * to one line when there is nothing to list. A new filter choice or a change of the shared
 * FindingSettings goes through applyChoice, which sets what the model lists and then updates the
 * summary. Choosing a line or a fix changes no text here: it only emits a signal.
 */
#include "ProblemsPanel.h"

#include "FindingSettings.h"
#include "ProjectFindings.h"
#include "ProjectProblems.h"
#include "ProjectSpelling.h"
#include "Resource.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenu>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

using Kind = LintCheck::Kind;

// Stored as item data beside the kinds' own numbers, so they are negative to stay apart from them.
// They are a different numbering from KindRole: here -2 means the problems, while a row whose
// KindRole is -2 is a misspelt word.
constexpr int kChoiceAll = -1;
constexpr int kChoiceProblems = -2;
constexpr int kChoiceSpelling = -3;

} // namespace

// Builds the widgets, then connects them, then applies the choice once. The first item added to
// the combo box makes itself current, so connecting earlier would run applyChoice on a half-built
// panel.
ProblemsPanel::ProblemsPanel(QWidget* parent)
    : QDockWidget(QString::fromUtf8(IDS_PROBLEMS_TITLE), parent)
{
    // A main window's saved state finds its docks by object name, so a state saved under another
    // name would not restore this panel.
    setObjectName(QStringLiteral("IDW_PROBLEMS"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    m_choice.setObjectName(QStringLiteral("IDC_PROBLEM_CHOICE"));
    m_choice.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The items get their texts, with counts, from updateChoice; only their data and order are
    // fixed here. The order must stay "all", "problems", the kinds, spelling, since updateChoice
    // addresses the first ones by position.
    m_choice.addItem(QString(), kChoiceAll);
    m_choice.addItem(QString(), kChoiceProblems);
    for (const LintCheck::KindInfo& info : LintCheck::Kinds())
        m_choice.addItem(QString(), static_cast<int>(info.kind));
    m_choice.addItem(QString(), kChoiceSpelling);
    m_checkHide.setObjectName(QStringLiteral("IDC_FINDING_HIDE"));
    m_checkHide.setText(QString::fromUtf8(IDS_FINDINGS_HIDE));
    m_labelSummary.setObjectName(QStringLiteral("IDC_PROBLEM_SUMMARY"));
    m_list.setObjectName(QStringLiteral("IDC_PROBLEM_LIST"));
    m_list.setAccessibleName(QString::fromUtf8(IDS_PROBLEMS_TITLE));
    m_list.setModel(&m_model);
    // A million lines list at once only when the view need not measure each.
    m_list.horizontalHeader()->hide();
    m_list.horizontalHeader()->setStretchLastSection(true);
    m_list.verticalHeader()->hide();
    m_list.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows and icons both come from the font height: with a font 16 pixels high, a row is 20 and
    // its mark 16, so the mark never makes a row taller.
    m_list.verticalHeader()->setDefaultSectionSize(m_list.fontMetrics().height() + 4);
    m_list.setShowGrid(false);
    const int markSize = m_list.fontMetrics().height();
    m_list.setIconSize(QSize(markSize, markSize));
    m_list.setWordWrap(false);
    // Tab then leaves the list for the next widget instead of walking from row to row.
    m_list.setTabKeyNavigation(false);
    m_list.setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list.setSelectionMode(QAbstractItemView::SingleSelection);
    m_list.setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_btnFixAll.setObjectName(QStringLiteral("IDC_PROBLEMS_FIX_ALL"));
    m_btnFixAll.setText(QString::fromUtf8(IDS_PROBLEMS_FIX_ALL));
    m_btnFixAll.setAutoDefault(false);

    // One row per quick fix. m_fixes has exactly four places and is filled by index without a
    // bounds check, so a row added here needs the array enlarged too.
    const struct {
        Kind kind;
        const char* text;
        const char* name;
    } fixes[] = {
        { Kind::RepeatedItem, IDS_FIX_REPEATED_ITEMS, "ID_FIX_REPEATED_ITEMS" },
        { Kind::EmptyItem, IDS_FIX_EMPTY_ITEMS, "ID_FIX_EMPTY_ITEMS" },
        { Kind::EdgeSpaces, IDS_FIX_EDGE_SPACES, "ID_FIX_EDGE_SPACES" },
        { Kind::DuplicateEntry, IDS_FIX_REPEATED_ENTRIES, "ID_FIX_REPEATED_ENTRIES" },
    };
    // The fixes stand in a column beside the list, so that the panel is narrow and its list shows a few lines.
    auto* fixColumn = new QVBoxLayout;
    for (std::size_t i = 0; i < std::size(fixes); ++i) {
        auto* action = new QAction(QString::fromUtf8(fixes[i].text), this);
        action->setObjectName(QString::fromLatin1(fixes[i].name));
        auto* button = new QPushButton(action->text(), &m_contents);
        // The button's name is the action's with another prefix: ID_FIX_EMPTY_ITEMS gives
        // IDC_FIX_EMPTY_ITEMS.
        button->setObjectName(QString::fromLatin1(fixes[i].name).replace(QLatin1String("ID_"), QLatin1String("IDC_")));
        button->setAutoDefault(false);
        // The button only triggers its action, so a press and the context menu take one path and
        // fixRequested is emitted in one place.
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        const Kind kind = fixes[i].kind;
        connect(action, &QAction::triggered, this, [this, kind] { emit fixRequested(kind); });
        m_fixes[i] = { kind, button, action };
        fixColumn->addWidget(button);
    }
    fixColumn->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addWidget(&m_choice);
    top->addWidget(&m_checkHide);
    top->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(&m_list, 1);
    middle->addLayout(fixColumn);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(&m_labelSummary, 1);
    bottom->addWidget(&m_btnFixAll);
    // The layouts make the member widgets children of m_contents. It is declared before them in
    // the class and so destroyed after them; the other way round, its destructor would delete
    // children that are members.
    auto* layout = new QVBoxLayout(&m_contents);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(top);
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    setWidget(&m_contents);

    connect(&m_list, &QTableView::clicked, this, &ProblemsPanel::chooseLine);
    connect(&m_list, &QTableView::activated, this, &ProblemsPanel::chooseLine);
    connect(&m_btnFixAll, &QPushButton::clicked, this, &ProblemsPanel::fixAllRequested);
    connect(&m_choice, &QComboBox::currentIndexChanged, this, &ProblemsPanel::applyChoice);
    connect(&m_checkHide, &QCheckBox::toggled, this, [this](bool hide) {
        // With "all" or "problems" chosen the value is negative and matches neither branch, so a
        // toggle stores nothing.
        if (const int kind = chosenKind(); kind >= 0)
            FindingSettings::instance().setHidden(static_cast<Kind>(kind), hide);
        else if (kind == kChoiceSpelling)
            FindingSettings::instance().setSpellingHidden(hide);
    });
    connect(&FindingSettings::instance(), &FindingSettings::changed, this, &ProblemsPanel::applyChoice);
    // No project is set yet, so this first pass finds nothing to list and folds the panel to its
    // summary line.
    applyChoice();
}

// The old project's connection goes first, so that its counts no longer refresh this panel. The
// model must have the new project before updateSummary, which reads everything through the model.
void ProblemsPanel::setProblems(ProjectProblems* problems)
{
    disconnect(m_countsConnection);
    m_model.setProblems(problems);
    if (problems)
        m_countsConnection = connect(problems, &ProjectProblems::countsChanged, this, &ProblemsPanel::updateSummary);
    updateSummary();
}

void ProblemsPanel::setFindings(ProjectFindings* findings)
{
    disconnect(m_findingCountsConnection);
    m_model.setFindings(findings);
    if (findings)
        m_findingCountsConnection
            = connect(findings, &ProjectFindings::countsChanged, this, &ProblemsPanel::updateSummary);
    // applyChoice rather than updateSummary: the line mask lives in the ProjectFindings, so the
    // newly set one has yet to be given the mask of the current choice.
    applyChoice();
}

void ProblemsPanel::setSpelling(ProjectSpelling* spelling)
{
    disconnect(m_spellingCountsConnection);
    m_model.setSpelling(spelling);
    if (spelling)
        m_spellingCountsConnection
            = connect(spelling, &ProjectSpelling::linesChanged, this, &ProblemsPanel::updateSummary);
    applyChoice();
}

int ProblemsPanel::spellingItem() const
{
    return m_choice.findData(kChoiceSpelling);
}

// Null for a kind that has no quick fix, so callers must check; the same holds for fixAction.
QPushButton* ProblemsPanel::fixButton(LintCheck::Kind kind)
{
    for (const QuickFix& fix : m_fixes) {
        if (fix.kind == kind)
            return fix.button;
    }
    return nullptr;
}

QAction* ProblemsPanel::fixAction(LintCheck::Kind kind)
{
    for (const QuickFix& fix : m_fixes) {
        if (fix.kind == kind)
            return fix.action;
    }
    return nullptr;
}

// Problems come first in the list, so a problem's line number is also its row. The walk starts at
// the entry's first line and ends at a row of another entry: if entry 12 has rows 5 and 6 for
// fields 0 and 3, asking for field 3 passes row 5 and selects row 6. When no row matches, the
// current row is left to stand.
void ProblemsPanel::selectLine(int entry, int field)
{
    ProjectProblems* problems = m_model.problems();
    if (!problems)
        return;
    // A problem to show is among the problems: a choice of one kind of finding gives way to "Все".
    if (m_choice.currentData().toInt() >= 0)
        m_choice.setCurrentIndex(0);
    // The entry's lines follow each other from its first one on.
    for (auto row = static_cast<int>(problems->tally().FirstLineOf(entry)); row < m_model.firstFindingRow(); ++row) {
        const QModelIndex index = m_model.index(row);
        if (index.data(ProblemListModel::EntryRole).toInt() != entry)
            return;
        if (index.data(ProblemListModel::FieldRole).toInt() == field) {
            // Setting the current index raises neither clicked nor activated, so lineChosen is not
            // emitted back to the caller.
            m_list.setCurrentIndex(index);
            m_list.scrollTo(index);
            return;
        }
    }
}

void ProblemsPanel::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    for (const QuickFix& fix : m_fixes)
        menu.addAction(fix.action);
    // The event's own position is relative to the panel, while indexAt expects viewport
    // coordinates. A click beside the rows gives an invalid index and so -1, the same as a
    // problem's row: the menu then holds the fixes alone.
    const QModelIndex index = m_list.indexAt(m_list.viewport()->mapFromGlobal(event->globalPos()));
    const int kind = index.isValid() ? index.data(ProblemListModel::KindRole).toInt() : -1;
    if (kind == ProblemListModel::SpellingKind) {
        menu.addSeparator();
        QAction* hide = menu.addAction(QString::fromUtf8(IDS_FINDINGS_HIDE));
        hide->setObjectName(QStringLiteral("ID_FINDING_HIDE"));
        hide->setCheckable(true);
        // Checked before the connection is made, so that showing the present state does not write
        // it back to the settings.
        hide->setChecked(FindingSettings::instance().isSpellingHidden());
        connect(hide, &QAction::toggled, this,
            [](bool hidden) { FindingSettings::instance().setSpellingHidden(hidden); });
    } else if (kind >= 0) {
        menu.addSeparator();
        QAction* hide = menu.addAction(QString::fromUtf8(IDS_FINDINGS_HIDE));
        hide->setObjectName(QStringLiteral("ID_FINDING_HIDE"));
        hide->setCheckable(true);
        hide->setChecked(FindingSettings::instance().isHidden(static_cast<Kind>(kind)));
        connect(hide, &QAction::toggled, this,
            [kind](bool hidden) { FindingSettings::instance().setHidden(static_cast<Kind>(kind), hidden); });
    }
    menu.exec(event->globalPos());
}

// Returns the item's data as it stands: zero or more for a kind of finding, otherwise one of the
// negative kChoice values. Callers test for >= 0 before casting to Kind.
int ProblemsPanel::chosenKind() const
{
    return m_choice.currentData().toInt();
}

// The choice sets what the list holds: the problems, and the findings of which kinds.
void ProblemsPanel::applyChoice()
{
    const int kind = chosenKind();
    const FindingSettings& settings = FindingSettings::instance();
    {
        // Without the blocker, setChecked would emit toggled, and its handler would store in the
        // settings what was just read from them.
        const QSignalBlocker blocker(m_checkHide);
        m_checkHide.setEnabled(kind >= 0 || kind == kChoiceSpelling);
        m_checkHide.setChecked((kind >= 0 && settings.isHidden(static_cast<Kind>(kind)))
            || (kind == kChoiceSpelling && settings.isSpellingHidden()));
    }
    // "All" lists the kinds not hidden, "problems" and "spelling" list no finding, and a single
    // kind lists just itself, even when it is hidden.
    LintCheck::Mask mask = settings.shownMask();
    if (kind == kChoiceProblems || kind == kChoiceSpelling)
        mask = 0;
    else if (kind >= 0)
        mask = LintCheck::KindBits(static_cast<Kind>(kind));
    m_model.setShowProblems(kind == kChoiceAll || kind == kChoiceProblems);
    // Chosen on their own, misspelt words are listed even when hidden, as a hidden kind of finding is.
    m_model.setShowSpelling(kind == kChoiceSpelling || (kind == kChoiceAll && !settings.isSpellingHidden()));
    if (ProjectFindings* findings = m_model.findings())
        findings->setLineMask(mask);
    // Comes after both show flags and the line mask are set, so the views read the rows once all
    // three agree.
    m_model.reset();
    updateSummary();
}

// Each item shows its full count, hidden or not, but "all" leaves out what is hidden. With 3
// problems, 5 findings of a shown kind, 2 of a hidden one and 4 shown words, "all" reads 3 + 5 + 4
// = 12.
void ProblemsPanel::updateChoice()
{
    ProjectProblems* problems = m_model.problems();
    ProjectFindings* findings = m_model.findings();
    const std::int64_t problemCount = problems ? problems->tally().ProblemCount() : 0;
    const FindingSettings& settings = FindingSettings::instance();
    std::int64_t shownFindings = 0;
    for (const LintCheck::KindInfo& info : LintCheck::Kinds()) {
        const std::int64_t count = findings ? findings->tally().KindCount(info.kind) : 0;
        const bool hidden = settings.isHidden(info.kind);
        shownFindings += hidden ? 0 : count;
        // Holds only while Kinds() runs in the order of the enum's values from 0: kind 0 is item
        // 2, kind 1 is item 3.
        const int item = kFirstKindItem + static_cast<int>(info.kind);
        m_choice.setItemText(item,
            QString::fromUtf8(hidden ? IDS_FINDINGS_KIND_HIDDEN : IDS_FINDINGS_KIND)
                .arg(QString::fromUtf8(info.title))
                .arg(count));
    }
    ProjectSpelling* spelling = m_model.spelling();
    const std::int64_t words = spelling ? spelling->lineCount() : 0;
    shownFindings += settings.isSpellingHidden() ? 0 : words;
    m_choice.setItemText(spellingItem(),
        QString::fromUtf8(settings.isSpellingHidden() ? IDS_FINDINGS_KIND_HIDDEN : IDS_FINDINGS_KIND)
            .arg(QString::fromUtf8(IDS_SPELLING_KIND))
            .arg(words));
    m_choice.setItemText(0, QString::fromUtf8(IDS_FINDINGS_ALL).arg(problemCount + shownFindings));
    m_choice.setItemText(1, QString::fromUtf8(IDS_FINDINGS_PROBLEMS).arg(problemCount));
}

void ProblemsPanel::updateSummary()
{
    updateChoice();
    ProjectProblems* problems = m_model.problems();
    ProjectFindings* findings = m_model.findings();
    const std::int64_t count = problems ? problems->tally().ProblemCount() : 0;
    std::int64_t shown = 0;
    if (findings) {
        for (const LintCheck::KindInfo& info : LintCheck::Kinds()) {
            if (!FindingSettings::instance().isHidden(info.kind))
                shown += findings->tally().KindCount(info.kind);
        }
    }
    ProjectSpelling* spelling = m_model.spelling();
    if (spelling && !FindingSettings::instance().isSpellingHidden())
        shown += spelling->lineCount();
    QString summary = count == 0 && shown == 0 ? QString::fromUtf8(IDS_PROBLEMS_NONE)
                                               : QString::fromUtf8(IDS_PROBLEMS_SUMMARY).arg(count).arg(shown);
    if (findings && findings->isChecking()) {
        // A check that waits to begin has a tally of no entries, hence the floor of 1 under the
        // division. The 100LL keeps the product out of 32 bits, which 30 million entries would
        // overflow; 5000 of 20000 gives 25.
        const int total = std::max(1, findings->tally().GetEntryCount());
        summary += QStringLiteral("; ")
            + QString::fromUtf8(IDS_FINDINGS_CHECKING)
                  .arg(static_cast<int>(100LL * findings->tally().ComputedCount() / total));
    }
    if (spelling && spelling->isChecking()) {
        const int total = std::max(1, spelling->tally()->GetEntryCount());
        summary += QStringLiteral("; ")
            + QString::fromUtf8(IDS_SPELLING_CHECKING)
                  .arg(static_cast<int>(100LL * spelling->tally()->ComputedCount() / total));
    }
    m_labelSummary.setText(summary);
    // Nothing at all to list, none even of a hidden kind: the panel is the one line that says so.
    std::int64_t findingCount = 0;
    // Hidden kinds count here, unlike in the summary: otherwise the panel would fold away the very
    // box that brings them back.
    if (findings) {
        for (const LintCheck::KindInfo& info : LintCheck::Kinds())
            findingCount += findings->tally().KindCount(info.kind);
    }
    if (spelling)
        findingCount += spelling->lineCount();
    showListing(count > 0 || findingCount > 0 || (findings && findings->isChecking())
        || (spelling && spelling->isChecking()));
    // A disabled button hands the keyboard on along the tab chain, which may lead into another project's window
    // and so activate it: the list keeps the keyboard instead.
    if (count == 0 && m_btnFixAll.hasFocus())
        m_list.setFocus(Qt::OtherFocusReason);
    m_btnFixAll.setEnabled(count > 0);
    for (const QuickFix& fix : m_fixes) {
        // While a check runs, a count of 0 may only mean that nothing has been found yet, so the
        // fix stays enabled.
        const bool some = findings && (findings->tally().KindCount(fix.kind) > 0 || findings->isChecking());
        if (!some && fix.button->hasFocus())
            m_list.setFocus(Qt::OtherFocusReason);
        fix.button->setEnabled(some);
        fix.action->setEnabled(some);
    }
}

// Acts only when the state turns, since updateSummary calls it on every change of counts. The
// summary label is not among the parts hidden and remains as the one line.
void ProblemsPanel::showListing(bool listing)
{
    if (listing == m_bListing)
        return;
    m_bListing = listing;
    // The keyboard stays in the panel: handed on along the tab chain it could activate another project's window.
    if (!listing && m_contents.isAncestorOf(QApplication::focusWidget()))
        m_contents.setFocus(Qt::OtherFocusReason);
    QList<QWidget*> parts { &m_choice, &m_checkHide, &m_list, &m_btnFixAll };
    for (const QuickFix& fix : m_fixes)
        parts.append(fix.button);
    for (QWidget* part : std::as_const(parts))
        part->setVisible(listing);
    // The hint read next must already leave out the hidden parts, or the folded panel would keep
    // the height of its list.
    m_contents.layout()->activate();
    m_contents.setMaximumHeight(listing ? QWIDGETSIZE_MAX : m_contents.minimumSizeHint().height());
    // The parts shown take their places at once, before the next click can land on them.
    layout()->activate();
    if (listing)
        fitDefaultHeight();
}

// Does nothing while the panel floats, is hidden or has no main window as parent. The layouts are
// activated from the inside out, because each takes its limits from the one within.
void ProblemsPanel::fitDefaultHeight()
{
    auto* mainWindow = qobject_cast<QMainWindow*>(parentWidget());
    if (!mainWindow || isFloating() || isHidden())
        return;
    // The main window sizes its docks from what its layout knows: the panel's new parts and limits first.
    m_contents.layout()->activate();
    layout()->activate();
    mainWindow->layout()->activate();
    mainWindow->resizeDocks({ this }, { minimumSizeHint().height() }, Qt::Vertical);
}

// The exchange comes first in the condition, so the first showing is used up even when the panel
// is folded then; showListing does the fitting once lines arrive.
void ProblemsPanel::showEvent(QShowEvent* event)
{
    QDockWidget::showEvent(event);
    // The main window's first guess is the panel's size hint, which at a small window takes half its height.
    if (!std::exchange(m_bShownOnce, true) && m_bListing)
        fitDefaultHeight();
}

void ProblemsPanel::chooseLine(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // Tested first because a spelling line stands for a word rather than for one entry and field.
    if (index.data(ProblemListModel::KindRole).toInt() == ProblemListModel::SpellingKind) {
        emit wordChosen(index.data(ProblemListModel::WordRole).toByteArray());
        return;
    }
    emit lineChosen(index.data(ProblemListModel::EntryRole).toInt(), index.data(ProblemListModel::FieldRole).toInt());
}
