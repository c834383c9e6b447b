/*
 * Draws line edit panels by way of a few kept pixmaps and leaves other elements to the base style.
 * A panel is looked up by everything in Look, drawn into a pixmap if none matches, and then copied
 * to its place.
 */
#include "EditPanelStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionFrame>

EditPanelStyle* EditPanelStyle::create(QObject* parent)
{
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    if (!base)
        return nullptr;
    // The proxy style takes ownership of base.
    auto* style = new EditPanelStyle(base);
    style->setParent(parent);
    return style;
}

EditPanelStyle::EditPanelStyle(QStyle* base)
    : QProxyStyle(base)
{
}

void EditPanelStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption* option, QPainter* painter, const QWidget* widget) const
{
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    // Only what a copy shows as drawing would: no scaling or turning, and panels of a reasonable size.
    const bool copied = element == PE_PanelLineEdit && frame && painter->device()
        && painter->transform().type() <= QTransform::TxTranslate
        && painter->compositionMode() == QPainter::CompositionMode_SourceOver && !option->rect.isEmpty()
        && option->rect.width() <= 8192 && option->rect.height() <= 512;
    if (!copied) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const Look look { option->rect.size(), static_cast<int>(option->state), option->palette.cacheKey(),
        frame->lineWidth, frame->midLineWidth, static_cast<int>(frame->features), option->direction,
        painter->device()->devicePixelRatio() };
    Panel* panel = nullptr;
    for (Panel& kept : m_panels) {
        // An unused slot has a null pixmap and must not match.
        if (!kept.pixmap.isNull() && kept.look == look)
            panel = &kept;
    }
    if (!panel) {
        panel = &m_panels[m_nNext];
        // Slots are reused in turn: after the sixth, the first is overwritten.
        m_nNext = (m_nNext + 1) % m_panels.size();
        panel->look = look;
        // In device pixels: 200 by 24 at ratio 1.5 needs 300 by 36.
        panel->pixmap = QPixmap(look.size * look.ratio);
        panel->pixmap.setDevicePixelRatio(look.ratio);
        panel->pixmap.fill(Qt::transparent);
        QStyleOptionFrame atOrigin = *frame;
        // Position is not part of Look, so one pixmap serves edits anywhere.
        atOrigin.rect.moveTopLeft(QPoint(0, 0));
        QPainter drawing(&panel->pixmap);
        QProxyStyle::drawPrimitive(element, &atOrigin, &drawing, widget);
    }
    painter->drawPixmap(option->rect.topLeft(), panel->pixmap);
}
