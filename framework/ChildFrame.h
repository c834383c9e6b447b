#pragma once

#include "CommandTarget.h"

#include <QMdiSubWindow>

class Document;
class View;

// A project window inside the main frame's area: it holds one view of one document.
class ChildFrame : public QMdiSubWindow, public CommandTarget {
    Q_OBJECT
public:
    explicit ChildFrame(QWidget* parent = nullptr);
    ~ChildFrame() override;

    // The view this frame holds (its widget), or null before one was set.
    View* GetActiveView() const;
    // The document of that view, or null.
    Document* GetActiveDocument() const;
    // Shows the frame (maximized when asked) and makes it the active window of the area.
    virtual void ActivateFrame(Qt::WindowStates state = Qt::WindowNoState);
    // Sets the caption: the document's title, plus ":n" when the document has several windows.
    void OnUpdateFrameTitle(int windowNumber = 0);

protected:
    // Closing the last window of a document asks to save it (cancel keeps it open) and then closes the document.
    void closeEvent(QCloseEvent* event) override;
};
