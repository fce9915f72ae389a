#pragma once

#include "tests/support/child_process.h"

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

} // namespace korvane::testing
