#pragma once

#include "CommandTarget.h"
#include "FocusMemory.h"

#include <QMdiSubWindow>

class Document;
class View;

// A project window inside the main frame's area: it holds one view of one document.
class MdiChildWindow : public QMdiSubWindow, public CommandTarget {
    Q_OBJECT
public:
    explicit MdiChildWindow(QWidget* parent = nullptr);
    ~MdiChildWindow() override;

    // The view this frame holds (its widget), or null before one was set.
    View* GetActiveView() const;
    // The document of that view, or null.
    Document* GetActiveDocument() const;
    // Shows the frame (maximized when asked) and makes it the active window of the area.
    virtual void ActivateFrame(Qt::WindowStates state = Qt::WindowNoState);
    // Sets the caption: the document's title, "*" while it is modified, plus ":n" when the document has several
    // windows.
    void OnUpdateFrameTitle(int windowNumber = 0);
    // A document title as a caption that shows "*" while its window is modified.
    static QString CaptionOf(QString title);
    // The caption of window as it is shown: its placeholder resolved by its modified state.
    static QString ShownCaption(const QWidget& window);

protected:
    // Closing the last window of a document asks to save it (cancel keeps it open) and then closes the document.
    void closeEvent(QCloseEvent* event) override;
    // Maximizing, restoring and minimizing hide and show the frame, which sends the keyboard to the next control;
    // the control the person worked in gets it back, with its cursor and selection.
    void changeEvent(QEvent* event) override;

private:
    void onFocusChanged(QWidget* old, QWidget* now);
    void onWindowStateChanged(Qt::WindowStates oldState, Qt::WindowStates newState);
    void restoreFocus();

    FocusMemory m_focus;
    // True while the frame changes its state: the focus moves made meanwhile are not the person's.
    bool m_bChangingState = false;
};
