#pragma once

#include "tests/support/child_process.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

namespace korvane::testing {

// A private session bus: a dbus-daemon of the test's own.
class PrivateBus {
public:
    PrivateBus() = default;
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    static bool installed();
    // Empty on success, otherwise what went wrong.
    QString start();
    QString address() const { return address_; }

private:
    ChildProcess daemon_;
    QString address_;
};

// One call the stand-in service was given.
struct NotificationCall {
    QString method; // "Notify" or "CloseNotification"
    QString app_name;
    uint id = 0; // replaces_id of Notify, the id of CloseNotification
    QString app_icon;
    QString summary;
    QString body;
    QVariantMap hints;
    QStringList actions; // key, label, key, label...
};

// A stand-in for the desktop's notification service that records what it is
// asked, answers Notify with ids of its own and, when told to, does not
// answer at all.
class NotificationService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit NotificationService(QStringList capabilities = {QStringLiteral("body"),
                                                             QStringLiteral("body-markup")});
    ~NotificationService() override;

    // Connects to the bus at `address` and takes the service's name.
    bool start(const QString &address, const QString &connection_name);

    QVector<NotificationCall> calls;
    bool silent = false; // leave every call unanswered

    // What the desktop does when the user clicks the notification `id` (or
    // one of its buttons): an activation token first, where there is one,
    // then the action's key.
    void invoke(uint id, const QString &key, const QString &token = QString());
    // The id the last Notify was answered with.
    uint last_id() const { return last_id_; }

public slots:
    QStringList GetCapabilities();
    uint Notify(const QString &app_name, uint replaces_id, const QString &app_icon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int expire_timeout);
    void CloseNotification(uint id);
    QString GetServerInformation(QString &vendor, QString &version, QString &spec_version);

private:
    QStringList capabilities_;
    QString connection_name_;
    uint last_id_ = 0;
    QVector<QDBusMessage> held_;
};

} // namespace korvane::testing
