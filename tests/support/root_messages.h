#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <xcb/xcb.h>

namespace korvane::testing {

// Hears what clients tell the desktop through the root window of an X
// display, as a window manager and a launcher hear it: _NET_WM_STATE
// requests (a window's demand for attention) and startup notification
// messages. Also reads a window's WM_HINTS. Connects to $DISPLAY.
class RootMessages {
public:
    RootMessages();
    ~RootMessages();
    RootMessages(const RootMessages &) = delete;
    RootMessages &operator=(const RootMessages &) = delete;

    bool connected() const { return !xcb_connection_has_error(x_); }

    // Whether urgency has been asked for `window` since the watch began,
    // and whether the last such request for it added the demand (true) or
    // took it away (false).
    bool asked_for(unsigned window);
    bool demands_attention(unsigned window);
    // The urgency bit of the window's WM_HINTS.
    bool urgency_hint(unsigned window);
    // The startup notification messages heard, whole ("remove: ID=...").
    QStringList startup_messages();

private:
    void poll();
    xcb_atom_t atom(const char *name);

    xcb_connection_t *x_;
    xcb_atom_t state_ = XCB_ATOM_NONE;
    xcb_atom_t attention_ = XCB_ATOM_NONE;
    xcb_atom_t startup_begin_ = XCB_ATOM_NONE;
    xcb_atom_t startup_more_ = XCB_ATOM_NONE;
    QHash<xcb_window_t, bool> attention_asked_;
    // Startup messages come in pieces of 20 bytes, by the sender's window.
    QHash<xcb_window_t, QByteArray> partial_;
    QStringList startup_;
};

} // namespace korvane::testing
