/*
 * Plays both ends of a desktop tray over D-Bus for tests. The registry object answers on its own
 * thread and records each item that registers, as a service name or as a connection name with a
 * path. The host methods pick the latest recorded item that is still on the bus, read its
 * properties with blocking calls and decode the icon, tooltip and menu from the reply. A mutex
 * guards the item list and the counter, which both threads use. start() has to run before the host
 * methods, since they look the connection up by the name it stores.
 */
#include "tests/support/status_notifier_watcher.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QImage>
#include <QVariantMap>
#include <QVector>

#include <functional>

namespace korvane::testing {

namespace {

const QString item_interface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menu_interface = QStringLiteral("com.canonical.dbusmenu");
// The item runs in the test's own thread: the host's calls keep the event
// loop going while they wait, so that it can answer.
constexpr int call_timeout_ms = 5000;

// (ia{sv}av), its children each a variant holding the same.
using MenuEntry = StatusNotifierWatcher::MenuEntry;

// Reads in the order of the signature: id, properties, then the children, each unwrapped from its
// variant and read by a further call. Children are appended, so `entry` should come in fresh.
void read_entry(const QDBusArgument &argument, MenuEntry &entry)
{
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        MenuEntry read;
        read_entry(child.variant().value<QDBusArgument>(), read);
        entry.children.append(read);
    }
    argument.endArray();
    argument.endStructure();
}

// Strips every mark, wherever it stands: "_Quit" and "&Quit" both give "Quit". An entry without a
// label gives an empty string.
QString plain_label(const MenuEntry &entry)
{
    QString label = entry.properties.value(QStringLiteral("label")).toString();
    return label.remove(QLatin1Char('_')).remove(QLatin1Char('&'));
}

// Goes depth first, an entry before its own children, in menu order. The entry passed in is not
// visited itself, so the nameless root of a layout never shows up as a label.
void for_each_entry(const MenuEntry &entry, const std::function<void(const MenuEntry &)> &visit)
{
    for (const MenuEntry &child : entry.children) {
        visit(child);
        for_each_entry(child, visit);
    }
}

// a(iiay): width, height, ARGB32 in network byte order.
QVector<QImage> read_pixmaps(const QDBusArgument &argument)
{
    QVector<QImage> images;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray bytes;
        argument.beginStructure();
        argument >> width >> height >> bytes;
        argument.endStructure();
        // A pixmap whose bytes do not match its size is skipped: 22 by 22 needs 1936 bytes. Its
        // structure has been closed by then, so the next read starts at the next pixmap.
        if (width <= 0 || height <= 0 || bytes.size() != width * height * 4)
            continue;
        QImage image(width, height, QImage::Format_ARGB32);
        const auto *p = reinterpret_cast<const uchar *>(bytes.constData());
        // Each pixel is taken byte by byte as alpha, red, green, blue, so the result does not
        // depend on the machine's own byte order.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x, p += 4)
                image.setPixel(x, y, qRgba(p[1], p[2], p[3], p[0]));
        images.append(image);
    }
    argument.endArray();
    return images;
}

} // namespace

QStringList WatcherRegistry::RegisteredStatusNotifierItems() const
{
    const QMutexLocker hold(&lock_);
    return items_;
}

int WatcherRegistry::registrations() const
{
    const QMutexLocker hold(&lock_);
    return registrations_;
}

// A bare path such as "/StatusNotifierItem" sent by connection ":1.7" is stored as
// ":1.7/StatusNotifierItem". An item that registers again raises the count but keeps its one place
// in the list.
void WatcherRegistry::RegisterStatusNotifierItem(const QString &service)
{
    // An item names its service, or only its path on the caller's connection.
    const QString item =
        service.startsWith(QLatin1Char('/')) ? message().service() + service : service;
    {
        const QMutexLocker hold(&lock_);
        ++registrations_;
        if (!items_.contains(item))
            items_.append(item);
    }
    // Sent after the lock is released: the mutex is not recursive, so a directly connected slot
    // that read the list would otherwise block for ever.
    emit StatusNotifierItemRegistered(item);
}

void WatcherRegistry::RegisterStatusNotifierHost(const QString &)
{
    emit StatusNotifierHostRegistered();
}

// The thread is stopped first, so no D-Bus call can be running in the registry when the members
// are destroyed.
StatusNotifierWatcher::~StatusNotifierWatcher()
{
    thread_.quit();
    thread_.wait();
    if (!connection_name_.isEmpty())
        QDBusConnection::disconnectFromBus(connection_name_);
}

bool StatusNotifierWatcher::start(const QString &address, const QString &connection_name)
{
    connection_name_ = connection_name;
    QDBusConnection connection = QDBusConnection::connectToBus(address, connection_name);
    const bool registered =
        connection.isConnected() &&
        connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), &registry_,
                                  QDBusConnection::ExportAllSlots |
                                      QDBusConnection::ExportAllSignals |
                                      QDBusConnection::ExportAllProperties);
    // Moved once registered: the bus hangs helpers of its own on the object.
    registry_.moveToThread(&thread_);
    thread_.start();
    // The name is taken last: whoever sees it on the bus finds the object in place and its thread
    // started.
    return registered &&
           connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

QString StatusNotifierWatcher::current_item() const
{
    // The latest item still on the bus: a window closed in an earlier case
    // took its item with it.
    const QStringList items = registry_.RegisteredStatusNotifierItems();
    for (auto item = items.crbegin(); item != items.crend(); ++item) {
        // The part before the first slash is the service: ":1.7/StatusNotifierItem" gives ":1.7",
        // and a name without a slash is returned whole.
        const QString service = item->section(QLatin1Char('/'), 0, 0);
        if (bus().interface()->isServiceRegistered(service))
            return *item;
    }
    return {};
}

bool StatusNotifierWatcher::has_item() const
{
    return !current_item().isEmpty();
}

QString StatusNotifierWatcher::item_service() const
{
    return current_item().section(QLatin1Char('/'), 0, 0);
}

// An item that registered by service name alone is looked for at the conventional path.
QString StatusNotifierWatcher::item_path() const
{
    const QString item = current_item();
    const int slash = item.indexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral("/StatusNotifierItem") : item.mid(slash);
}

// Gives an invalid QVariant when there is no item, on an error reply or after the timeout. The
// value arrives wrapped in a variant, which is taken off here; structured values are then still a
// QDBusArgument for the caller to read.
QVariant StatusNotifierWatcher::item_property(const QString &name)
{
    if (!has_item())
        return {};
    QDBusMessage get = QDBusMessage::createMethodCall(
        item_service(), item_path(), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << item_interface << name;
    const QDBusMessage reply = bus().call(get, QDBus::BlockWithGui, call_timeout_ms);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().at(0).value<QDBusVariant>().variant();
}

QColor StatusNotifierWatcher::icon_colour()
{
    const QVariant value = item_property(QStringLiteral("IconPixmap"));
    if (!value.canConvert<QDBusArgument>())
        return {};
    QImage best;
    // Compares widths only, and strictly, so the first of several equally wide pixmaps is kept.
    for (const QImage &image : read_pixmaps(value.value<QDBusArgument>()))
        if (image.width() > best.width())
            best = image;
    if (best.isNull())
        return {};
    return best.pixelColor(best.width() / 2, best.height() / 2);
}

QString StatusNotifierWatcher::tooltip_title()
{
    // (sa(iiay)ss): icon name, pixmaps, title, text.
    const QVariant value = item_property(QStringLiteral("ToolTip"));
    if (!value.canConvert<QDBusArgument>())
        return {};
    const QDBusArgument argument = value.value<QDBusArgument>();
    QString icon;
    QString title;
    argument.beginStructure();
    argument >> icon;
    // The pixmaps are not wanted, but reading them moves the argument on to the title.
    read_pixmaps(argument);
    argument >> title;
    return title;
}

// An entry without a "visible" property counts as visible. The children of a hidden entry are
// still visited and may be listed.
QStringList StatusNotifierWatcher::menu_labels()
{
    QStringList labels;
    for_each_entry(menu_layout(), [&labels](const MenuEntry &entry) {
        if (entry.properties.value(QStringLiteral("type")).toString() !=
                QLatin1String("separator") &&
            entry.properties.value(QStringLiteral("visible"), true).toBool())
            labels.append(plain_label(entry));
    });
    return labels;
}

QString StatusNotifierWatcher::menu_path()
{
    return item_property(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
}

// Without a menu path or a proper reply the root comes back empty, so callers simply find no
// entries.
MenuEntry StatusNotifierWatcher::menu_layout()
{
    MenuEntry root;
    const QString path = menu_path();
    if (path.isEmpty())
        return root;
    QDBusMessage layout = QDBusMessage::createMethodCall(item_service(), path, menu_interface,
                                                         QStringLiteral("GetLayout"));
    // Asks from the root entry (0), to any depth (-1), for all properties (an empty list). The
    // reply holds a revision number first and the layout second.
    layout << 0 << -1 << QStringList();
    const QDBusMessage reply = bus().call(layout, QDBus::BlockWithGui, call_timeout_ms);
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() >= 2)
        read_entry(reply.arguments().at(1).value<QDBusArgument>(), root);
    return root;
}

// Fetches the layout afresh, so the id is current. The label is compared without mnemonic marks,
// and the first match in menu order wins.
bool StatusNotifierWatcher::click_menu(const QString &label)
{
    int id = -1;
    for_each_entry(menu_layout(), [&](const MenuEntry &entry) {
        if (id < 0 && plain_label(entry) == label)
            id = entry.id;
    });
    if (id < 0)
        return false;
    QDBusMessage event = QDBusMessage::createMethodCall(item_service(), menu_path(), menu_interface,
                                                        QStringLiteral("Event"));
    // The types must match the menu's signature: id, event name, data as a variant, and an
    // unsigned timestamp, hence QDBusVariant and 0u.
    event << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
    return bus().call(event, QDBus::BlockWithGui, call_timeout_ms).type() ==
           QDBusMessage::ReplyMessage;
}

bool StatusNotifierWatcher::activate()
{
    if (!has_item())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(item_service(), item_path(), item_interface,
                                                       QStringLiteral("Activate"));
    call << 0 << 0;
    return bus().call(call, QDBus::BlockWithGui, call_timeout_ms).type() ==
           QDBusMessage::ReplyMessage;
}

} // namespace korvane::testing
