#include "ItemRowDelegate.h"

#include "SpellService.h"
#include "TextCodec.h"

#include <QApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QTextLayout>
#include <QtMath>

ItemRowDelegate::ItemRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

namespace {

// True when some of rect (in the painter's coordinates) is painted: a repaint clipped to the sliver that the item
// editor leaves beside the row it covers paints no text there.
bool isPainted(const QPainter& painter, const QRect& rect)
{
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine)
        return true;
    const QRegion clip = engine->systemClip();
    // No clip: the whole device is painted (a picture of the list, a printer).
    return clip.isEmpty() || clip.intersects(painter.deviceTransform().mapRect(rect));
}

// One period of the red wave, four pixels wide, drawn once per pixel ratio and laid side by side under a word:
// stroking each word's wave afresh costs more than the row's text.
QPixmap waveTile(qreal ratio)
{
    const QString key = QStringLiteral("ItemRowDelegate-wave-%1").arg(ratio);
    QPixmap tile;
    if (QPixmapCache::find(key, &tile))
        return tile;
    tile = QPixmap(QSize(4, 4) * ratio);
    tile.setDevicePixelRatio(ratio);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::red, 1));
    QPainterPath wave(QPointF(0, 1));
    wave.lineTo(2, 3);
    wave.lineTo(4, 1);
    painter.drawPath(wave);
    painter.end();
    QPixmapCache::insert(key, tile);
    return tile;
}

} // namespace

void ItemRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The same margin the style leaves before an item's text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    // The style paints the row's background and selection; the text is drawn here off the one line its waves
    // are measured on, where the style would measure and lay it out three times more. The focused row, and a
    // row that does not run left to right, the style paints whole.
    item.text.clear();
    // The text lies right of the margin (less a pixel for a glyph reaching left of its start); a row seen only
    // left of it, as beside the item editor, is painted without its text.
    const bool textShows = !text.isEmpty() && isPainted(*painter, option.rect.adjusted(margin - 1, 0, 0, 0));
    if (!textShows) {
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        return;
    }
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    const QRect lineRect = textRect.adjusted(margin, 0, -margin, 0);
    QTextLayout layout(text, item.font);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(item.direction);
    layout.setTextOption(textOption);
    // Keeps the shaped glyphs past endLayout: finding the cut, the waves' ends and drawing would each shape the
    // row again.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(lineRect.width());
    layout.endLayout();
    // A row wider than the panel ends in an ellipsis where the text is cut, as the style shortens it.
    const QFontMetrics metrics(item.font);
    const QString ellipsis = metrics.inFont(QChar(0x2026)) ? QString(QChar(0x2026)) : QStringLiteral("...");
    qreal shown = line.naturalTextWidth();
    bool cut = false;
    if (shown > lineRect.width()) {
        cut = true;
        const qreal room = lineRect.width() - metrics.horizontalAdvance(ellipsis);
        int at = line.xToCursor(room, QTextLine::CursorBetweenCharacters);
        while (at > 0 && line.cursorToX(at) > room)
            --at;
        shown = room > 0 ? line.cursorToX(at) : 0;
    }
    // The style frames the focused row around its text.
    const bool drawsText = item.direction == Qt::LeftToRight && (item.displayAlignment & Qt::AlignLeft)
        && !(item.features & QStyleOptionViewItem::WrapText) && (!cut || item.textElideMode == Qt::ElideRight)
        && !(item.state & QStyle::State_HasFocus);
    if (!drawsText)
        item.text = text;
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    if (drawsText) {
        QPalette::ColorGroup group = item.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(item.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->save();
        painter->setPen(item.palette.color(
            group, item.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        // Centred in the row as the style centres a line, of a height in whole pixels rounded down.
        const QPointF at(lineRect.left(), lineRect.top() + (lineRect.height() - static_cast<int>(line.height())) / 2);
        painter->setClipRect(textRect, Qt::IntersectClip);
        if (cut) {
            painter->setFont(item.font);
            painter->drawText(QPointF(at.x() + shown, at.y() + line.ascent()), ellipsis);
            painter->setClipRect(
                QRectF(textRect.left(), textRect.top(), at.x() - textRect.left() + shown, textRect.height()),
                Qt::IntersectClip);
        }
        layout.draw(painter, at);
        painter->restore();
    }
    SpellService& service = SpellService::instance();
    if (!service.checksField(m_nField))
        return;
    const std::optional<std::string> bytes = TextCodec::fromQString(text);
    if (!bytes)
        return;
    const int baseline = textRect.center().y() + metrics.height() / 2 - metrics.descent() + 2;
    painter->save();
    // No wave runs under the ellipsis of a row cut short.
    painter->setClipRect(cut ? QRect(textRect.left(), textRect.top(), lineRect.left() - textRect.left() + qCeil(shown),
                             textRect.height())
                             : textRect,
        Qt::IntersectClip);
    const QPixmap tile = waveTile(painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
    service.forEachMisspelt(*bytes, [&](const SpellWords::Word& word) {
        const int from = qRound(lineRect.left() + line.cursorToX(static_cast<int>(word.begin)));
        const int to = qRound(lineRect.left() + line.cursorToX(static_cast<int>(word.end)));
        // The wave starts at the top of its period under the word's first letter, a pixel above the baseline.
        painter->drawTiledPixmap(QRect(from, baseline - 1, to - from, 4), tile);
    });
    painter->restore();
}
