#pragma once

#include "CommandTarget.h"

#include <QPointer>
#include <QWidget>

class MdiChildWindow;
class Document;

// The content of a child frame, attached to one document; first on the command route.
class View : public QWidget, public CommandTarget {
    Q_OBJECT
public:
    explicit View(Document* document, QWidget* parent = nullptr);
    ~View() override;

    // The document; null once the document has been destroyed.
    Document* GetDocument() const;
    // The child frame this view sits in, or null.
    MdiChildWindow* GetParentFrame() const;
    // Called once when the view has been made and attached to its document, before its frame is shown.
    virtual void OnInitialUpdate();

protected:
    // Writes a pane of the main window's status bar, if the view sits in a main frame.
    void SetStatusPaneText(int paneId, const QString& text);
    // Tells text in the main window's message area for a few seconds: what a command that changed nothing found.
    void ShowTransientMessage(const QString& text);

private:
    QPointer<Document> m_document;
};
