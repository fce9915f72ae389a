#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>

// The few X requests the window's urgency and start-up share.
namespace korvane::x11 {

xcb_atom_t atom(xcb_connection_t *x, const char *name);

// The root window of `window`'s screen; XCB_WINDOW_NONE once the window is
// gone.
xcb_window_t root_of(xcb_connection_t *x, uint32_t window);

// A request about `window` to the window manager: a client message of
// 32-bit words to the root, as the EWMH has them.
void ask_window_manager(xcb_connection_t *x, xcb_window_t root, uint32_t window, xcb_atom_t type,
                        const std::array<uint32_t, 5> &data);

} // namespace korvane::x11
