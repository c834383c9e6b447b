/*
 * Keeps a widget registered with its document from construction to destruction, and reaches the
 * surrounding frames through the widget tree. Outside such frames the lookups find nothing and the
 * status calls do nothing.
 */
#include "View.h"

#include "MdiChildWindow.h"
#include "Document.h"
#include "MdiMainWindow.h"

View::View(Document* document, QWidget* parent)
    : QWidget(parent)
    , m_document(document)
{
    if (document)
        document->addView(this);
}

View::~View()
{
    // Null if the document died first; then there is nothing to leave.
    if (m_document)
        m_document->removeView(this);
}

Document* View::GetDocument() const
{
    return m_document.data();
}

MdiChildWindow* View::GetParentFrame() const
{
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
        // The nearest enclosing frame wins.
        if (auto* frame = qobject_cast<MdiChildWindow*>(widget))
            return frame;
    }
    return nullptr;
}

void View::OnInitialUpdate() { }

void View::SetStatusPaneText(int paneId, const QString& text)
{
    if (auto* mainFrame = qobject_cast<MdiMainWindow*>(window()))
        mainFrame->SetPaneText(paneId, text);
}

void View::ShowTransientMessage(const QString& text)
{
    if (auto* mainFrame = qobject_cast<MdiMainWindow*>(window()))
        mainFrame->ShowTransientMessage(text);
}
