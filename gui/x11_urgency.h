#pragma once

#include <cstdint>

struct xcb_connection_t;

namespace korvane::x11 {

// Sets or takes back a window's urgency in both forms X11 window managers
// read: the _NET_WM_STATE_DEMANDS_ATTENTION state (asked of the window
// manager while the window is mapped, written by the client while it is
// not) and the urgency bit of WM_HINTS, which some managers read alone.
void set_urgency(xcb_connection_t *x, uint32_t window, bool urgent);

} // namespace korvane::x11
