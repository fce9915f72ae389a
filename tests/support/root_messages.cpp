/*
 * Watches what clients ask of the desktop through X: attention requests and startup messages sent
 * to the root window, and the urgency hint on a window. The constructor must select the events
 * before a client sends them. After that poll sorts the queued events into per-window state, and
 * the queries that depend on it call poll first.
 */
#include "tests/support/root_messages.h"

#include <cstdlib>
#include <cstring>

namespace korvane::testing {

namespace {
// ICCCM's UrgencyHint in the flags of WM_HINTS.
constexpr uint32_t urgency_flag = 1u << 8;
} // namespace

RootMessages::RootMessages()
    : x_(xcb_connect(nullptr, nullptr))
{
    if (xcb_connection_has_error(x_))
        return;
    state_ = atom("_NET_WM_STATE");
    attention_ = atom("_NET_WM_STATE_DEMANDS_ATTENTION");
    startup_begin_ = atom("_NET_STARTUP_INFO_BEGIN");
    startup_more_ = atom("_NET_STARTUP_INFO");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
    // State requests go to the root with the structure masks, startup
    // messages with the property mask: for any client that listens.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                          XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(x_, root, XCB_CW_EVENT_MASK, &mask);
    // A round trip: the server selects before anything is asked.
    std::free(xcb_get_input_focus_reply(x_, xcb_get_input_focus(x_), nullptr));
}

RootMessages::~RootMessages()
{
    xcb_disconnect(x_);
}

// Passing 0 creates the atom if no client has used it yet; otherwise it could be none here and get
// a value later, and no message would match. Each call waits for the server.
xcb_atom_t RootMessages::atom(const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        x_, xcb_intern_atom(x_, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

void RootMessages::poll()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(x_)) {
        // The top bit marks an event sent by another client, so it is masked off before comparing.
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
            if (message->type == state_ && message->format == 32) {
                // data[0] is the action; data[1] and data[2] can name two states changed at once.
                const uint32_t *data = message->data.data32;
                // 0 remove, 1 add, 2 toggle (not sent for this state).
                if ((data[1] == attention_ || data[2] == attention_) && data[0] <= 1)
                    attention_asked_.insert(message->window, data[0] == 1);
            } else if ((message->type == startup_begin_ || message->type == startup_more_) &&
                       message->format == 8) {
                // Pieces are gathered per window, so senders that interleave don't mix. They stay
                // bytes until complete, as a UTF-8 character may be split between two.
                QByteArray &text = partial_[message->window];
                if (message->type == startup_begin_)
                    text.clear();
                const char *bytes = reinterpret_cast<const char *>(message->data.data8);
                const int length = int(strnlen(bytes, 20));
                text.append(bytes, length);
                // A text of 25 bytes comes as 20 and 5, and the 5 ends it. One of exactly 20 needs
                // another message holding just the zero.
                if (length < 20) { // the terminating zero came
                    startup_.append(QString::fromUtf8(text));
                    partial_.remove(message->window);
                }
            }
        }
        std::free(event);
    }
}

bool RootMessages::asked_for(unsigned window)
{
    poll();
    // Stays true after a removal: add then remove gives true here but false from
    // demands_attention.
    return attention_asked_.contains(xcb_window_t(window));
}

bool RootMessages::demands_attention(unsigned window)
{
    poll();
    return attention_asked_.value(xcb_window_t(window), false);
}

bool RootMessages::urgency_hint(unsigned window)
{
    // Reads the property afresh, without poll. The flags are its first 32-bit value, hence the
    // check for 4 bytes; a window without the hint counts as not urgent.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        x_, xcb_get_property(x_, 0, window, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 0, 9), nullptr);
    bool urgent = false;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4)
        urgent = *static_cast<const uint32_t *>(xcb_get_property_value(reply)) & urgency_flag;
    std::free(reply);
    return urgent;
}

QStringList RootMessages::startup_messages()
{
    poll();
    return startup_;
}

} // namespace korvane::testing
