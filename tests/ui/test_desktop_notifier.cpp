/*
 * Checks how a list of unavailable sites turns into a single desktop notification. The
 * table-driven cases at the top call the plain functions of korvane::attention: which step follows
 * from two successive lists, what text is shown, and whether a bus address is worth trying. The
 * later cases give a DesktopNotifier lists through update() and read what arrived at a
 * NotificationService, which records calls on a private D-Bus daemon. That daemon is shared by the
 * whole run, while services and notifiers belong to one test each.
 */
#include "tests/support/notification_service.h"
#include "tests/support/test_main.h"
#include "ui/desktop_attention.h"
#include "ui/desktop_notifier.h"

#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QtTest>

#include <memory>

using korvane::DesktopNotifier;
using korvane::attention::Notice;
using korvane::testing::NotificationCall;
using korvane::testing::NotificationService;
using korvane::testing::PrivateBus;

// QTest::addColumn and QFETCH carry the values of a row in a QVariant, which needs Notice to be a
// known meta type.
Q_DECLARE_METATYPE(Notice)

namespace {

// Used here only as text to list and compare. They hold none of the characters that markup
// escapes, so a body made of them reads the same with and without body-markup.
const QString a = QStringLiteral("http://127.0.0.1:9/a");
const QString b = QStringLiteral("http://127.0.0.1:9/b");
const QString c = QStringLiteral("http://127.0.0.1:9/c");

// Long enough for a call to reach the stand-in and its answer to come back.
constexpr int settle_ms = 200;

} // namespace

class TestDesktopNotifier : public QObject {
    Q_OBJECT

private slots:
    void next_notice_data();
    void next_notice();
    void notice_texts();
    void bus_address_data();
    void bus_address();

    // Qt Test calls initTestCase() once before the first case and cleanup() after every case or
    // row, wherever they stand in this list.
    void initTestCase();
    void cleanup();
    void posts_replaces_and_closes();
    void body_is_escaped_only_for_markup_data();
    void body_is_escaped_only_for_markup();
    void no_service_posts_nothing_until_one_appears();
    void no_bus_does_nothing();
    void silent_service_never_holds_up_the_caller();

private:
    // The notifier's own connection to the private bus, as the session bus
    // is for the program.
    QDBusConnection client(const QString &name);
    // The default offers body-markup, so a test that needs a plain body has to pass its own
    // capabilities.
    std::unique_ptr<NotificationService> start_service(
        const QStringList &capabilities = {QStringLiteral("body"), QStringLiteral("body-markup")});

    // Started once in initTestCase(); its address is valid for the tests only after that.
    PrivateBus bus_;
    // Names of the connections opened by the current test, which cleanup() closes. Qt keeps
    // connections by name, so one left open would be handed out again to the next test asking for
    // "notifier".
    QStringList connections_;
};

// The rule behind the rows: an empty new list closes, a site that was not in the list before
// posts, and the rest keeps. Order does not count: {a, b} to {b, a} keeps, while {a, b} to {b, a,
// c} posts because of c.
void TestDesktopNotifier::next_notice_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("now");
    QTest::addColumn<Notice>("expected");

    QTest::newRow("failures appear") << QStringList() << QStringList{a} << Notice::post;
    QTest::newRow("the same again") << QStringList{a} << QStringList{a} << Notice::keep;
    QTest::newRow("the same, another order")
        << QStringList{a, b} << QStringList{b, a} << Notice::keep;
    QTest::newRow("a site joins") << QStringList{a} << QStringList{a, b} << Notice::post;
    QTest::newRow("another order, and a site joins")
        << QStringList{a, b} << QStringList{b, a, c} << Notice::post;
    QTest::newRow("fewer") << QStringList{a, b} << QStringList{b} << Notice::keep;
    // The number of sites stays at one, so comparing sizes would miss this change.
    QTest::newRow("one for another") << QStringList{a} << QStringList{b} << Notice::post;
    QTest::newRow("all well") << QStringList{a} << QStringList() << Notice::close;
    // Close is the answer even when nothing was failing before, so the caller has to cope with a
    // close that has no notification to act on.
    QTest::newRow("still all well") << QStringList() << QStringList() << Notice::close;
}

void TestDesktopNotifier::next_notice()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, now);
    QFETCH(Notice, expected);
    QCOMPARE(korvane::attention::next_notice(before, now), expected);
}

void TestDesktopNotifier::notice_texts()
{
    using korvane::attention::notice_body;
    QCOMPARE(korvane::attention::notice_summary(1), QStringLiteral("1 site(s) unavailable"));
    QCOMPARE(korvane::attention::notice_summary(12), QStringLiteral("12 site(s) unavailable"));

    QCOMPARE(notice_body({a, b}, false), a + QLatin1Char('\n') + b);
    // Seven sites are two more than the body lists: five addresses, then one line counting the
    // other 7 - 5 = 2. The 5 and the 2 are written out below, so a new value of listed_sites
    // changes them too.
    QStringList seven;
    for (int i = 1; i <= 7; ++i)
        seven.append(QStringLiteral("http://127.0.0.1:9/%1").arg(i));
    const QStringList lines = notice_body(seven, false).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), korvane::attention::listed_sites + 1);
    QCOMPARE(lines.mid(0, 5), seven.mid(0, 5));
    QCOMPARE(lines.last(), QStringLiteral("and 2 more"));

    // Holds each of &, < and >, so the two calls show that the second argument alone decides
    // between the raw and the escaped text.
    const QString marked = QStringLiteral("http://x/?a=1&b=<b>2</b>");
    QCOMPARE(notice_body({marked}, false), marked);
    QCOMPARE(notice_body({marked}, true),
             QStringLiteral("http://x/?a=1&amp;b=&lt;b&gt;2&lt;/b&gt;"));
}

// Only a single unix:path with nothing after it and no such path is ruled out. An empty address,
// another kind of socket, a further key such as guid, or a second address all count as possible,
// even where the path named is not there.
void TestDesktopNotifier::bus_address_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("may_work");

    const QString there = QDir::homePath(); // any path that exists
    QTest::newRow("none named") << QString() << true;
    QTest::newRow("path not there") << QStringLiteral("unix:path=/nonexistent/bus") << false;
    // A home directory is not a socket, so this row passes because the path exists, not because a
    // bus answers there.
    QTest::newRow("path there") << QStringLiteral("unix:path=") + there << true;
    QTest::newRow("abstract socket") << QStringLiteral("unix:abstract=/tmp/dbus-x") << true;
    QTest::newRow("with a guid") << QStringLiteral("unix:path=/nonexistent/bus,guid=1") << true;
    QTest::newRow("two addresses")
        << QStringLiteral("unix:path=/nonexistent;tcp:host=127.0.0.1") << true;
}

void TestDesktopNotifier::bus_address()
{
    QFETCH(QString, address);
    QFETCH(bool, may_work);
    QCOMPARE(korvane::attention::bus_address_may_work(address), may_work);
}

void TestDesktopNotifier::initTestCase()
{
    // A skip or a failure in initTestCase() keeps Qt Test from running the other cases, those
    // without a bus included.
    if (!PrivateBus::installed())
        QSKIP("dbus-daemon is not installed");
    const QString failure = bus_.start();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

// The notifier and the service are locals of the test function, so they are gone before their
// connections are closed here.
void TestDesktopNotifier::cleanup()
{
    for (const QString &name : qAsConst(connections_))
        QDBusConnection::disconnectFromBus(name);
    connections_.clear();
}

QDBusConnection TestDesktopNotifier::client(const QString &name)
{
    // Noted before connecting, so that cleanup() also drops the name when the connection fails.
    connections_.append(name);
    QDBusConnection connection = QDBusConnection::connectToBus(bus_.address(), name);
    // QVERIFY2 leaves its function with a bare return, which a function returning a value does not
    // allow; the lambda gives it one returning void. A failure is recorded, but client() still
    // goes on to return the connection.
    [&] { QVERIFY2(connection.isConnected(), "cannot reach the private bus"); }();
    return connection;
}

std::unique_ptr<NotificationService>
TestDesktopNotifier::start_service(const QStringList &capabilities)
{
    auto service = std::make_unique<NotificationService>(capabilities);
    // The object's own address makes a connection name that no other living service shares.
    const QString name = QStringLiteral("service-%1").arg(quintptr(service.get()));
    [&] { QVERIFY2(service->start(bus_.address(), name), "the stand-in took no name"); }();
    return service;
}

// One notification for a run of failures: posted when they appear, replaced
// when a site joins, left alone for the same or fewer, closed when all is
// well, and afresh after that.
void TestDesktopNotifier::posts_replaces_and_closes()
{
    const auto service = start_service();
    DesktopNotifier notifier(client(QStringLiteral("notifier")));
    // A reference, not a copy: the sizes checked below include calls recorded after this line.
    QVector<NotificationCall> &calls = service->calls;

    notifier.update({a});
    QTRY_COMPARE(calls.size(), 1);
    QCOMPARE(calls[0].method, QStringLiteral("Notify"));
    QCOMPARE(calls[0].app_name, QStringLiteral("Korvane"));
    // In the Notify call an id of 0 asks for a new notification; another value names the one to
    // replace.
    QCOMPARE(calls[0].id, 0u);
    QCOMPARE(calls[0].app_icon, QStringLiteral("org.korvane.Korvane"));
    QCOMPARE(calls[0].summary, QStringLiteral("1 site(s) unavailable"));
    QCOMPARE(calls[0].body, a);
    QCOMPARE(calls[0].hints.value(QStringLiteral("desktop-entry")).toString(),
             QStringLiteral("org.korvane.Korvane"));
    // The service chooses the id and sends it in its answer, which comes after the call is
    // recorded, so it has to be waited for.
    QTRY_VERIFY(notifier.notification_id() != 0);
    const uint id = notifier.notification_id();

    notifier.update({a});
    // That no call comes cannot be waited for as an event, so the test gives one time to arrive
    // and then counts.
    QTest::qWait(settle_ms);
    QCOMPARE(calls.size(), 1);

    notifier.update({a, b});
    QTRY_COMPARE(calls.size(), 2);
    QCOMPARE(calls[1].method, QStringLiteral("Notify"));
    QCOMPARE(calls[1].id, id); // replaces, does not stack
    QCOMPARE(calls[1].summary, QStringLiteral("2 site(s) unavailable"));
    QCOMPARE(calls[1].body, a + QLatin1Char('\n') + b);

    notifier.update({b});
    QTest::qWait(settle_ms);
    QCOMPARE(calls.size(), 2);
    // Back from the result before: a site joins again.
    notifier.update({b, a});
    // The list is compared with the last update, {b}, and not with the last one posted, {a, b};
    // against that one {b, a} would be the same again and no third call would come.
    QTRY_COMPARE(calls.size(), 3);
    QCOMPARE(calls[2].id, id);
    QCOMPARE(calls[2].body, b + QLatin1Char('\n') + a);

    notifier.update({});
    QTRY_COMPARE(calls.size(), 4);
    QCOMPARE(calls[3].method, QStringLiteral("CloseNotification"));
    QCOMPARE(calls[3].id, id);
    QCOMPARE(notifier.notification_id(), 0u);

    notifier.update({});
    // next_notice() answers close here as well, but with the id back at 0 no second
    // CloseNotification may go out.
    QTest::qWait(settle_ms);
    QCOMPARE(calls.size(), 4);

    notifier.update({c});
    QTRY_COMPARE(calls.size(), 5);
    QCOMPARE(calls[4].method, QStringLiteral("Notify"));
    // The closed notification's id is not used again: the new failure opens one of its own.
    QCOMPARE(calls[4].id, 0u);
    QCOMPARE(calls[4].summary, QStringLiteral("1 site(s) unavailable"));
}

void TestDesktopNotifier::body_is_escaped_only_for_markup_data()
{
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QString>("body");

    QTest::newRow("markup") << QStringList{QStringLiteral("body"), QStringLiteral("body-markup")}
                            << QStringLiteral("http://x/?a=1&amp;b=&lt;b&gt;2&lt;/b&gt;");
    QTest::newRow("plain") << QStringList{QStringLiteral("body")}
                           << QStringLiteral("http://x/?a=1&b=<b>2</b>");
}

void TestDesktopNotifier::body_is_escaped_only_for_markup()
{
    QFETCH(QStringList, capabilities);
    QFETCH(QString, body);

    const auto service = start_service(capabilities);
    DesktopNotifier notifier(client(QStringLiteral("notifier")));
    notifier.update({QStringLiteral("http://x/?a=1&b=<b>2</b>")});
    // The body depends on the service's capabilities, yet asking for them is not among the
    // recorded calls: the Notify is the first entry.
    QTRY_COMPARE(service->calls.size(), 1);
    QCOMPARE(service->calls[0].body, body);
}

// A bus without the service: nothing is posted and nothing waits; once a
// service is there the next failure reaches it.
void TestDesktopNotifier::no_service_posts_nothing_until_one_appears()
{
    DesktopNotifier notifier(client(QStringLiteral("notifier")));
    notifier.update({a});
    QTest::qWait(settle_ms);
    QCOMPARE(notifier.notification_id(), 0u);
    // An empty list in between makes the next {a} a new failure by the rule of next_notice();
    // directly after {a} it would count as the same again.
    notifier.update({});

    // The service takes its name after the notifier was built, so that same notifier has to find
    // it without being made anew.
    const auto service = start_service();
    notifier.update({a});
    QTRY_COMPARE(service->calls.size(), 1);
    QCOMPARE(service->calls[0].method, QStringLiteral("Notify"));
    QTRY_VERIFY(notifier.notification_id() != 0);
}

void TestDesktopNotifier::no_bus_does_nothing()
{
    // Runs on the private bus only to show, by its empty list of calls, that nothing was posted
    // there.
    const auto service = start_service();
    connections_.append(QStringLiteral("nowhere"));
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/korvane-bus"), QStringLiteral("nowhere"));
    QVERIFY(!nowhere.isConnected());

    DesktopNotifier notifier(nowhere);
    QElapsedTimer clock;
    clock.start();
    notifier.update({a});
    notifier.update({});
    notifier.update({a, b});
    QVERIFY(clock.elapsed() < 1000);
    QTest::qWait(settle_ms);
    QCOMPARE(notifier.notification_id(), 0u);
    QVERIFY(service->calls.isEmpty());
}

// A service that never answers: each update returns at once, and only one
// call is ever waiting on it.
void TestDesktopNotifier::silent_service_never_holds_up_the_caller()
{
    const auto service = start_service();
    DesktopNotifier notifier(client(QStringLiteral("notifier")));
    // Capabilities first, so that the Notify itself is what goes unanswered.
    notifier.update({a});
    QTRY_COMPARE(service->calls.size(), 1);
    service->silent = true;

    QElapsedTimer clock;
    clock.start();
    notifier.update({a, b});
    notifier.update({a, b, c});
    notifier.update({});
    notifier.update({c, b});
    QVERIFY2(clock.elapsed() < 1000, "an update waited for the service");
    // Each of the four updates differs from the one before in a way that asks for a call, which
    // could make five in all. Two are expected: the first Notify and one more, which stays
    // unanswered and holds back the rest.
    QTRY_COMPARE(service->calls.size(), 2);
    QTest::qWait(settle_ms);
    QCOMPARE(service->calls.size(), 2);
}

// The include below brings in moc's output for a Q_OBJECT class defined in a .cpp file, so it has
// to stay after the class.
KORVANE_TEST_MAIN(TestDesktopNotifier)
#include "test_desktop_notifier.moc"
