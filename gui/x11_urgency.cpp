#include "gui/x11_urgency.h"

#include "gui/x11_requests.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace korvane::x11 {

namespace {

// ICCCM's UrgencyHint in the flags, the first of WM_HINTS' nine words.
constexpr uint32_t urgency_flag = 1u << 8;
constexpr uint32_t hint_words = 9;

// The words of a 32-bit property, empty when it is not there.
std::vector<uint32_t> read_words(xcb_connection_t *x, uint32_t window, xcb_atom_t property,
                                 xcb_atom_t type, uint32_t longest)
{
    std::vector<uint32_t> words;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        x, xcb_get_property(x, 0, window, property, type, 0, longest), nullptr);
    if (reply && reply->format == 32) {
        const auto *begin = static_cast<const uint32_t *>(xcb_get_property_value(reply));
        words.assign(begin, begin + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return words;
}

void write_words(xcb_connection_t *x, uint32_t window, xcb_atom_t property, xcb_atom_t type,
                 const std::vector<uint32_t> &words)
{
    xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, property, type, 32,
                        uint32_t(words.size()), words.data());
}

void set_urgency_hint(xcb_connection_t *x, uint32_t window, bool urgent)
{
    // The other hints (input, initial state, group) are Qt's: kept as read.
    std::vector<uint32_t> hints =
        read_words(x, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, hint_words);
    hints.resize(hint_words, 0);
    const uint32_t flags = urgent ? hints[0] | urgency_flag : hints[0] & ~urgency_flag;
    if (flags == hints[0])
        return;
    hints[0] = flags;
    write_words(x, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, hints);
}

void set_attention_state(xcb_connection_t *x, uint32_t window, bool urgent)
{
    const xcb_atom_t state = atom(x, "_NET_WM_STATE");
    const xcb_atom_t attention = atom(x, "_NET_WM_STATE_DEMANDS_ATTENTION");
    if (state == XCB_ATOM_NONE || attention == XCB_ATOM_NONE)
        return;
    xcb_get_window_attributes_reply_t *attributes =
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, window), nullptr);
    const bool mapped = attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
    std::free(attributes);
    const xcb_window_t root = root_of(x, window);
    if (root == XCB_WINDOW_NONE)
        return; // the window is gone

    if (!mapped) {
        // No window manager manages it yet: the state is the client's own,
        // read when the window is mapped. The request below still goes, for
        // a manager that tracks unmapped windows too.
        std::vector<uint32_t> states = read_words(x, window, state, XCB_ATOM_ATOM, 64);
        const auto found = std::find(states.begin(), states.end(), attention);
        if (urgent != (found != states.end())) {
            if (urgent)
                states.push_back(attention);
            else
                states.erase(found);
            write_words(x, window, state, XCB_ATOM_ATOM, states);
        }
    }
    // Add or remove; 1: from an application.
    ask_window_manager(x, root, window, state, {urgent ? 1u : 0u, attention, 0, 1, 0});
}

} // namespace

void set_urgency(xcb_connection_t *x, uint32_t window, bool urgent)
{
    set_attention_state(x, window, urgent);
    set_urgency_hint(x, window, urgent);
    xcb_flush(x);
}

} // namespace korvane::x11
