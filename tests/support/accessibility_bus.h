#pragma once

#include "tests/support/child_process.h"

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVector>

#include <optional>

struct xcb_connection_t;

namespace korvane::testing {

// The accessibility bus of a private session bus, as a desktop starts it for
// its assistive tools: at-spi-bus-launcher owns org.a11y.Bus on the session
// bus and starts the bus, on which the registry (at-spi2-registryd) is
// started when first asked for.
class AccessibilityBus {
public:
    AccessibilityBus() = default;
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus &) = delete;
    AccessibilityBus &operator=(const AccessibilityBus &) = delete;

    // The launcher's path, or empty where at-spi2-core is not installed.
    static QString launcher();
    // Starts the launcher on the session bus at `session_address`, its
    // sockets in `runtime_dir`, asks it for the bus as an assistive tool does
    // (org.a11y.Bus GetAddress) and, as an X session does, puts the address
    // on the root window of $DISPLAY. Empty on success, otherwise what went
    // wrong.
    QString start(const QString &session_address, const QString &runtime_dir);
    QString address() const { return address_; }

private:
    // As the launcher of an X desktop session does (Debian's does not): Qt
    // reads the address there at once. Asked through org.a11y.Bus alone,
    // Qt 5 registers before it is connected and never joins the bus.
    bool publish_on_display();

    ChildProcess launcher_;
    QString address_;
    xcb_connection_t *display_ = nullptr;
};

// What an assistive tool sees on the accessibility bus: the applications'
// trees, read through org.a11y.atspi.Accessible, and the property changes
// they send, for which it registers with the registry as a screen reader
// does. Calls block; the events arrive through the event loop.
class AtspiReader : public QObject {
    Q_OBJECT
public:
    // One accessible object: the application's connection and the path.
    struct Node {
        QString service;
        QString path;
        bool operator==(const Node &other) const
        {
            return service == other.service && path == other.path;
        }
    };
    // One PropertyChange, with the name and description of its object read
    // when it arrived, as a screen reader reads what it says.
    struct Change {
        Node node;
        QString property; // "accessible-name", "accessible-description", ...
        QString name;
        QString description;
    };

    AtspiReader() = default;
    ~AtspiReader() override;
    AtspiReader(const AtspiReader &) = delete;
    AtspiReader &operator=(const AtspiReader &) = delete;

    // Connects to the bus at `address` and listens to every property change.
    // Empty on success, otherwise what went wrong.
    QString start(const QString &address);

    // The root of the application that process `pid` registered, if it has.
    std::optional<Node> application(qint64 pid) const;
    QVector<Node> children(const Node &node) const;
    QString name(const Node &node) const;
    QString description(const Node &node) const;
    QString role_name(const Node &node) const;
    // The first object below `root`, depth first, with that role (and that
    // name, unless `name` is null).
    std::optional<Node> find(const Node &root, const QString &role,
                             const QString &name = QString()) const;
    // Does the object's action named "Press", as a user of the tool would.
    bool press(const Node &node) const;

    const QVector<Change> &changes() const { return changes_; }
    void forget_changes() { changes_.clear(); }
    // The names the object was given by its accessible-name changes, in order.
    QStringList names_announced(const Node &node) const;
    // How many property changes of any kind came from the object.
    int changes_from(const Node &node) const;

private slots:
    void take_change(const QDBusMessage &message);

private:
    QString property(const Node &node, const QString &which) const;
    QDBusMessage call(const Node &node, const QString &interface, const QString &method,
                      const QVariantList &arguments = {}) const;

    QString connection_name_;
    QVector<Change> changes_;
};

} // namespace korvane::testing
