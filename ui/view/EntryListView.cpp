#include "EntryListView.h"

#include "LineScrollBar.h"
#include "Resource.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHash>
#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

namespace {

// No line is wider than this many characters on any screen, and the list does not scroll sideways: the
// painter lays out only what can be seen, also of a reply list of megabytes.
constexpr qsizetype kPaintedCharacters = 4096;

class LineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style paints the line without its text, and the text comes laid out from the lines painted before:
    // after a delete or a scroll by a line, every line on screen shows a text that was on screen already.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem line = option;
        initStyleOption(&line, index);
        const QWidget* widget = option.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        QRect area = textArea(*style, line);
        const QString text = std::exchange(line.text, QString());
        style->drawControl(QStyle::CE_ItemViewItem, &line, painter, widget);
        if (text.isEmpty())
            return;
        // The margins and colours the style gives a line's text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        area.adjust(margin, 0, -margin, 0);
        if (area.width() <= 0)
            return;
        const QPalette::ColorGroup group = !(line.state & QStyle::State_Enabled) ? QPalette::Disabled
            : (line.state & QStyle::State_Active)                                 ? QPalette::Normal
                                                                                  : QPalette::Inactive;
        const QPalette::ColorRole role
            = line.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
        const QStaticText& laid = laidOut(text, line, area.width());
        const QSizeF size = laid.size();
        const qreal y = area.top() + (area.height() - size.height()) / 2;
        painter->save();
        painter->setFont(line.font);
        painter->setPen(line.palette.color(group, role));
        painter->setClipRect(area, Qt::IntersectClip);
        painter->drawStaticText(QPointF(area.left(), y), laid);
        painter->restore();
    }

private:
    // Where the style puts a line's text: the same for every line of one width, font and set of parts, wherever
    // it is. The style would lay the text out to tell; it is asked once, with a text wider than any line, so that
    // the place is the whole room a text can take.
    QRect textArea(const QStyle& style, const QStyleOptionViewItem& line) const
    {
        const bool same = m_area.valid && m_area.style == &style && m_area.size == line.rect.size()
            && m_area.features == line.features && m_area.decorationSize == line.decorationSize
            && m_area.direction == line.direction && m_area.alignment == line.displayAlignment
            && m_area.font == line.font;
        if (!same) {
            QStyleOptionViewItem wide = line;
            wide.rect.moveTopLeft(QPoint(0, 0));
            wide.index = QModelIndex();
            const int chars = line.rect.width() / std::max(1, line.fontMetrics.averageCharWidth()) + 2;
            wide.text = QString(chars, QLatin1Char('W'));
            m_area = { true, &style, line.rect.size(), line.features, line.decorationSize, line.direction,
                line.displayAlignment, line.font,
                style.subElementRect(QStyle::SE_ItemViewItemText, &wide, line.widget) };
        }
        return m_area.area.translated(line.rect.topLeft());
    }

    struct Area {
        bool valid = false;
        const QStyle* style = nullptr;
        QSize size;
        QStyleOptionViewItem::ViewItemFeatures features;
        QSize decorationSize;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        Qt::Alignment alignment;
        QFont font;
        QRect area;
    };
    mutable Area m_area;

    const QStaticText& laidOut(const QString& text, const QStyleOptionViewItem& line, int width) const
    {
        // Kept for one font and width; a few screens of lines at most.
        constexpr qsizetype kKept = 1024;
        if (width != m_nWidth || line.font != m_font || m_texts.size() > kKept) {
            m_texts.clear();
            m_nWidth = width;
            m_font = line.font;
        }
        auto it = m_texts.find(text);
        if (it == m_texts.end()) {
            QStaticText laid(line.fontMetrics.elidedText(text, line.textElideMode, width));
            laid.setTextFormat(Qt::PlainText);
            laid.prepare(QTransform(), line.font);
            it = m_texts.insert(text, laid);
        }
        return *it;
    }

    mutable QHash<QString, QStaticText> m_texts;
    mutable int m_nWidth = -1;
    mutable QFont m_font;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Every line keeps the room of a problem's mark, so that the texts start in one column.
        option->features |= QStyleOptionViewItem::HasDecoration;
        if (option->text.size() > kPaintedCharacters)
            option->text.truncate(kPaintedCharacters);
        // An empty text would leave a blank line, like no line at all: a faint word stands in, painted only.
        if (option->text.isEmpty()) {
            option->text = QString::fromUtf8(IDS_EMPTY_LINE);
            option->features |= QStyleOptionViewItem::HasDisplay;
            QColor faint = option->palette.color(QPalette::PlaceholderText);
            option->palette.setColor(QPalette::Text, faint);
            QColor faintSelected = option->palette.color(QPalette::HighlightedText);
            faintSelected.setAlphaF(0.6f);
            option->palette.setColor(QPalette::HighlightedText, faintSelected);
        }
    }
};

} // namespace

EntryListView::EntryListView(QWidget* parent)
    : QListView(parent)
{
    setUniformItemSizes(true);
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBar(new LineScrollBar(Qt::Vertical, this));
    setItemDelegate(new LineDelegate(this));
    // Drags are this list's own: Qt's would list every selected index first, a million of them after Ctrl+A.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

int EntryListView::rowHeight() const
{
    if (m_nRowHeight == 0) {
        // The size of a row of text, asked of the style without reading any row.
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.features |= QStyleOptionViewItem::HasDisplay;
        option.text = QStringLiteral("Ay");
        const QSize size = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this);
        m_nRowHeight = std::max({ size.height(), fontMetrics().height(), 1 });
    }
    return m_nRowHeight;
}

int EntryListView::rowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

int EntryListView::firstRow() const
{
    return verticalScrollBar()->value();
}

int EntryListView::fullRows() const
{
    return std::max(1, viewport()->height() / rowHeight());
}

QRect EntryListView::rowsRect(int first, int last) const
{
    const int h = rowHeight();
    return QRect(0, (first - firstRow()) * h, viewport()->width(), (last - first + 1) * h);
}

QRect EntryListView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.parent() != rootIndex() || index.row() >= rowCount())
        return QRect();
    return rowsRect(index.row(), index.row());
}

void EntryListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (!index.isValid() || index.parent() != rootIndex())
        return;
    // Rows added a moment ago are not yet in the scroll range, which follows the model only at the next layout.
    updateGeometries();
    const int row = index.row();
    const int first = firstRow();
    const int rows = fullRows();
    int top = first;
    switch (hint) {
    case PositionAtTop:
        top = row;
        break;
    case PositionAtBottom:
        top = row - rows + 1;
        break;
    case PositionAtCenter:
        top = row - rows / 2;
        break;
    case EnsureVisible:
        if (row < first)
            top = row;
        else if (row >= first + rows)
            top = row - rows + 1;
        break;
    }
    verticalScrollBar()->setValue(top);
}

QModelIndex EntryListView::indexAt(const QPoint& point) const
{
    if (point.y() < 0 || !model())
        return QModelIndex();
    const int row = firstRow() + point.y() / rowHeight();
    return row < rowCount() ? model()->index(row, modelColumn(), rootIndex()) : QModelIndex();
}

void EntryListView::doItemsLayout()
{
    // Nothing to lay out: a row's place is its number times the row height.
    if (std::exchange(m_pending, Pending::Nothing) == Pending::RemovalShown) {
        updateGeometries();
        return;
    }
    QAbstractItemView::doItemsLayout();
}

void EntryListView::setModel(QAbstractItemModel* newModel)
{
    if (newModel == model()) {
        QListView::setModel(newModel);
        return;
    }
    for (const QMetaObject::Connection& connection : m_modelConnections)
        disconnect(connection);
    m_modelConnections.clear();
    m_pending = Pending::Whole;
    if (newModel) {
        // Before the view's own handlers and the selection's: what they mark for repainting after the removal is
        // in the rows' new places, and must not move with the lines.
        m_modelConnections.push_back(
            connect(newModel, &QAbstractItemModel::rowsRemoved, this, &EntryListView::moveLinesUp));
        // Any other change of the rows is laid out and painted whole. The layout that follows it does not come
        // before the rows are painted in every case (an insert that comes with a removal, in one round of
        // events), so the repaint is asked for here.
        const auto whole = [this] {
            m_pending = Pending::Whole;
            viewport()->update();
        };
        m_modelConnections.push_back(connect(newModel, &QAbstractItemModel::rowsInserted, this, whole));
        m_modelConnections.push_back(connect(newModel, &QAbstractItemModel::rowsMoved, this, whole));
        m_modelConnections.push_back(connect(newModel, &QAbstractItemModel::modelReset, this, whole));
        m_modelConnections.push_back(connect(newModel, &QAbstractItemModel::layoutChanged, this, whole));
        m_modelConnections.push_back(connect(newModel, &QAbstractItemModel::columnsInserted, this, whole));
        m_modelConnections.push_back(connect(newModel, &QAbstractItemModel::columnsRemoved, this, whole));
    }
    QListView::setModel(newModel);
}

void EntryListView::reset()
{
    m_pending = Pending::Whole;
    QListView::reset();
}

void EntryListView::moveLinesUp(const QModelIndex& parent, int first, int last)
{
    if (parent != rootIndex())
        return;
    const int h = rowHeight();
    const int top = firstRow();
    // The rows on screen, the one partly shown at the foot included.
    const int shown = viewport()->height() / h + 1;
    if (first >= top + shown) {
        // Nothing on screen moves; only the scroll range changes.
        showRemoval();
        return;
    }
    if (first < top || m_nDropRow >= 0 || !viewport()->isVisible()) {
        // Every line on screen shows another row now (or the drop place would move with them).
        m_pending = Pending::Whole;
        return;
    }
    const QRect below(0, (first - top) * h, viewport()->width(), viewport()->height() - (first - top) * h);
    const int up = (last - first + 1) * h;
    if (up < below.height())
        viewport()->scroll(0, -up, below);
    else
        viewport()->update(below);
    showRemoval();
}

void EntryListView::showRemoval()
{
    // Rows inserted or reset before, in the same round of events, are still to be painted whole.
    if (m_pending != Pending::Whole)
        m_pending = Pending::RemovalShown;
}

int EntryListView::dropRowAt(const QPoint& point) const
{
    const int h = rowHeight();
    const int row = firstRow() + (std::max(0, point.y()) + h / 2) / h;
    return std::clamp(row, 0, rowCount());
}

QModelIndex EntryListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers)
{
    const int count = rowCount();
    if (count == 0)
        return QModelIndex();
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    int target = row;
    switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
        target = row - 1;
        break;
    case MoveDown:
    case MoveNext:
        target = row + 1;
        break;
    case MovePageUp:
        target = row - fullRows();
        break;
    case MovePageDown:
        target = row + fullRows();
        break;
    case MoveHome:
        target = 0;
        break;
    case MoveEnd:
        target = count - 1;
        break;
    case MoveLeft:
    case MoveRight:
        break;
    }
    target = std::clamp(target, 0, count - 1);
    return model()->index(target, modelColumn(), rootIndex());
}

int EntryListView::horizontalOffset() const
{
    return 0;
}

int EntryListView::verticalOffset() const
{
    return firstRow() * rowHeight();
}

bool EntryListView::isIndexHidden(const QModelIndex&) const
{
    return false;
}

void EntryListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command)
{
    const int count = rowCount();
    if (!selectionModel() || count == 0)
        return;
    const QRect normal = rect.normalized();
    const int h = rowHeight();
    // A Shift click or Shift arrow reaches from a line that may lie above the viewport: rows round down.
    const auto rowAt = [&](int y) { return firstRow() + (y >= 0 ? y / h : -((-y + h - 1) / h)); };
    const int first = std::clamp(rowAt(normal.top()), 0, count - 1);
    const int last = std::clamp(rowAt(normal.bottom()), 0, count - 1);
    const QItemSelection selection(
        model()->index(first, modelColumn(), rootIndex()), model()->index(last, modelColumn(), rootIndex()));
    selectionModel()->select(selection, command);
}

QRegion EntryListView::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const int first = firstRow();
    const int last = first + fullRows();
    for (const QItemSelectionRange& range : selection) {
        if (range.parent() != rootIndex())
            continue;
        const int top = std::max(range.top(), first);
        const int bottom = std::min(range.bottom(), last);
        if (top <= bottom)
            region += rowsRect(top, bottom);
    }
    return region;
}

void EntryListView::updateGeometries()
{
    const int rows = fullRows();
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(rows);
    verticalScrollBar()->setRange(0, std::max(0, rowCount() - rows));
    horizontalScrollBar()->setRange(0, 0);
    QAbstractItemView::updateGeometries();
}

void EntryListView::paintEvent(QPaintEvent* event)
{
    if (!model() || !itemDelegate())
        return;
    QPainter painter(viewport());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QStyle::State baseState = option.state;
    const bool enabled = baseState & QStyle::State_Enabled;
    const QModelIndex current = currentIndex();
    const bool focus = (hasFocus() || viewport()->hasFocus()) && current.isValid();

    const int h = rowHeight();
    // The rows of each part of the region, not of its bounding rect: after a removal the region is the line at
    // the top and the one that came into view at the foot.
    int painted = -1;
    for (const QRect& area : event->region()) {
        const int first = std::max(painted + 1, firstRow() + std::max(0, area.top()) / h);
        const int last = std::min(rowCount() - 1, firstRow() + std::max(0, area.bottom()) / h);
        for (int row = first; row <= last; ++row) {
            const QModelIndex index = model()->index(row, modelColumn(), rootIndex());
            option.rect = visualRect(index);
            option.state = baseState;
            if (selectionModel() && selectionModel()->isSelected(index))
                option.state |= QStyle::State_Selected;
            if (enabled)
                option.palette.setCurrentColorGroup(QPalette::Normal);
            if (focus && index == current)
                option.state |= QStyle::State_HasFocus;
            itemDelegate()->paint(&painter, option, index);
        }
        painted = std::max(painted, last);
    }
    if (m_nDropRow >= 0) {
        // The drop place: a line between two rows, in the colour of the selection.
        const int y = std::clamp((m_nDropRow - firstRow()) * h, 1, std::max(1, viewport()->height() - 1));
        painter.setPen(QPen(option.palette.color(QPalette::Highlight), 2));
        painter.drawLine(0, y, viewport()->width(), y);
    }
}

void EntryListView::scrollContentsBy(int, int dy)
{
    // The scroll bar counts rows.
    QAbstractItemView::scrollContentsBy(0, dy * rowHeight());
}

void EntryListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // A changed text keeps its row's place and height: repaint it, lay out nothing. Qt measures every row of a
    // changed range one by one, so a range is cut to the rows on screen (one partly shown at the foot included).
    if (topLeft == bottomRight || !topLeft.isValid() || !bottomRight.isValid()) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    const int first = std::max(topLeft.row(), firstRow());
    const int last = std::min({ bottomRight.row(), firstRow() + fullRows(), rowCount() - 1 });
    if (first > last)
        return;
    QAbstractItemView::dataChanged(topLeft.siblingAtRow(first), bottomRight.siblingAtRow(last), roles);
}

void EntryListView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        m_nRowHeight = 0;
        m_pending = Pending::Whole;
        updateGeometries();
    }
    QListView::changeEvent(event);
}

void EntryListView::mousePressEvent(QMouseEvent* event)
{
    // A plain press on a selected line may begin a drag of all of them; the click keeps its meaning otherwise.
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool plain = (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) == 0;
    if (event->button() == Qt::LeftButton && plain && index.isValid() && selectionModel()
        && selectionModel()->isSelected(index))
        m_dragFrom = event->position().toPoint();
    else
        m_dragFrom.reset();
    m_bDragged = false;
    QListView::mousePressEvent(event);
}

void EntryListView::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragFrom) {
        QListView::mouseMoveEvent(event);
        return;
    }
    // Until it becomes a drag the selection stays as it is: moving the pointer does not select more lines.
    if (!(event->buttons() & Qt::LeftButton)) {
        m_dragFrom.reset();
        return;
    }
    if ((event->position().toPoint() - *m_dragFrom).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragFrom.reset();
    m_bDragged = true;
    emit dragRequested();
}

void EntryListView::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragFrom.reset();
    // The release that ends a drag is no click: the selection that was dragged stays as the drop left it.
    if (std::exchange(m_bDragged, false))
        return;
    QListView::mouseReleaseEvent(event);
}

void EntryListView::dragEnterEvent(QDragEnterEvent* event)
{
    dragMoveEvent(event);
}

void EntryListView::dragMoveEvent(QDragMoveEvent* event)
{
    const int row = dropRowAt(event->position().toPoint());
    event->ignore();
    emit dragOver(event, row);
    setDropRow(event->isAccepted() ? row : -1);
    // Near the top or bottom edge the list scrolls, so that any line can be reached.
    const int y = event->position().toPoint().y();
    const int edge = rowHeight();
    if (event->isAccepted() && (y < edge || y > viewport()->height() - edge))
        startAutoScroll();
}

void EntryListView::dragLeaveEvent(QDragLeaveEvent*)
{
    stopAutoScroll();
    setDropRow(-1);
}

void EntryListView::dropEvent(QDropEvent* event)
{
    stopAutoScroll();
    setDropRow(-1);
    event->ignore();
    emit dropped(event, dropRowAt(event->position().toPoint()));
}

void EntryListView::setDropRow(int row)
{
    if (row == m_nDropRow)
        return;
    m_nDropRow = row;
    viewport()->update();
}
