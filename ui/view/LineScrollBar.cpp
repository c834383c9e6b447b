/*
 * Skips the base class's repaint when a change of range, value or steps leaves the bar looking as
 * it was last painted.
 */
#include "LineScrollBar.h"

#include <QStyle>
#include <QStyleOptionSlider>

LineScrollBar::LineScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
{
}

LineScrollBar::Look LineScrollBar::look() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return { style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
        value() == minimum(), value() == maximum() };
}

void LineScrollBar::sliderChange(SliderChange change)
{
    const bool painted = change == SliderRangeChange || change == SliderValueChange || change == SliderStepsChange;
    // Compared with the last paint, not the last change, so shifts below a pixel add up until the
    // slider's rectangle moves.
    if (painted && m_bPainted && isVisible() && look() == m_shown)
        return;
    QScrollBar::sliderChange(change);
}

void LineScrollBar::paintEvent(QPaintEvent* event)
{
    QScrollBar::paintEvent(event);
    m_shown = look();
    m_bPainted = true;
}
