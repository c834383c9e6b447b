#pragma once

#include <QAbstractListModel>
#include <QDockWidget>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <memory>

class ProjectComparison;

// The dockable panel "Различия": what the compared file says, the counts, one line per difference, the other
// version's text of the chosen line's field (its changed words marked), and "Взять оттуда", "Добавить запись
// оттуда", "Удалить запись" for it, also in the list's context menu. It owns the comparison it shows. Choosing a
// line (a click, the arrows, F8) asks for the entry to be shown; the owner carries that out.
class DiffPanel : public QDockWidget {
    Q_OBJECT
public:
    explicit DiffPanel(QWidget* parent = nullptr);
    ~DiffPanel() override;

    // Shows comparison (null: none), replacing the one before.
    void setComparison(std::unique_ptr<ProjectComparison> comparison);
    ProjectComparison* comparison() const { return m_comparison.get(); }

    // The next or the previous line becomes the current one and is shown; false when there is none.
    bool next();
    bool previous();
    int currentLine() const;

    QListView& list() { return m_list; }
    QPlainTextEdit& otherText() { return m_otherText; }
    QLabel& summary() { return m_labelSummary; }
    QPushButton& takeButton() { return m_btnTake; }
    QPushButton& addButton() { return m_btnAdd; }
    QPushButton& deleteButton() { return m_btnDelete; }
    // The context menu's items, in the list's menu order: take, take the whole entry, add, delete.
    QList<QAction*> lineActions() const;

signals:
    // A line was chosen: show entry (of the compared project; -1 for none) and field (-1 for the whole entry).
    void lineChosen(int entry, int field);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class LineModel;

    void remember();
    void restore();
    void chooseLine(int line);
    void updateDetails();
    void runOnCurrent(void (ProjectComparison::*action)(int));

    std::unique_ptr<ProjectComparison> m_comparison;
    std::unique_ptr<LineModel> m_model;
    QWidget m_contents;
    QLabel m_labelOther;
    QLabel m_labelSummary;
    QListView m_list;
    QLabel m_labelText;
    QPlainTextEdit m_otherText;
    QPushButton m_btnTake;
    QPushButton m_btnAdd;
    QPushButton m_btnDelete;
    QAction* m_actTake;
    QAction* m_actTakeEntry;
    QAction* m_actAdd;
    QAction* m_actDelete;
    int m_nRemembered = -1;
    bool m_bRestoring = false;
};
