#pragma once

#include "ChildFrame.h"

// A project window that always comes up maximized, as the editor's own does.
class TestChildFrame : public ChildFrame {
    Q_OBJECT
public:
    void ActivateFrame(Qt::WindowStates state = Qt::WindowNoState) override;
    int activations = 0;
};
