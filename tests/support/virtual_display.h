#pragma once

#include "tests/support/child_process.h"
#include "tests/support/test_main.h"

#include <QString>

namespace korvane::testing {

// An X server of the test's own, on the display number it picks itself
// (never a fixed one another test may hold). Started before the application
// object, which connects to it.
class VirtualDisplay {
public:
    VirtualDisplay() = default;
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // Sets DISPLAY and the xcb platform when the server runs; false when
    // Xvfb is not installed or did not start.
    bool start();

private:
    ChildProcess server_;
};

// Why a test of the desktop (the X display and the private bus) cannot run
// here, or empty.
QString desktop_missing();

} // namespace korvane::testing

// The test main of the suites on a desktop of their own: the X server is
// started before the application, which connects to it.
#define KORVANE_TEST_MAIN_ON_X(TestObject)                                                         \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        korvane::testing::TestEnvironment environment;                                             \
        korvane::testing::VirtualDisplay display;                                                  \
        display.start();                                                                           \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
