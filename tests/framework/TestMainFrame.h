#pragma once

#include "MdiMainWindow.h"

// Command and pane ids of the test shell.
inline constexpr int ID_TEST_SHARED = 40001; // handled by the view and the main frame
inline constexpr int ID_TEST_GATED = 40002; // handled by the view while its edit is not empty
inline constexpr int ID_TEST_FRAME_ONLY = 40003; // handled by the main frame only
inline constexpr int ID_TEST_NOBODY = 40004; // handled by no one
inline constexpr int ID_INDICATOR_TEST = 101;

// The main frame of the test shell, with commands of its own for the route tests.
class TestMainFrame : public MdiMainWindow {
    Q_OBJECT
public:
    TestMainFrame();
};
