#pragma once

#include <QByteArray>
#include <QLabel>
#include <QList>
#include <QObject>
#include <QPointer>

class MdiChildWindow;
class COrvelProjectEditorDoc;
class MdiMainWindow;
class ProblemsPanel;

// The problem panel in the main window: docked at the bottom, hidden until asked for or until a project with
// problems opens, always listing the active project's; the status pane with the active project's number of
// problems; and what choosing a line, "Исправить все" and a cancelled save ask of the project's window.
class ProblemsDock : public QObject {
    Q_OBJECT
public:
    explicit ProblemsDock(MdiMainWindow& frame);

    ProblemsPanel& panel() { return *m_panel; }
    // Adds the status pane, after the panes added before.
    void addPane();
    // The View menu's "Проблемы" (ID_VIEW_PROBLEMS): shows or hides the panel.
    void toggle();
    // Gives the View menus' items their check mark, once they exist.
    void updateActions();
    // A project whose whole content came after its window (an import): the panel opens as for one opened with
    // problems.
    void contentArrived(COrvelProjectEditorDoc& project);

private:
    void follow(MdiChildWindow* frame);
    void updatePane();
    void showLine(int entry, int field);
    // The next entry after the active window's current one that holds the misspelt word, with the word selected.
    void showWord(const QByteArray& word);
    void fixAll();
    void onProblemToShow(int entry, int field);
    COrvelProjectEditorDoc* activeProject() const;

    MdiMainWindow& m_frame;
    ProblemsPanel* m_panel;
    QLabel* m_pane;
    QPointer<COrvelProjectEditorDoc> m_project;
    QMetaObject::Connection m_countsConnection;
    // The projects shown so far: the panel opens by itself only for a project that comes with problems.
    QList<QPointer<COrvelProjectEditorDoc>> m_seen;
};
