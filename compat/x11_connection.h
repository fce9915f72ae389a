#pragma once

struct xcb_connection_t;

namespace korvane::compat {

// The X connection to the display the program's windows are on; null off
// X11. Qt 6 lends its own. Qt 5 offers it only through its private headers,
// so there this opens one of the program's own to the same display, on
// first use: the window is found by its id on either.
class X11Connection {
public:
    X11Connection() = default;
    // Closes the connection of its own, where libxcb is built in; without it
    // (Windows) there is nothing to close, but the one declaration serves both.
    ~X11Connection(); // NOLINT(performance-trivially-destructible)
    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;

    xcb_connection_t *get();

private:
    xcb_connection_t *own_ = nullptr;
    bool tried_ = false;
};

} // namespace korvane::compat
