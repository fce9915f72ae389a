#include "gui/x11_startup.h"
#include "gui/x11_urgency.h"

// Built without libxcb (Windows): never called, there is no X connection.
namespace korvane::x11 {

void set_urgency(xcb_connection_t *, uint32_t, bool) {}
void complete_startup(xcb_connection_t *, uint32_t, const QByteArray &) {}

} // namespace korvane::x11
