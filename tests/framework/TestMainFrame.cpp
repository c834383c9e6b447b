/*
 * Logs "frame" for two commands, so tests can tell this target from the view.
 */
#include "TestMainFrame.h"

#include "TextView.h"

TestMainFrame::TestMainFrame()
{
    addCommand(ID_TEST_SHARED, [] { TextView::commandLog.append(QStringLiteral("frame")); });
    addCommand(ID_TEST_FRAME_ONLY, [] { TextView::commandLog.append(QStringLiteral("frame")); });
}
