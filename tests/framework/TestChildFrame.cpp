/*
 * Counts each activation and asks for a maximized window, whatever state was passed.
 */
#include "TestChildFrame.h"

void TestChildFrame::ActivateFrame(Qt::WindowStates)
{
    ++activations;
    MdiChildWindow::ActivateFrame(Qt::WindowMaximized);
}
