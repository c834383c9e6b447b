/*
 * Sizes a framed, centred label to its text and reports that size as the minimum too, so a layout
 * keeps room for the whole text.
 */
#include "StatusPane.h"

#include <algorithm>

StatusPane::StatusPane(QWidget* parent)
    : QLabel(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setAlignment(Qt::AlignCenter);
}

QSize StatusPane::sizeHint() const
{
    const int width = fontMetrics().horizontalAdvance(text()) + 2 * frameWidth() + fontMetrics().averageCharWidth();
    return QSize(std::max(width, minimumWidth()), QLabel::sizeHint().height());
}

QSize StatusPane::minimumSizeHint() const
{
    return sizeHint();
}
