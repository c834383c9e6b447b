/*
 * Draws a small picture in code and shows it inside a sunken frame. The picture is built on the
 * first call of bitmap() and kept for the life of the program, so every widget of this type shares
 * one image and later paints just copy it. Each paint event lets the frame draw itself, then puts
 * the image unscaled at the top left of the contents rectangle, where the clip cuts off what does
 * not fit.
 */
#include "PropertiesPicture.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kBitmapWidth = 68;
constexpr int kBitmapHeight = 115;

// A talking robot over an open book: the bot and its knowledge base. The frame shows about the left 58 pixels
// with the dialog font, so everything that matters stays left of that.
QImage drawBitmap()
{
    // A QImage made from a size and a format starts with undefined pixels; the gradient fill over
    // the whole rectangle gives each of them a value before the shapes go on top.
    QImage canvas(kBitmapWidth, kBitmapHeight, QImage::Format_RGB32);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, kBitmapHeight);
    sky.setColorAt(0.0, QColor(28, 52, 104));
    sky.setColorAt(1.0, QColor(36, 122, 128));
    p.fillRect(canvas.rect(), sky);

    // Speech bubble with three dots.
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(6, 5, 44, 20), 7, 7);
    QPainterPath tail;
    tail.moveTo(20, 24);
    tail.lineTo(17, 32);
    tail.lineTo(28, 24);
    tail.closeSubpath();
    p.setPen(QPen(QColor(40, 40, 60), 1));
    p.setBrush(QColor(250, 250, 240));
    // The tail starts at y 24, one unit above the bubble's bottom edge at y 25, so the two
    // overlap. Uniting them draws one outline with no line across the joint.
    p.drawPath(bubble.united(tail));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 60, 110));
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(18 + i * 10, 15), 2.5, 2.5);

    // Antenna and head.
    p.setPen(QPen(QColor(200, 205, 215), 2));
    p.drawLine(QPointF(28, 36), QPointF(28, 43));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(235, 80, 70));
    p.drawEllipse(QPointF(28, 35), 3, 3);
    p.setPen(QPen(QColor(60, 64, 80), 1));
    p.setBrush(QColor(190, 198, 210));
    p.drawRoundedRect(QRectF(12, 43, 32, 26), 6, 6);
    p.setBrush(QColor(255, 214, 64));
    p.drawEllipse(QPointF(21, 54), 4, 4);
    p.drawEllipse(QPointF(35, 54), 4, 4);
    p.setPen(QPen(QColor(60, 64, 80), 2));
    p.drawLine(QPointF(21, 63), QPointF(35, 63));

    // Body.
    p.setPen(QPen(QColor(60, 64, 80), 1));
    p.setBrush(QColor(160, 170, 186));
    p.drawRoundedRect(QRectF(16, 71, 24, 14), 3, 3);

    // The open book of the knowledge base.
    p.setBrush(QColor(246, 240, 222));
    QPolygonF left({ QPointF(4, 90), QPointF(28, 94), QPointF(28, 110), QPointF(4, 106) });
    QPolygonF right({ QPointF(28, 94), QPointF(52, 90), QPointF(52, 106), QPointF(28, 110) });
    p.drawPolygon(left);
    p.drawPolygon(right);
    p.setPen(QPen(QColor(120, 120, 140), 1));
    for (int i = 0; i < 3; ++i) {
        // The rows lie at y 96, 100 and 104; both halves drop by 3 towards the spine at x 28,
        // close to the slant of the pages.
        const qreal y = 96 + i * 4;
        p.drawLine(QPointF(8, y - 1), QPointF(25, y + 2));
        p.drawLine(QPointF(31, y + 2), QPointF(48, y - 1));
    }
    // Ends painting on the canvas before its pixels are copied into the 24-bit format.
    p.end();
    return canvas.convertToFormat(QImage::Format_RGB888);
}

} // namespace

PropertiesPicture::PropertiesPicture(QWidget* parent)
    : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
}

const QImage& PropertiesPicture::bitmap()
{
    static const QImage image = drawBitmap();
    return image;
}

void PropertiesPicture::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter p(this);
    const QRect inside = contentsRect();
    // The bitmap can be larger than the contents rectangle, and without the clip it would paint
    // over the right and bottom frame lines.
    p.setClipRect(inside);
    p.drawImage(inside.topLeft(), bitmap());
}
