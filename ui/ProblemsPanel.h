#pragma once

#include "ProblemListModel.h"

#include <QDockWidget>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QWidget>

class ProjectProblems;

// The dockable panel "Проблемы": one line per problem or notice of the active project, a summary, and
// "Исправить все". Choosing a line (a click, Enter) asks for its text to be shown; the owner carries it out.
class ProblemsPanel : public QDockWidget {
    Q_OBJECT
public:
    explicit ProblemsPanel(QWidget* parent = nullptr);

    // The project whose problems are listed; null for none. Listing them counts its notices too.
    void setProblems(ProjectProblems* problems);
    ProjectProblems* problems() const { return m_model.problems(); }

    QTableView& list() { return m_list; }
    QPushButton& fixAllButton() { return m_btnFixAll; }
    // Makes line of entry and field the current one, when the panel lists it.
    void selectLine(int entry, int field);

protected:
    void showEvent(QShowEvent* event) override;

signals:
    // A line was chosen: show field of entry (RoundTripCheck::kHeader for the header).
    void lineChosen(int entry, int field);
    // "Исправить все" was pressed.
    void fixAllRequested();

private:
    void updateSummary();
    void chooseLine(const QModelIndex& index);
    void countNoticesWhenShown();

    QWidget m_contents;
    QLabel m_labelSummary;
    // A table of one column: its rows come and go in constant time, where a list view lays out every row again.
    QTableView m_list;
    QPushButton m_btnFixAll;
    ProblemListModel m_model;
    QMetaObject::Connection m_countsConnection;
};
