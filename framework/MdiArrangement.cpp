#include "MdiArrangement.h"

#include <QEvent>
#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRect>
#include <QSize>
#include <QStyle>
#include <QTimer>

#include <algorithm>

MdiArrangement::MdiArrangement(QMdiArea* area)
    : m_area(area)
{
    // The frame never gets smaller than the largest minimum of its project windows, so that none is cut off: the
    // area's layout is told each time a window comes or goes.
    m_area->viewport()->installEventFilter(this);
}

MdiArrangement::~MdiArrangement()
{
    m_area->viewport()->removeEventFilter(this);
}

void MdiArrangement::Cascade()
{
    // Each window one caption lower and to the right of the one behind it, all of the same size, as large as the
    // offsets leave room for: every caption stays in sight, the active window in front. Minimized windows stay.
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : m_area->subWindowList(QMdiArea::StackingOrder)) {
        if (!window->isHidden() && !window->isMinimized())
            windows.append(window);
    }
    if (windows.isEmpty())
        return;
    QMdiSubWindow* active = m_area->currentSubWindow();
    if (windows.removeOne(active))
        windows.append(active);
    for (QMdiSubWindow* window : std::as_const(windows)) {
        if (window->isMaximized())
            window->showNormal();
    }

    int step = 0;
    QSize minimum;
    for (const QMdiSubWindow* window : std::as_const(windows)) {
        step = std::max(step, window->contentsMargins().top());
        minimum = minimum.expandedTo(window->minimumSizeHint());
    }
    if (step <= 0)
        step = m_area->style()->pixelMetric(QStyle::PM_TitleBarHeight)
            + m_area->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const QRect area = m_area->viewport()->rect();
    // The offsets take at most a third of the area, and leave each window its minimum inside it; more windows
    // start again at the top left.
    const int count = static_cast<int>(windows.size());
    const int roomForOffsets = std::min({ std::min(area.width(), area.height()) / 3, area.width() - minimum.width(),
        area.height() - minimum.height() });
    const int perRound = std::clamp(roomForOffsets / step + 1, 1, count);
    const QSize size
        = QSize(area.width() - (perRound - 1) * step, area.height() - (perRound - 1) * step).expandedTo(minimum);
    for (int i = 0; i < count; ++i) {
        const int offset = (i % perRound) * step;
        windows[i]->setGeometry(QRect(area.topLeft() + QPoint(offset, offset), size));
        windows[i]->raise();
    }
    if (active)
        m_area->setActiveSubWindow(active);
}

void MdiArrangement::TileHorizontally()
{
    // One above the other, each the full width of the area; minimized windows stay where they are.
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* window : m_area->subWindowList(QMdiArea::CreationOrder)) {
        if (!window->isHidden() && !window->isMinimized())
            windows.append(window);
    }
    if (windows.isEmpty())
        return;
    QMdiSubWindow* active = m_area->currentSubWindow();
    for (QMdiSubWindow* window : std::as_const(windows)) {
        if (window->isMaximized())
            window->showNormal();
    }
    const QRect area = m_area->viewport()->rect();
    const int count = static_cast<int>(windows.size());
    int minimumHeight = 1;
    for (const QMdiSubWindow* window : std::as_const(windows))
        minimumHeight = std::max(minimumHeight, window->minimumSizeHint().height());
    const int height = std::max(area.height() / count, 1);
    if (height >= minimumHeight || count == 1) {
        for (int i = 0; i < count; ++i) {
            const int top = i * height;
            const int bottom = i == count - 1 ? area.height() : top + height;
            windows[i]->setGeometry(0, top, area.width(), std::max(bottom - top, 1));
        }
    } else {
        // Too many to stand one above the other at their minimum: they overlap, evenly spread down the area, so
        // that each keeps the whole of its form inside it and its caption in sight.
        const int spread = std::max(area.height() - minimumHeight, 0);
        for (int i = 0; i < count; ++i)
            windows[i]->setGeometry(0, spread * i / (count - 1), area.width(), minimumHeight);
        if (active)
            active->raise();
    }
    if (active)
        m_area->setActiveSubWindow(active);
}

bool MdiArrangement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_area->viewport() && (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved))
        QTimer::singleShot(0, m_area, [area = m_area] { area->updateGeometry(); });
    return QObject::eventFilter(watched, event);
}
