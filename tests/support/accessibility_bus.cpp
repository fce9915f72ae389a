/*
 * Gives a test an accessibility bus of its own and a client that reads programs over it.
 * AccessibilityBus runs at-spi-bus-launcher against a given session bus, polls that bus for the
 * accessibility address and writes the address on the X root window. AtspiReader connects to such
 * an address, registers for property changes, and then walks trees of nodes with blocking calls.
 * Changes come in through take_change, which fills the list that names_announced and changes_from
 * read. Both start methods return an empty string on success and an error text otherwise; the
 * reader's must run before its other calls, which look the connection up by name.
 */
#include "tests/support/accessibility_bus.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace korvane::testing {

namespace {

// Serves as both the service and the interface name when the reader calls RegisterEvent.
const QString registry_service = QStringLiteral("org.a11y.atspi.Registry");
const QString accessible_interface = QStringLiteral("org.a11y.atspi.Accessible");

// Where Debian and others put the launcher: not on the PATH.
const QStringList launcher_folders{QStringLiteral("/usr/libexec"),
                                   QStringLiteral("/usr/lib/at-spi2-core"),
                                   QStringLiteral("/usr/lib/at-spi2")};

// An error reply, a reply without arguments and an empty string all come out as empty text, so a
// caller that must tell them apart has to look at the reply itself.
QString reply_text(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().at(0).toString();
}

} // namespace

AccessibilityBus::~AccessibilityBus()
{
    // Closing this connection also ends its hold on the root window property.
    if (display_)
        xcb_disconnect(display_);
    // The launcher takes the bus and its registry with it.
    if (launcher_.state() != QProcess::NotRunning) {
        // Ask first, so the launcher can shut down in order; kill only if it is still running
        // after three seconds.
        launcher_.terminate();
        if (!launcher_.waitForFinished(3000)) {
            launcher_.kill();
            launcher_.waitForFinished(3000);
        }
    }
}

QString AccessibilityBus::launcher()
{
    // Given a folder list, findExecutable searches those folders in order and leaves the PATH out.
    // The result is empty when none of them holds the launcher.
    return QStandardPaths::findExecutable(QStringLiteral("at-spi-bus-launcher"), launcher_folders);
}

QString AccessibilityBus::start(const QString &session_address, const QString &runtime_dir)
{
    // The rest of the environment is inherited; only these two variables are replaced, which ties
    // the launcher to the given session bus and runtime folder.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session_address);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_dir);
    launcher_.setProcessEnvironment(env);
    // The launcher's error output goes straight to the test's own, where it shows up in the log.
    launcher_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    launcher_.start(launcher(), QStringList());
    if (!launcher_.waitForStarted(5000))
        return QStringLiteral("at-spi-bus-launcher did not start: ") + launcher_.errorString();

    const QString name = QStringLiteral("korvane-test-session-for-atspi");
    QString failure;
    {
        // The inner block lets this connection object go before the name is disconnected below.
        QDBusConnection session = QDBusConnection::connectToBus(session_address, name);
        // The launcher takes its name a moment after it has started.
        for (int attempt = 0; attempt < 100 && address_.isEmpty(); ++attempt) {
            const QDBusMessage reply = session.call(QDBusMessage::createMethodCall(
                QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
            address_ = reply_text(reply);
            if (address_.isEmpty()) {
                // Only the last error is kept, for the message below. With 100 attempts and 50 ms
                // between them, the waits alone add up to about five seconds.
                failure = reply.errorMessage();
                QTest::qWait(50);
            }
        }
    }
    QDBusConnection::disconnectFromBus(name);
    if (address_.isEmpty())
        return QStringLiteral("org.a11y.Bus gave no address: ") + failure;
    if (!publish_on_display())
        return QStringLiteral("cannot put the address on the display's root window");
    return {};
}

bool AccessibilityBus::publish_on_display()
{
    // Held open: the server forgets its root window's properties when its
    // last client goes.
    display_ = xcb_connect(nullptr, nullptr);
    // xcb_connect reports failure through this check, not through a null pointer, and even a
    // failed connection has to be passed to xcb_disconnect, which the destructor does.
    if (xcb_connection_has_error(display_))
        return false;
    const char name[] = "AT_SPI_BUS";
    // The 0 means the atom is created if no client has named it yet.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        display_, xcb_intern_atom(display_, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!atom)
        return false;
    const QByteArray address = address_.toUtf8();
    // This is the root of the display's first screen.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(display_)).data->root;
    xcb_change_property(display_, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_STRING, 8,
                        uint32_t(address.size()), address.constData());
    std::free(atom);
    // A round trip: the property is there before the program starts.
    std::free(xcb_get_input_focus_reply(display_, xcb_get_input_focus(display_), nullptr));
    return true;
}

AtspiReader::~AtspiReader()
{
    if (!connection_name_.isEmpty())
        QDBusConnection::disconnectFromBus(connection_name_);
}

QString AtspiReader::start(const QString &address)
{
    // Set before connecting, so the destructor drops the named connection even if a later step
    // here fails.
    connection_name_ = QStringLiteral("korvane-test-atspi-reader");
    QDBusConnection bus = QDBusConnection::connectToBus(address, connection_name_);
    if (!bus.isConnected())
        return QStringLiteral("cannot reach the accessibility bus: ") + bus.lastError().message();
    // Empty service and path match any sender and any object. Listening starts before the
    // registration below, so no change is lost between the two.
    if (!bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
                     QStringLiteral("PropertyChange"), this, SLOT(take_change(QDBusMessage))))
        return QStringLiteral("cannot listen to PropertyChange");
    // Applications send only the events some tool has registered for; they
    // ask the registry at start and whenever a registration comes.
    const QDBusMessage reply = bus.call(
        QDBusMessage::createMethodCall(registry_service, QStringLiteral("/org/a11y/atspi/registry"),
                                       registry_service, QStringLiteral("RegisterEvent"))
        << QStringLiteral("Object:PropertyChange") << QStringList() << QString());
    if (reply.type() != QDBusMessage::ReplyMessage)
        return QStringLiteral("the registry refused the registration: ") + reply.errorMessage();
    return {};
}

QDBusMessage AtspiReader::call(const Node &node, const QString &interface, const QString &method,
                               const QVariantList &arguments) const
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(node.service, node.path, interface, method);
    message.setArguments(arguments);
    // Blocks for up to five seconds. A timeout or a refusal comes back as an error message, which
    // callers detect by the reply type.
    return QDBusConnection(connection_name_).call(message, QDBus::Block, 5000);
}

// Takes the children of the registry's root as the applications and asks the bus itself which
// process owns each one's connection. Returns nothing if no application with that pid is listed at
// the moment, so a caller may have to ask again while the program starts.
std::optional<AtspiReader::Node> AtspiReader::application(qint64 pid) const
{
    QDBusConnection bus(connection_name_);
    for (const Node &app :
         children({registry_service, QStringLiteral("/org/a11y/atspi/accessible/root")})) {
        const QDBusMessage reply =
            bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                    QStringLiteral("/org/freedesktop/DBus"),
                                                    QStringLiteral("org.freedesktop.DBus"),
                                                    QStringLiteral("GetConnectionUnixProcessID"))
                     << app.service);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
            reply.arguments().at(0).toLongLong() == pid)
            return app;
    }
    return std::nullopt;
}

// A failed call gives an empty list, just as a node without children does.
QVector<AtspiReader::Node> AtspiReader::children(const Node &node) const
{
    const QDBusMessage reply = call(node, accessible_interface, QStringLiteral("GetChildren"));
    QVector<Node> found;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return found;
    // a(so): each child's connection and path.
    const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        // The structure has to be read in the order of its signature: first the service, then the
        // path.
        Node child;
        QDBusObjectPath path;
        list.beginStructure();
        list >> child.service >> path;
        list.endStructure();
        child.path = path.path();
        found.append(child);
    }
    list.endArray();
    return found;
}

// A failed read returns a visible text such as "<no Name: ...>" instead of an empty one, so a
// failed comparison in a test shows the reason.
QString AtspiReader::property(const Node &node, const QString &which) const
{
    const QDBusMessage reply = call(node, QStringLiteral("org.freedesktop.DBus.Properties"),
                                    QStringLiteral("Get"), {accessible_interface, which});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QStringLiteral("<no %1: %2>").arg(which, reply.errorMessage());
    // Get wraps its result in a D-Bus variant, which must be opened before the text can be read.
    return reply.arguments().at(0).value<QDBusVariant>().variant().toString();
}

QString AtspiReader::name(const Node &node) const
{
    return property(node, QStringLiteral("Name"));
}

QString AtspiReader::description(const Node &node) const
{
    return property(node, QStringLiteral("Description"));
}

QString AtspiReader::role_name(const Node &node) const
{
    return reply_text(call(node, accessible_interface, QStringLiteral("GetRoleName")));
}

// Searches depth first, testing each child before what lies below it, and returns the first match.
// The root itself is not tested. A null name accepts any name, while an empty but non-null one
// matches only nodes whose name is empty.
std::optional<AtspiReader::Node> AtspiReader::find(const Node &root, const QString &role,
                                                   const QString &name) const
{
    for (const Node &child : children(root)) {
        if (role_name(child) == role && (name.isNull() || this->name(child) == name))
            return child;
        if (std::optional<Node> below = find(child, role, name))
            return below;
    }
    return std::nullopt;
}

bool AtspiReader::press(const Node &node) const
{
    const QString action = QStringLiteral("org.a11y.atspi.Action");
    // Actions are looked up by name because their position can differ. If index 0 is "SetFocus"
    // and index 1 is "Press", the second round calls DoAction with 1. The search gives up after
    // index 7 or at the first error reply.
    for (int index = 0; index < 8; ++index) {
        const QDBusMessage reply = call(node, action, QStringLiteral("GetName"), {index});
        if (reply.type() != QDBusMessage::ReplyMessage)
            return false;
        if (reply_text(reply) == QLatin1String("Press")) {
            const QDBusMessage done = call(node, action, QStringLiteral("DoAction"), {index});
            // True needs both an answer and a yes from the program; a reply of false counts as not
            // pressed.
            return done.type() == QDBusMessage::ReplyMessage && !done.arguments().isEmpty() &&
                   done.arguments().at(0).toBool();
        }
    }
    return false;
}

// Names come in order of arrival, with repeats kept. Each is the name read when the signal was
// handled, not one carried by the signal: if a node goes to "A" and then "B" before the first
// signal is handled, the list can hold "B" twice.
QStringList AtspiReader::names_announced(const Node &node) const
{
    QStringList names;
    for (const Change &change : changes_) {
        if (change.node == node && change.property == QLatin1String("accessible-name"))
            names.append(change.name);
    }
    return names;
}

int AtspiReader::changes_from(const Node &node) const
{
    // Counts changes of any property, not just the name.
    return int(std::count_if(changes_.begin(), changes_.end(),
                             [&node](const Change &change) { return change.node == node; }));
}

// Runs when Qt delivers the signal, so a test has to let the event loop run before it looks at the
// recorded changes.
void AtspiReader::take_change(const QDBusMessage &message)
{
    Change change;
    // The sender's connection and object path form the same pair that children() builds, which
    // lets recorded changes be compared with nodes found in the tree.
    change.node = {message.service(), message.path()};
    if (!message.arguments().isEmpty())
        change.property = message.arguments().at(0).toString();
    // These reads block on the sending program, so it must be able to answer while the test waits
    // here. If it cannot, the error text from property() is recorded instead.
    change.name = name(change.node);
    change.description = description(change.node);
    changes_.append(change);
}

} // namespace korvane::testing
