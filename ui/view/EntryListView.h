#pragma once

#include <QListView>

#include <optional>
#include <vector>

// A list box of one-line rows of one height, for lists of a million lines. QListView lays every row out again
// whenever a row is added, removed or changed; here a row's place follows from its number, so filling,
// growing, shrinking and repainting cost the same for ten lines as for a million. Rows are never hidden and
// the list scrolls by whole lines, as a list box does.
class EntryListView : public QListView {
    Q_OBJECT
public:
    explicit EntryListView(QWidget* parent = nullptr);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;
    void setModel(QAbstractItemModel* model) override;
    void reset() override;

    // The height of every row, from the style and the font.
    int rowHeight() const;
    // The place between rows nearest to point: before row n, or rowCount() after the last one.
    int dropRowAt(const QPoint& point) const;

signals:
    // The pointer pressed on a selected line moved far enough to drag the selected lines: the receiver runs the
    // drag.
    void dragRequested();
    // Something is dragged over the place before row, or dropped there: the receiver accepts
    // the event, with the action it takes, or ignores it. While it is accepted the place is marked by a line.
    void dragOver(QDropEvent* event, int row);
    void dropped(QDropEvent* event, int row);

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    int horizontalOffset() const override;
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex& index) const override;
    void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void dataChanged(
        const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles = QList<int>()) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    int rowCount() const;
    int firstRow() const;
    // Rows that fit whole into the viewport, at least one.
    int fullRows() const;
    QRect rowsRect(int first, int last) const;
    void setDropRow(int row);
    // Rows were removed: the lines below them move up on screen as they are, and only the lines that come into
    // view are painted, rather than every line on screen again.
    void moveLinesUp(const QModelIndex& parent, int first, int last);
    void showRemoval();

    mutable int m_nRowHeight = 0;
    // Where a press on a selected line was, while it may still become a drag; and the drop place shown, or -1.
    std::optional<QPoint> m_dragFrom;
    bool m_bDragged = false;
    int m_nDropRow = -1;
    // What the next layout paints: the lines as the last one left them (Qt's own full repaint), nothing when the
    // screen already shows the rows removed since then (the layout has only the scroll range to set), or every
    // line when the rows changed otherwise too.
    enum class Pending { Nothing, RemovalShown, Whole };
    Pending m_pending = Pending::Nothing;
    std::vector<QMetaObject::Connection> m_modelConnections;
};
