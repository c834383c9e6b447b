#pragma once

#include <QDockWidget>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

class MergeConflicts;

// The dockable panel "Конфликты" of a merge result: where the merge went, the counts, one line per conflict
// (resolved ones say so), the three versions of the chosen line's text, and "Наше", "Их", "Оба" for it.
// Choosing a line asks for the entry to be shown; the owner carries that out.
class ConflictPanel : public QDockWidget {
    Q_OBJECT
public:
    explicit ConflictPanel(QWidget* parent = nullptr);

    // Shows conflicts (null: none), of the project named name.
    void setConflicts(MergeConflicts* conflicts, const QString& name);
    int currentLine() const { return m_list.currentRow(); }

    QListWidget& list() { return m_list; }
    QLabel& summary() { return m_labelSummary; }
    QPlainTextEdit& baseText() { return m_baseText; }
    QPlainTextEdit& oursText() { return m_oursText; }
    QPlainTextEdit& theirsText() { return m_theirsText; }
    QPushButton& oursButton() { return m_btnOurs; }
    QPushButton& theirsButton() { return m_btnTheirs; }
    QPushButton& bothButton() { return m_btnBoth; }

signals:
    // A line was chosen: show entry (-1 for the header or none) and field.
    void lineChosen(int entry, int field);

private:
    void refresh();
    void updateDetails();
    void choose(int choice);

    QPointer<MergeConflicts> m_conflicts;
    QWidget m_contents;
    QLabel m_labelTarget;
    QLabel m_labelSummary;
    QListWidget m_list;
    QLabel m_labelBase;
    QPlainTextEdit m_baseText;
    QLabel m_labelOurs;
    QPlainTextEdit m_oursText;
    QLabel m_labelTheirs;
    QPlainTextEdit m_theirsText;
    QPushButton m_btnOurs;
    QPushButton m_btnTheirs;
    QPushButton m_btnBoth;
    bool m_bRefreshing = false;
};
