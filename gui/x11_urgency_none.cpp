#include "gui/x11_urgency.h"

// Built without libxcb (Windows): never called, there is no X connection.
namespace korvane::x11 {

void set_urgency(xcb_connection_t *, uint32_t, bool) {}

} // namespace korvane::x11
