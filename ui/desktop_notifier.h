#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QDBusConnection;

namespace korvane {

// One desktop notification about the failing sites, through the
// freedesktop notification service on the session bus: posted when failures
// appear or grow, replaced rather than stacked, closed when all is well and
// when the program ends. Clicking it asks for the window (`activated`).
// Every call but the last close is asynchronous; without a bus or a service
// nothing happens. Where Qt has no D-Bus module (Windows) there is no such
// service: each notice is handed on (`post_elsewhere`) for the tray to show.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    // On the session bus.
    explicit DesktopNotifier(QObject *parent = nullptr);
    DesktopNotifier(const QDBusConnection &bus, QObject *parent = nullptr);
    // Withdraws the notification on show.
    ~DesktopNotifier() override;

    // With the failing enabled sites of each result.
    void update(const QStringList &failing);

    // The notification on show as the service numbered it; 0 for none.
    uint notification_id() const { return id_; }

signals:
    // The user clicked the notification: the window is wanted in front.
    // `token` is the desktop's activation token for it, or empty.
    void activated(const QString &token);
    // A notice there is no notification service for.
    void post_elsewhere(const QString &summary, const QString &body);

private slots:
    // The service's signals, by name: D-Bus signals connect no other way.
    void on_action_invoked(uint id, const QString &key);
    void on_activation_token(uint id, const QString &token);

private:
    void listen_for_clicks();
    enum class Step { none, post, close };

    void request(Step step);
    void run(Step step);
    void post();
    void close();
    void answered();

    // The connection by its name: cheap to look up, and a header without
    // the bus's types.
    QString bus_name_;
    QStringList failing_;
    uint id_ = 0;
    // A call whose answer the next one needs is under way; what was asked
    // meanwhile waits, the latest wish only.
    bool waiting_ = false;
    Step next_ = Step::none;
    bool capabilities_known_ = false;
    bool markup_ = false;
    // The activation token the service sent for the click under way.
    QString token_;
};

} // namespace korvane
