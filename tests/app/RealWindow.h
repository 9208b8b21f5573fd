#pragma once
// What the tests of the real window on a virtual X server share: each test
// program runs on an X server of its own (RealWindowMain.cpp), and a window
// is driven only once the server has mapped it.
#include <QWidget>

namespace real_window {

// Shows the window and waits (up to 10 s) until it is on the screen; false
// when it never came.
bool showAndWaitUntilExposed(QWidget& window);

}  // namespace real_window
