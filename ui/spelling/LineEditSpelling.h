#pragma once

#include <QList>
#include <QPair>
#include <QWidget>

#include <utility>

class FieldEdit;
class QMenu;

// The spelling check of one field edit: a red wave under each misspelt word, painted by a transparent layer over
// the edit (the edit's own text and its painting stay untouched), and the spelling part of its context menu. A
// long text is checked only where the edit shows it.
class LineEditSpelling : public QWidget {
    Q_OBJECT
public:
    using Range = QPair<int, int>; // first character, one past the last

    // Checks edit as field k of an entry.
    LineEditSpelling(FieldEdit& edit, int field);

    // The misspelt words of the edit's text now (of its shown part, for a long text).
    const QList<Range>& misspelt() const { return m_misspelt; }
    // Where the wave under range runs, from x to x, in the edit's coordinates.
    QPair<int, int> spanOf(const Range& range) const;
    // spanOf of every range, the edit's shown piece measured once.
    QList<QPair<int, int>> spansOf(const QList<Range>& ranges) const;
    // Puts the suggestions for the misspelt word at pos (in the edit), "Добавить в словарь" and "Пропустить
    // везде" before the menu's first action; nothing when no misspelt word is there.
    void addToMenu(QMenu& menu, const QPoint& pos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void recheck();
    // The shown part of a long text, widened to whole words: checked again when it scrolls.
    std::pair<qsizetype, qsizetype> checkedRange() const;

    FieldEdit& m_edit;
    int m_nField;
    QList<Range> m_misspelt;
    std::pair<qsizetype, qsizetype> m_checked { 0, -1 };
};
