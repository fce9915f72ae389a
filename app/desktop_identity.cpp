#include "app/desktop_identity.h"

#include <QGuiApplication>

namespace korvane::desktop {

void set_desktop_identity()
{
    QGuiApplication::setDesktopFileName(QStringLiteral("org.korvane.Korvane"));
    // The window class on X11 is the application name; fixed, so that it
    // matches StartupWMClass whatever the program file is called.
    QCoreApplication::setApplicationName(QStringLiteral("korvane"));
}

} // namespace korvane::desktop
