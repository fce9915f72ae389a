#include "gui/x11_startup.h"

#include "gui/x11_requests.h"
#include "ui/startup_notification.h"

#include <cstring>

namespace korvane::x11 {

namespace {

// The startup notification protocol: the text and its closing zero in
// pieces of 20 bytes, the first as _NET_STARTUP_INFO_BEGIN, to the root
// with the property mask, for the launcher that listens there.
void send_startup_message(xcb_connection_t *x, xcb_window_t root, uint32_t window,
                          const QByteArray &text)
{
    const xcb_atom_t begin = atom(x, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(x, "_NET_STARTUP_INFO");
    const QByteArray bytes = text + '\0';
    for (int offset = 0; offset < bytes.size(); offset += 20) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 8;
        message.window = window;
        message.type = offset == 0 ? begin : more;
        std::memcpy(message.data.data8, bytes.constData() + offset,
                    std::size_t(qMin(20, int(bytes.size()) - offset)));
        xcb_send_event(x, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char *>(&message));
    }
}

} // namespace

void complete_startup(xcb_connection_t *x, uint32_t window, const QByteArray &startup_id)
{
    const xcb_window_t root = root_of(x, window);
    if (root == XCB_WINDOW_NONE)
        return;
    // The window answers this start now: managers match it by this id.
    const xcb_atom_t id_atom = atom(x, "_NET_STARTUP_ID");
    const xcb_atom_t utf8 = atom(x, "UTF8_STRING");
    if (id_atom != XCB_ATOM_NONE && utf8 != XCB_ATOM_NONE)
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, id_atom, utf8, 8,
                            uint32_t(startup_id.size()), startup_id.constData());

    const xcb_atom_t active = atom(x, "_NET_ACTIVE_WINDOW");
    // 1: from an application, with the time the user started it.
    if (active != XCB_ATOM_NONE)
        ask_window_manager(x, root, window, active, {1, startup::time_of(startup_id), 0, 0, 0});
    send_startup_message(x, root, window, startup::remove_message(startup_id));
    xcb_flush(x);
}

} // namespace korvane::x11
