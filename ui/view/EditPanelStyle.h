#pragma once

#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>

#include <array>

// The style of the entry's field edits: the application's own, but an edit's panel (its frame and background)
// is drawn once for each size and state and copied after that. A new entry's texts repaint every edit whose text
// changed, and drawing the panel's rounded, smoothed frame anew costs more than all the rest of the window.
class EditPanelStyle : public QProxyStyle {
    Q_OBJECT
public:
    // A style like the application's, or null when the application's cannot be made again by its name.
    static EditPanelStyle* create(QObject* parent);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget = nullptr) const override;

private:
    explicit EditPanelStyle(QStyle* base);

    // What a panel's look depends on.
    struct Look {
        QSize size;
        int state = 0;
        qint64 palette = 0;
        int lineWidth = 0;
        int midLineWidth = 0;
        int features = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        qreal ratio = 1;
        bool operator==(const Look&) const = default;
    };
    struct Panel {
        Look look;
        QPixmap pixmap;
    };
    // The panels of a few looks: the edits of a window are one size, shown with and without the focus.
    mutable std::array<Panel, 6> m_panels;
    mutable std::size_t m_nNext = 0;
};
