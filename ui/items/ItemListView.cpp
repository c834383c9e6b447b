#include "ItemListView.h"

#include <algorithm>

ItemListView::ItemListView(QWidget* parent)
    : QListView(parent)
{
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void ItemListView::scrollContentsBy(int dx, int dy)
{
    QListView::scrollContentsBy(dx, dy);
    emit rowsMoved();
}

void ItemListView::updateGeometries()
{
    QListView::updateGeometries();
    emit rowsMoved();
}

void ItemListView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    emit rowsMoved();
}

void ItemListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // QListView lays every row out again on any change of data, for rows whose size may follow their text. These
    // rows are all one size, set apart from their text: a changed row is only painted again, by the base view.
    if (topLeft == bottomRight || !topLeft.isValid() || !bottomRight.isValid()) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // A range is cut to the rows on screen: the others are painted when they come into sight.
    const QModelIndex top = indexAt(QPoint(1, 1));
    const QModelIndex foot = indexAt(QPoint(1, viewport()->height() - 1));
    const int first = std::max(topLeft.row(), top.isValid() ? top.row() : 0);
    const int last = std::min(bottomRight.row(), foot.isValid() ? foot.row() : model()->rowCount() - 1);
    if (first > last)
        return;
    QAbstractItemView::dataChanged(topLeft.siblingAtRow(first), bottomRight.siblingAtRow(last), roles);
}
