#pragma once

#include <QStyledItemDelegate>

// Paints the item panel's rows with a red wave under each misspelt word, as the item editor marks the row it
// edits, so that the whole list shows its spelling and only the rows on screen are checked.
class ItemRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ItemRowDelegate(QObject* parent = nullptr);

    // Checks the rows as field k of an entry; -1 checks none.
    void setSpellField(int k) { m_nField = k; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_nField = -1;
};
