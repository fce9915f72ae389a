/*
 * Runs a private dbus-daemon and an object that plays org.freedesktop.Notifications on a bus. The
 * address that the daemon prints is what a NotificationService needs to connect. Requests then
 * arrive as slot calls from the event loop; Notify and CloseNotification add to `calls`, and
 * invoke sends signals back over the same named connection.
 */
#include "tests/support/notification_service.h"

#include <QStandardPaths>

namespace korvane::testing {

PrivateBus::~PrivateBus()
{
    // Asks politely first and kills after 3 s. The second wait lets the process end before its
    // QProcess is destroyed.
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(3000)) {
            daemon_.kill();
            daemon_.waitForFinished(3000);
        }
    }
}

bool PrivateBus::installed()
{
    return !QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty();
}

QString PrivateBus::start()
{
    // --nofork keeps the daemon as the very process QProcess started, so that terminate and kill
    // reach it.
    daemon_.start(QStringLiteral("dbus-daemon"),
                  {QStringLiteral("--session"), QStringLiteral("--nofork"),
                   QStringLiteral("--nopidfile"), QStringLiteral("--print-address")});
    if (!daemon_.waitForStarted(5000))
        return QStringLiteral("dbus-daemon did not start: ") + daemon_.errorString();
    // Output may arrive in pieces, so this waits for a whole line. It gives up when a wait of 10 s
    // brings nothing or the daemon exits.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000))
        ;
    address_ = QString::fromLocal8Bit(daemon_.readLine()).trimmed();
    if (address_.isEmpty())
        return QStringLiteral("dbus-daemon gave no address: ") +
               QString::fromLocal8Bit(daemon_.readAllStandardError());
    return {};
}

NotificationService::NotificationService(QStringList capabilities)
    : capabilities_(std::move(capabilities))
{
}

NotificationService::~NotificationService()
{
    if (!connection_name_.isEmpty())
        QDBusConnection::disconnectFromBus(connection_name_);
}

bool NotificationService::start(const QString &address, const QString &connection_name)
{
    connection_name_ = connection_name;
    QDBusConnection bus = QDBusConnection::connectToBus(address, connection_name);
    // The object is registered before the name is taken, so a client that sees the name finds the
    // object there.
    return bus.isConnected() &&
           bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                              QDBusConnection::ExportAllSlots) &&
           bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

QStringList NotificationService::GetCapabilities()
{
    // With a delayed reply QtDBus doesn't send the returned value, so the caller waits until its
    // own timeout.
    if (silent) {
        setDelayedReply(true);
        held_.append(message());
        return {};
    }
    return capabilities_;
}

uint NotificationService::Notify(const QString &app_name, uint replaces_id, const QString &app_icon,
                                 const QString &summary, const QString &body,
                                 const QStringList &actions, const QVariantMap &hints, int)
{
    // Recorded before the silent check, so unanswered requests are listed too.
    calls.append(
        {QStringLiteral("Notify"), app_name, replaces_id, app_icon, summary, body, hints, actions});
    if (silent) {
        setDelayedReply(true);
        held_.append(message());
        return 0;
    }
    // Two new notifications get ids 1 and 2; a Notify replacing 1 is answered 1 and uses up no
    // number.
    return replaces_id != 0 ? replaces_id : ++last_id_;
}

void NotificationService::CloseNotification(uint id)
{
    NotificationCall call;
    call.method = QStringLiteral("CloseNotification");
    call.id = id;
    calls.append(call);
}

void NotificationService::invoke(uint id, const QString &key, const QString &token)
{
    const QString path = QStringLiteral("/org/freedesktop/Notifications");
    const QString interface = QStringLiteral("org.freedesktop.Notifications");
    // Looks up the connection opened by start, which must have run before.
    QDBusConnection bus(connection_name_);
    if (!token.isEmpty()) {
        QDBusMessage activation =
            QDBusMessage::createSignal(path, interface, QStringLiteral("ActivationToken"));
        activation << id << token;
        bus.send(activation);
    }
    QDBusMessage invoked =
        QDBusMessage::createSignal(path, interface, QStringLiteral("ActionInvoked"));
    invoked << id << key;
    bus.send(invoked);
}

// The return value and the three references go out as four reply values, in that order.
QString NotificationService::GetServerInformation(QString &vendor, QString &version,
                                                  QString &spec_version)
{
    vendor = QStringLiteral("Korvane tests");
    version = QStringLiteral("1");
    spec_version = QStringLiteral("1.2");
    return QStringLiteral("stand-in");
}

} // namespace korvane::testing
