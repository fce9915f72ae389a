#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QDBusConnection;

namespace korvane {

// One desktop notification about the failing sites, through the
// freedesktop notification service on the session bus: posted when failures
// appear or grow, replaced rather than stacked, closed when all is well.
// Every call is asynchronous; without a bus or a service nothing happens,
// and where Qt has no D-Bus module nothing is ever posted.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    // On the session bus.
    explicit DesktopNotifier(QObject *parent = nullptr);
    DesktopNotifier(const QDBusConnection &bus, QObject *parent = nullptr);

    // With the failing enabled sites of each result.
    void update(const QStringList &failing);

    // The notification on show as the service numbered it; 0 for none.
    uint notification_id() const { return id_; }

private:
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
};

} // namespace korvane
