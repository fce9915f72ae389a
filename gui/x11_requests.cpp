/*
 * Both lookups block until the server replies and turn a failed request into a NONE value, which
 * callers can test. The message to the window manager is only queued, so the caller flushes after
 * its last request.
 */
#include "gui/x11_requests.h"

#include <cstdlib>
#include <cstring>

namespace korvane::x11 {

xcb_atom_t atom(xcb_connection_t *x, const char *name)
{
    // The 0 has the server create an unknown name, so XCB_ATOM_NONE means a failed request, not a
    // missing atom.
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

xcb_window_t root_of(xcb_connection_t *x, uint32_t window)
{
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr);
    const xcb_window_t root = geometry ? geometry->root : xcb_window_t(XCB_WINDOW_NONE);
    std::free(geometry);
    return root;
}

void ask_window_manager(xcb_connection_t *x, xcb_window_t root, uint32_t window, xcb_atom_t type,
                        const std::array<uint32_t, 5> &data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    for (std::size_t i = 0; i < data.size(); ++i)
        message.data.data32[i] = data[i];
    // The redirect mask reaches the window manager, the one client that can select it on the root.
    xcb_send_event(x, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
}

} // namespace korvane::x11
