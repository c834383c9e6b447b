#pragma once

#include <QListView>

// The item panel's list: rows of one size, so a list of thousands of items lays out without measuring them. It
// tells when its rows moved on screen (a scroll, a new layout, a resize), so that the item editor laid over the
// current row can follow.
class ItemListView : public QListView {
    Q_OBJECT
public:
    explicit ItemListView(QWidget* parent = nullptr);

signals:
    void rowsMoved();

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;
};
