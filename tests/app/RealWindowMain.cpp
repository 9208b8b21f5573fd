// The main of a real-window test program: a virtual X server of its own
// (stopped with the program), Qt on it through xcb, then the tests.
#include "RealWindow.h"
#include "support/XvfbDisplay.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace real_window {

bool showAndWaitUntilExposed(QWidget& window)
{
    window.show();
    QElapsedTimer waiting;
    waiting.start();
    while (!window.windowHandle()->isExposed() && waiting.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
    return window.windowHandle()->isExposed();
}

}  // namespace real_window

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    try {
        test_support::XvfbDisplay display;
        setenv("DISPLAY", display.name().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        QApplication application(argc, argv);
        return RUN_ALL_TESTS();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
