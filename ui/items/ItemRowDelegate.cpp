#include "ItemRowDelegate.h"

#include "SpellService.h"
#include "TextCodec.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

ItemRowDelegate::ItemRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

void ItemRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    SpellService& service = SpellService::instance();
    if (!service.checksField(m_nField))
        return;
    const QString text = index.data(Qt::DisplayRole).toString();
    const std::optional<std::string> bytes = TextCodec::fromQString(text);
    if (!bytes || bytes->empty())
        return;
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &item, option.widget);
    // The same margin the style leaves before an item's text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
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
