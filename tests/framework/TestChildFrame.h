#pragma once

#include "MdiChildWindow.h"

// A project window that always comes up maximized, as the editor's own does.
class TestChildFrame : public MdiChildWindow {
    Q_OBJECT
public:
    void ActivateFrame(Qt::WindowStates state = Qt::WindowNoState) override;
    int activations = 0;
};
