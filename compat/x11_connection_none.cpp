#include "compat/x11_connection.h"

// Built without libxcb (Windows): there is no X display to reach.
namespace korvane::compat {

X11Connection::~X11Connection() = default;

xcb_connection_t *X11Connection::get()
{
    return nullptr;
}

} // namespace korvane::compat
