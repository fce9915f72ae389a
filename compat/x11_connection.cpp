#include "compat/x11_connection.h"

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

#if QT_VERSION_MAJOR >= 6
#include <QtGui/qguiapplication_platform.h>
#endif

namespace korvane::compat {

X11Connection::~X11Connection()
{
    if (!own_)
        return;
    // A round trip first: the server may drop what it has not yet read of
    // a connection that closes, such as the messages just sent.
    std::free(xcb_get_input_focus_reply(own_, xcb_get_input_focus(own_), nullptr));
    xcb_disconnect(own_);
}

xcb_connection_t *X11Connection::get()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
#if QT_VERSION_MAJOR >= 6
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
#else
    if (!tried_) {
        tried_ = true;
        own_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(own_)) {
            xcb_disconnect(own_);
            own_ = nullptr;
        }
    }
    return own_;
#endif
}

} // namespace korvane::compat
