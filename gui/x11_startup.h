#pragma once

#include <QByteArray>

#include <cstdint>

struct xcb_connection_t;

namespace korvane::x11 {

// Ends a launcher's start-up with the window that answers it (the startup
// notification's "remove" message, so the busy cursor goes) and asks the
// window manager to activate the window with the start's time, which
// focus-stealing prevention lets through. `startup_id` is the start's
// DESKTOP_STARTUP_ID.
void complete_startup(xcb_connection_t *x, uint32_t window, const QByteArray &startup_id);

} // namespace korvane::x11
