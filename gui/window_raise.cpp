#include "gui/window_raise.h"

#include "compat/x11_connection.h"
#include "gui/x11_startup.h"

#include <QGuiApplication>
#include <QWidget>

namespace korvane {

void bring_to_front(QWidget &window, const QByteArray &startup_id,
                    const QByteArray &activation_token)
{
    // Qt's Wayland platform activates with the token it finds in the
    // environment, and takes it out once used.
    if (!activation_token.isEmpty() &&
        QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        qputenv("XDG_ACTIVATION_TOKEN", activation_token);
    window.show();
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.raise();
    window.activateWindow();
    if (startup_id.isEmpty())
        return;
    compat::X11Connection x11;
    if (xcb_connection_t *x = x11.get())
        x11::complete_startup(x, uint32_t(window.winId()), startup_id);
}

} // namespace korvane
