#pragma once

// The framework's frame of the same file name.
#include "MdiChildWindow.h"

// A project window: it always comes up maximized when it is activated as a new or re-opened project.
class CChildFrame : public MdiChildWindow {
    Q_OBJECT
public:
    explicit CChildFrame(QWidget* parent = nullptr);

    // Shows the frame maximized and activates it, whatever state was asked for.
    void ActivateFrame(Qt::WindowStates state = Qt::WindowNoState) override;

protected:
    // Sets the frame's style: caption, system menu, sizing border, minimise and maximise boxes, the project icon.
    bool PreCreateWindow();

private:
    void setSystemMenuPrompts();
    void showPrompt(const QString& text);
};
