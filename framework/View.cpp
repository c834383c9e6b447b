#include "View.h"

#include "ChildFrame.h"
#include "Document.h"
#include "MainFrame.h"

View::View(Document* document, QWidget* parent)
    : QWidget(parent)
    , m_document(document)
{
    if (document)
        document->addView(this);
}

View::~View()
{
    if (m_document)
        m_document->removeView(this);
}

Document* View::GetDocument() const
{
    return m_document.data();
}

ChildFrame* View::GetParentFrame() const
{
    for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto* frame = qobject_cast<ChildFrame*>(widget))
            return frame;
    }
    return nullptr;
}

void View::OnInitialUpdate() { }

void View::SetStatusPaneText(int paneId, const QString& text)
{
    if (auto* mainFrame = qobject_cast<MainFrame*>(window()))
        mainFrame->SetPaneText(paneId, text);
}

void View::ShowTransientMessage(const QString& text)
{
    if (auto* mainFrame = qobject_cast<MainFrame*>(window()))
        mainFrame->ShowTransientMessage(text);
}
