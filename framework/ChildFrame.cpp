/*
 * Shows one view of a document as an MDI window and links the window's close to the document's
 * life. The document is reached through the held widget, so a frame without a view has none.
 */
#include "ChildFrame.h"

#include "FrameworkIds.h"

#include "Document.h"
#include "View.h"

#include <QCloseEvent>
#include <QMdiArea>

ChildFrame::ChildFrame(QWidget* parent)
    : QMdiSubWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

ChildFrame::~ChildFrame() = default;

View* ChildFrame::GetActiveView() const
{
    return qobject_cast<View*>(widget());
}

Document* ChildFrame::GetActiveDocument() const
{
    View* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

void ChildFrame::ActivateFrame(Qt::WindowStates state)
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

void ChildFrame::OnUpdateFrameTitle(int windowNumber)
{
    const Document* document = GetActiveDocument();
    QString title = document ? document->GetTitle() : QString();
    if (windowNumber > 0)
        title += QString::fromLatin1(FrameworkText::WindowNumberFormat).arg(windowNumber);
    setWindowTitle(title);
}

void ChildFrame::closeEvent(QCloseEvent* event)
{
    View* view = GetActiveView();
    Document* document = GetActiveDocument();
    // A document that is already closing must not be asked about again, nor closed a second time
    // from here.
    if (!document || document->isClosing()) {
        QMdiSubWindow::closeEvent(event);
        return;
    }

    // Counted before the view is removed below, because the choice at the end depends on the old
    // number.
    const bool lastWindow = document->GetViews().size() <= 1;
    if (lastWindow && !document->SaveModified()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
    // The base class can still refuse the close; the view then has to stay registered with its
    // document.
    if (!event->isAccepted())
        return;

    document->removeView(view);
    if (lastWindow)
        document->OnCloseDocument();
    else
        document->UpdateFrameCounts();
}
