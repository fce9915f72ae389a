#pragma once

#include <QColor>
#include <QDBusConnection>
#include <QDBusContext>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <QVector>

namespace korvane::testing {

// The watcher's own D-Bus side, on a thread of its own: Qt asks it, with
// a blocking call from the program's thread, whether there is a tray.
class WatcherRegistry : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
public:
    bool IsStatusNotifierHostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }
    QStringList RegisteredStatusNotifierItems() const;
    // How many times an item has registered, the same one again included.
    int registrations() const;

public slots:
    void RegisterStatusNotifierItem(const QString &service);
    void RegisterStatusNotifierHost(const QString &service);

signals:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();

private:
    mutable QMutex lock_;
    QStringList items_;
    int registrations_ = 0;
};

// A stand-in for a desktop panel's tray on a private session bus: the
// org.kde.StatusNotifierWatcher that tray icons register with (saying a host
// is there, as Qt asks before it offers a tray), and the host's look at a
// registered item, read through the item's properties and its
// com.canonical.dbusmenu menu as a panel reads them.
class StatusNotifierWatcher {
public:
    // One entry of the item's menu as the menu's GetLayout gives it.
    struct MenuEntry {
        int id = 0;
        QVariantMap properties;
        QVector<MenuEntry> children;
    };

    StatusNotifierWatcher() = default;
    ~StatusNotifierWatcher();
    StatusNotifierWatcher(const StatusNotifierWatcher &) = delete;
    StatusNotifierWatcher &operator=(const StatusNotifierWatcher &) = delete;

    // Connects to the bus at `address` and takes the watcher's name.
    bool start(const QString &address, const QString &connection_name);

    // --- the host's side, on the first registered item
    bool has_item() const;
    // The registrations of items so far, each counted (a program that put
    // its icon up twice registers twice).
    int registrations() const { return registry_.registrations(); }
    // The colour at the middle of the item's largest icon pixmap; invalid
    // when it has none.
    QColor icon_colour();
    QString tooltip_title();
    // The labels of the item's menu entries (separators left out), mnemonic
    // marks removed.
    QStringList menu_labels();
    // Clicks the menu entry with `label`, or the item itself; false when the
    // call did not get through.
    bool click_menu(const QString &label);
    bool activate();

private:
    QDBusConnection bus() const { return QDBusConnection(connection_name_); }
    // The item's service and object path, as registered.
    QString current_item() const;
    QString item_service() const;
    QString item_path() const;
    QVariant item_property(const QString &name);
    QString menu_path();
    MenuEntry menu_layout();

    QString connection_name_;
    QThread thread_;
    WatcherRegistry registry_;
};

} // namespace korvane::testing
