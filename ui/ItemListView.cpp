/*
 * A list that emits rowsMoved after scrolling, layout or resizing, each time once the base class
 * is done, so that listeners find the rows at their new places.
 */
#include "ItemListView.h"

ItemListView::ItemListView(QWidget* parent)
    : QListView(parent)
{
    // Lets the view measure one row for all, which keeps long lists quick.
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
