/*
 * Starts a private Xvfb server for a test run, learns the display number from it over a pipe and
 * exports that to the environment, so start() has to come before the application object is built.
 */
#include "tests/support/virtual_display.h"

#include "tests/support/notification_service.h"

#include <QGuiApplication>
#include <QStandardPaths>

#include <unistd.h>

namespace korvane::testing {

bool VirtualDisplay::start()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        return false;
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    server_.start(QStringLiteral("Xvfb"),
                  {QStringLiteral("-displayfd"), QString::number(fds[1]), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp")});
    ::close(fds[1]);
    // The reads block until Xvfb reports. With this process's write end closed, a server that
    // fails to start or dies gives end of file, and the number stays empty.
    QByteArray number;
    char ch = 0;
    while (::read(fds[0], &ch, 1) == 1 && ch != '\n')
        number += ch;
    ::close(fds[0]);
    if (number.isEmpty())
        return false;
    qputenv("DISPLAY", ":" + number);
    qputenv("QT_QPA_PLATFORM", "xcb");
    // No GL: the window needs none, and a GL driver loaded and let go
    // leaves allocations a leak checker cannot place.
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    return true;
}

QString desktop_missing()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QStringLiteral("no X display: Xvfb is not installed or did not start");
    if (!PrivateBus::installed())
        return QStringLiteral("dbus-daemon is not installed");
    return {};
}

VirtualDisplay::~VirtualDisplay()
{
    if (server_.state() != QProcess::NotRunning) {
        server_.terminate();
        // Waits at most three seconds here for the server to end.
        server_.waitForFinished(3000);
    }
}

} // namespace korvane::testing
