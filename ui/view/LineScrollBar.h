#pragma once

#include <QRect>
#include <QScrollBar>

// The scroll bar of a list of a million lines. A line added or removed changes its range by one, which moves the
// slider by less than a pixel: it repaints only when what it shows (the slider, an arrow at its end) changed.
class LineScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit LineScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What a paint of the bar depends on, of all that a change of value, range or steps can change.
    struct Look {
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look look() const;

    Look m_shown;
    bool m_bPainted = false;
};
