#include "ui/desktop_notifier.h"

#include "ui/desktop_attention.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace korvane {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
// The installed icon and launcher of the program.
const QString icon_name = QStringLiteral("org.korvane.Korvane");
// A service that does not answer holds the next notification no longer.
constexpr int call_timeout_ms = 5000;

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(service, path, interface, method);
}

} // namespace

DesktopNotifier::DesktopNotifier(QObject *parent)
    : QObject(parent)
{
    // A session that names a bus which is not there gets no D-Bus thread.
    if (attention::bus_address_may_work(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS")))
        bus_name_ = QDBusConnection::sessionBus().name();
    listen_for_clicks();
}

DesktopNotifier::DesktopNotifier(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , bus_name_(bus.name())
{
    listen_for_clicks();
}

DesktopNotifier::~DesktopNotifier()
{
    // The program ends: a notification left behind would still say sites
    // fail, in the desktop's list, long after. The process may end right
    // after this, so the close must have reached the bus first: the bus
    // answers a connection's calls in the order it sent them, so its answer
    // to a ping comes once it has the close. The service itself is not
    // waited for.
    if (id_ == 0 || bus_name_.isEmpty())
        return;
    QDBusConnection bus(bus_name_);
    if (!bus.isConnected())
        return;
    close();
    bus.call(QDBusMessage::createMethodCall(
                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                 QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")),
             QDBus::Block, call_timeout_ms);
}

void DesktopNotifier::listen_for_clicks()
{
    if (bus_name_.isEmpty())
        return;
    QDBusConnection bus(bus_name_);
    bus.connect(service, path, interface, QStringLiteral("ActivationToken"), this,
                SLOT(on_activation_token(uint, QString)));
    bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                SLOT(on_action_invoked(uint, QString)));
}

void DesktopNotifier::on_activation_token(uint id, const QString &token)
{
    if (id != 0 && id == id_)
        token_ = token;
}

void DesktopNotifier::on_action_invoked(uint id, const QString &key)
{
    // Every program's notifications come through this service: only a click
    // on this one counts.
    if (id == 0 || id != id_ || key != QLatin1String("default"))
        return;
    const QString token = token_;
    token_.clear();
    emit activated(token);
}

void DesktopNotifier::update(const QStringList &failing)
{
    const attention::Notice notice = attention::next_notice(failing_, failing);
    failing_ = failing;
    if (notice == attention::Notice::post)
        request(Step::post);
    else if (notice == attention::Notice::close)
        request(Step::close);
}

void DesktopNotifier::request(Step step)
{
    if (bus_name_.isEmpty() || !QDBusConnection(bus_name_).isConnected())
        return;
    if (waiting_)
        next_ = step;
    else
        run(step);
}

void DesktopNotifier::run(Step step)
{
    if (step == Step::post)
        post();
    else if (step == Step::close)
        close();
}

void DesktopNotifier::post()
{
    // Whether the body is read as markup decides how the URLs go in, so the
    // first notification waits for the service to say.
    if (!capabilities_known_) {
        waiting_ = true;
        next_ = Step::post;
        auto *watcher = new QDBusPendingCallWatcher(
            QDBusConnection(bus_name_).asyncCall(call(QStringLiteral("GetCapabilities")),
                                                 call_timeout_ms),
            this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher *done) {
                    const QDBusPendingReply<QStringList> reply = *done;
                    done->deleteLater();
                    if (reply.isError()) {
                        // No service: nothing is posted, and the next
                        // failure asks again.
                        waiting_ = false;
                        next_ = Step::none;
                        return;
                    }
                    markup_ = reply.value().contains(QStringLiteral("body-markup"));
                    capabilities_known_ = true;
                    answered();
                });
        return;
    }

    QDBusMessage notify = call(QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), icon_name);
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1))); // normal
    notify << QStringLiteral("Korvane") << id_ << icon_name
           << attention::notice_summary(int(failing_.size()))
           << attention::notice_body(failing_, markup_)
           // The default action is a click on the notification itself; its
           // label shows where the service draws one.
           << QStringList{QStringLiteral("default"),
                          QCoreApplication::translate("korvane::attention", "Show Korvane")}
           << hints << int(-1); // the service's own timeout
    waiting_ = true;
    auto *watcher = new QDBusPendingCallWatcher(
        QDBusConnection(bus_name_).asyncCall(notify, call_timeout_ms), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *done) {
                const QDBusPendingReply<uint> reply = *done;
                if (!reply.isError())
                    id_ = reply.value();
                done->deleteLater();
                answered();
            });
}

void DesktopNotifier::close()
{
    if (id_ == 0)
        return;
    QDBusMessage message = call(QStringLiteral("CloseNotification"));
    message << id_;
    id_ = 0;
    // Nothing waits for its answer: calls on one connection arrive in order.
    message.setAutoStartService(false);
    QDBusConnection(bus_name_).send(message);
}

void DesktopNotifier::answered()
{
    waiting_ = false;
    const Step step = next_;
    next_ = Step::none;
    run(step);
}

} // namespace korvane
