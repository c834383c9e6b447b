#pragma once

#include "LintCheck.h"
#include "ProblemListModel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QWidget>

#include <array>

class ProjectFindings;
class ProjectProblems;
class ProjectSpelling;

// The dockable panel "Проблемы": one line per problem, then one per finding, then one per misspelt word, of the
// active project; above the list the choice of what it lists ("Все", "Проблемы", one item per kind of finding,
// "Орфография", each with its count) and
// "Не показывать такие замечания" for the kind chosen; below it the quick fixes, a summary and "Исправить все".
// Choosing a line (a click, Enter) asks for its text to be shown; the owner carries it out, and the fixes.
class ProblemsPanel : public QDockWidget {
    Q_OBJECT
public:
    explicit ProblemsPanel(QWidget* parent = nullptr);

    // The project whose problems are listed; null for none.
    void setProblems(ProjectProblems* problems);
    ProjectProblems* problems() const { return m_model.problems(); }
    // The project's findings, listed after the problems; null for none.
    void setFindings(ProjectFindings* findings);
    // The project's misspelt words, listed last; null for none.
    void setSpelling(ProjectSpelling* spelling);

    QTableView& list() { return m_list; }
    QPushButton& fixAllButton() { return m_btnFixAll; }
    QComboBox& choice() { return m_choice; }
    QCheckBox& hideKindBox() { return m_checkHide; }
    // The quick fix of a kind (RepeatedItem, EmptyItem, EdgeSpaces, DuplicateEntry), as a button and an action.
    QPushButton* fixButton(LintCheck::Kind kind);
    QAction* fixAction(LintCheck::Kind kind);
    // Makes line of entry and field the current one, when the panel lists it.
    void selectLine(int entry, int field);

    // The choice's items after "Все" and "Проблемы": one per kind, in the kinds' order.
    static constexpr int kFirstKindItem = 2;
    // The choice's item "Орфография", after the kinds.
    int spellingItem() const;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;

signals:
    // A line was chosen: show field of entry (RoundTripCheck::kHeader for the header).
    void lineChosen(int entry, int field);
    // A misspelt word's line was chosen: show the next entry holding word (code page bytes).
    void wordChosen(const QByteArray& word);
    // "Исправить все" was pressed.
    void fixAllRequested();
    // A quick fix was asked for.
    void fixRequested(LintCheck::Kind kind);

private:
    struct QuickFix {
        LintCheck::Kind kind;
        QPushButton* button;
        QAction* action;
    };

    void updateSummary();
    // Shows the choice, the list and the fixes, or only the summary line when there is nothing to list.
    void showListing(bool listing);
    // Gives the docked panel its small default height: the list with the fixes beside it.
    void fitDefaultHeight();
    void updateChoice();
    void applyChoice();
    void chooseLine(const QModelIndex& index);
    // The kind the choice names, or -1 for "Все" and "Проблемы".
    int chosenKind() const;

    QWidget m_contents;
    QComboBox m_choice;
    QCheckBox m_checkHide;
    QLabel m_labelSummary;
    // A table of one column: its rows come and go in constant time, where a list view lays out every row again.
    QTableView m_list;
    QPushButton m_btnFixAll;
    std::array<QuickFix, 4> m_fixes;
    ProblemListModel m_model;
    QMetaObject::Connection m_countsConnection;
    QMetaObject::Connection m_findingCountsConnection;
    QMetaObject::Connection m_spellingCountsConnection;
    bool m_bListing = true;
    bool m_bShownOnce = false;
};
