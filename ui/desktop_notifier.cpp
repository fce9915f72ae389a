#include "ui/desktop_notifier.h"

#include "ui/desktop_attention.h"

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
}

DesktopNotifier::DesktopNotifier(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , bus_name_(bus.name())
{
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
           << attention::notice_body(failing_, markup_) << QStringList() << hints
           << int(-1); // the service's own timeout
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
