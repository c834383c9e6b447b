#include "TestChildFrame.h"

void TestChildFrame::ActivateFrame(Qt::WindowStates)
{
    ++activations;
    ChildFrame::ActivateFrame(Qt::WindowMaximized);
}
