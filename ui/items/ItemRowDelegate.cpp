#include "ItemRowDelegate.h"

#include "SpellService.h"
#include "TextCodec.h"

#include <QApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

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

} // namespace

void ItemRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QWidget* widget = option.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    // The same margin the style leaves before an item's text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    // The text lies right of the margin (less a pixel for a glyph reaching left of its start); a row seen only
    // left of it, as beside the item editor, is painted without measuring its text.
    const bool textShows = isPainted(*painter, option.rect.adjusted(margin - 1, 0, 0, 0));
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QString text = item.text;
    if (!textShows)
        item.text.clear();
    // The row's background, selection and focus as the base delegate paints them.
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    SpellService& service = SpellService::instance();
    if (!textShows || !service.checksField(m_nField))
        return;
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
    const std::optional<std::string> bytes = TextCodec::fromQString(text);
    if (!bytes || bytes->empty())
        return;
    const QFontMetrics metrics(item.font);
    const int baseline = textRect.center().y() + metrics.height() / 2 - metrics.descent() + 2;
    // The row is shaped once, at its first misspelt word, and every word's ends are read off that one line:
    // measuring each word's start afresh shapes the row again for every word.
    QTextLayout layout(text, item.font, painter->device());
    QTextLine line;
    painter->save();
    painter->setClipRect(textRect);
    painter->setPen(QPen(Qt::red, 1));
    painter->setRenderHint(QPainter::Antialiasing);
    service.forEachMisspelt(*bytes, [&](const SpellWords::Word& word) {
        if (!line.isValid()) {
            layout.beginLayout();
            line = layout.createLine();
            layout.endLayout();
        }
        const qreal from = textRect.left() + margin + line.cursorToX(static_cast<int>(word.begin));
        const qreal to = textRect.left() + margin + line.cursorToX(static_cast<int>(word.end));
        QPainterPath wave(QPointF(from, baseline));
        for (qreal x = from; x < to; x += 2)
            wave.lineTo(x + 2, baseline + (static_cast<int>((x - from) / 2) % 2 ? 0 : 2));
        painter->drawPath(wave);
    });
    painter->restore();
}
