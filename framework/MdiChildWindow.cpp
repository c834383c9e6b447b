#include "MdiChildWindow.h"

#include "FrameworkIds.h"

#include "Document.h"
#include "View.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>

#include <utility>

MdiChildWindow::MdiChildWindow(QWidget* parent)
    : QMdiSubWindow(parent)
    , m_focus(this)
{
    setAttribute(Qt::WA_DeleteOnClose);
    connect(qApp, &QApplication::focusChanged, this, &MdiChildWindow::onFocusChanged);
    connect(this, &QMdiSubWindow::windowStateChanged, this, &MdiChildWindow::onWindowStateChanged);
}

MdiChildWindow::~MdiChildWindow()
{
    // The base class is still to be destroyed and moves the focus and its state on the way: none of that may
    // reach this frame's handlers any more.
    disconnect(qApp, nullptr, this, nullptr);
    disconnect(this, &QMdiSubWindow::windowStateChanged, this, nullptr);
}

View* MdiChildWindow::GetActiveView() const
{
    return qobject_cast<View*>(widget());
}

Document* MdiChildWindow::GetActiveDocument() const
{
    View* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

void MdiChildWindow::ActivateFrame(Qt::WindowStates state)
{
    if (state & Qt::WindowMaximized)
        showMaximized();
    else if (isHidden())
        show();
    if (QMdiArea* area = mdiArea())
        area->setActiveSubWindow(this);
    else
        activateWindow();
}

void MdiChildWindow::OnUpdateFrameTitle(int windowNumber)
{
    const Document* document = GetActiveDocument();
    // "*" follows the project's title while it has unsaved changes (Qt's "[*]" placeholder).
    QString title = document ? CaptionOf(document->GetTitle()) : QString();
    if (windowNumber > 0)
        title += QString::fromLatin1(FrameworkText::WindowNumberFormat).arg(windowNumber);
    setWindowTitle(title);
    setWindowModified(document && document->IsModified());
}

QString MdiChildWindow::CaptionOf(QString title)
{
    // A "[*]" of the title itself stays text: Qt shows a doubled placeholder as one.
    return title.replace(QLatin1String("[*]"), QLatin1String("[*][*]")) + QLatin1String("[*]");
}

QString MdiChildWindow::ShownCaption(const QWidget& window)
{
    // Qt's rule: of each run of placeholders an odd one stands for "*" (or nothing), each pair for one "[*]".
    const QLatin1String placeholder("[*]");
    const QString title = window.windowTitle();
    QString shown;
    qsizetype at = 0;
    while (at < title.size()) {
        qsizetype run = 0;
        while (title.mid(at + run * placeholder.size(), placeholder.size()) == placeholder)
            ++run;
        if (run == 0) {
            shown += title[at++];
            continue;
        }
        for (qsizetype pair = 0; pair < run / 2; ++pair)
            shown += placeholder;
        if (run % 2 == 1 && window.isWindowModified())
            shown += QLatin1Char('*');
        at += run * placeholder.size();
    }
    return shown;
}

void MdiChildWindow::closeEvent(QCloseEvent* event)
{
    View* view = GetActiveView();
    Document* document = GetActiveDocument();
    if (!document || document->isClosing()) {
        QMdiSubWindow::closeEvent(event);
        return;
    }

    const bool lastWindow = document->GetViews().size() <= 1;
    if (lastWindow && !document->SaveModified()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
    if (!event->isAccepted())
        return;

    document->removeView(view);
    if (lastWindow)
        document->OnCloseDocument();
    else
        document->UpdateFrameCounts();
}

void MdiChildWindow::changeEvent(QEvent* event)
{
    if (event->type() != QEvent::WindowStateChange) {
        QMdiSubWindow::changeEvent(event);
        return;
    }
    m_focus.capture();
    const bool nested = std::exchange(m_bChangingState, true);
    QMdiSubWindow::changeEvent(event);
    m_bChangingState = nested;
    if (nested)
        return;
    // The area's minimum size follows the minimum of its windows, which depends on their state.
    if (QMdiArea* area = mdiArea())
        area->updateGeometry();
    restoreFocus();
}

void MdiChildWindow::onFocusChanged(QWidget*, QWidget* now)
{
    if (m_bChangingState || !now || now == this || !isAncestorOf(now))
        return;
    m_focus.track(now);
}

void MdiChildWindow::onWindowStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState)
{
    // Activated (from the window list, a click, or another window's closing): back to the control last used here.
    if (!m_bChangingState && !(oldState & Qt::WindowActive) && (newState & Qt::WindowActive))
        restoreFocus();
}

void MdiChildWindow::restoreFocus()
{
    // Only the active frame takes the keyboard; the area marks it active before it tells anyone else.
    const bool active = mdiArea() ? bool(windowState() & Qt::WindowActive) : isActiveWindow();
    if (active && !isMinimized())
        m_focus.restore();
}
