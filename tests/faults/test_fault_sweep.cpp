// Per-request state that must not leak from one request of a sweep to the
// next: the retries libcurl allows on a kept-alive connection that died,
// and the timeout. Also how a typed address is put on the wire.

#include "monitor/site_check.h"
#include "tests/faults/fault_support.h"
#include "tests/support/socket_compat.h"
#include "tests/support/test_http_server.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>

using korvane::check_sites;
using korvane::CheckResult;
using korvane::testing::Reply;
using korvane::testing::Served;
using korvane::testing::TestHttpServer;

namespace sock = korvane::testing::sock;

namespace {

QStringList numbered(const TestHttpServer &server, const QString &prefix, int count)
{
    QStringList urls;
    for (int i = 0; i < count; ++i)
        urls.append(server.url(prefix + QString::number(i)));
    return urls;
}

// The targets the server read, with the hex digits of each percent-encoded
// byte in upper case (both cases mean the same byte).
QStringList targets(const QList<Served> &served, bool answered_only)
{
    QStringList list;
    for (const Served &request : served) {
        if (answered_only && !request.answered)
            continue;
        QByteArray target = request.target;
        for (int at = 0; (at = target.indexOf('%', at)) >= 0; ++at)
            target.replace(at + 1, 2, target.mid(at + 1, 2).toUpper());
        list.append(QString::fromLatin1(target));
    }
    return list;
}

// The first request on a connection is answered and the connection kept;
// a later one is read and the connection closed without a word, as happens
// when a server closes an idle connection just as the next request comes.
Reply answer_once_per_connection(const QByteArray &target, const Served &request)
{
    Reply reply;
    if (request.on_connection > 1) {
        reply.kind = Reply::Kind::drop;
        return reply;
    }
    if (target.startsWith("/chain/")) {
        const int left = target.mid(7).toInt();
        reply.delay_ms = 50; // a slow chain
        if (left > 0) {
            reply.status = "302 Found";
            reply.headers = "Location: /chain/" + QByteArray::number(left - 1) + "\r\n";
        }
    }
    return reply;
}

// A loopback port whose listener never accepts and whose backlog is full,
// so a new connection attempt gets no answer at all.
class UnansweredPort {
public:
    UnansweredPort()
    {
        listener_ = sock::bind_loopback(AF_INET, port_, 0);
        for (int &fd : fillers_)
            fd = sock::start_connect_loopback(port_);
        QTest::qWait(100);
    }
    ~UnansweredPort()
    {
        for (const int fd : fillers_)
            sock::close(fd);
        sock::close(listener_);
    }
    UnansweredPort(const UnansweredPort &) = delete;
    UnansweredPort &operator=(const UnansweredPort &) = delete;
    quint16 port() const { return port_; }

private:
    quint16 port_ = 0;
    int listener_ = -1;
    int fillers_[3] = {-1, -1, -1};
};

} // namespace

class TestFaultSweep : public QObject {
    Q_OBJECT

private slots:
    void dead_kept_alive_connections_are_retried_for_every_url_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("14 URLs") << 14;
        QTest::newRow("100 URLs") << 100;
    }
    void dead_kept_alive_connections_are_retried_for_every_url()
    {
        QFETCH(int, count);
        TestHttpServer server(answer_once_per_connection);
        const QStringList urls = numbered(server, QStringLiteral("/page/"), count);
        QElapsedTimer clock;
        clock.start();
        const CheckResult result = check_sites(urls, 5);
        korvane::faults::report(
            QStringLiteral("Kept-alive"),
            QStringLiteral("%1 URLs, each reused connection dies as the request comes").arg(count),
            QStringLiteral("%1 of %2 available").arg(result.available.size()).arg(count),
            QStringLiteral("-"), korvane::faults::millis(clock.elapsed()), QStringLiteral("-"));
        QCOMPARE(result.unavailable, QStringList());
        QCOMPARE(result.available, urls);
        QStringList expected;
        for (const QString &url : urls)
            expected.append(url.mid(url.indexOf(QLatin1String("/page/"))));
        QCOMPARE(targets(server.served(), true), expected);
    }

    void slow_redirect_chain_over_dying_connections_is_followed()
    {
        TestHttpServer server(answer_once_per_connection);
        const int hops = 20;
        const QString url = server.url(QStringLiteral("/chain/%1").arg(hops));
        QElapsedTimer clock;
        clock.start();
        const CheckResult result = check_sites({url}, 5);
        korvane::faults::report(
            QStringLiteral("Kept-alive"),
            QStringLiteral("redirect chain of %1 hops, 50 ms each, over dying connections")
                .arg(hops),
            result.available.isEmpty() ? QStringLiteral("unavailable")
                                       : QStringLiteral("available"),
            QStringLiteral("-"), korvane::faults::millis(clock.elapsed()), QStringLiteral("-"));
        QCOMPARE(result.available, QStringList{url});
        QStringList expected;
        for (int i = hops; i >= 0; --i)
            expected.append(QStringLiteral("/chain/%1").arg(i));
        QCOMPARE(targets(server.served(), true), expected);
    }

    // Timeout 1 s. A site is checked alone, after a site that keeps the
    // connection open, or after one that closes it (a new connection).
    void timeout_bounds_every_request_of_a_sweep_data()
    {
        QTest::addColumn<int>("delay_ms");
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("available");
        for (const char *before : {"nothing", "kept-alive", "closed"}) {
            const QString context = QString::fromLatin1(before);
            QTest::addRow("0.8 s after %s", before) << 800 << context << true;
            for (const int delay : {1200, 1500, 1900})
                QTest::addRow("%.1f s after %s", delay / 1000.0, before)
                    << delay << context << false;
        }
    }
    void timeout_bounds_every_request_of_a_sweep()
    {
        QFETCH(int, delay_ms);
        QFETCH(QString, before);
        QFETCH(bool, available);
        TestHttpServer server([delay_ms](const QByteArray &target, const Served &) {
            Reply reply;
            if (target == "/slow")
                reply.delay_ms = delay_ms;
            else
                reply.close = target == "/closing";
            return reply;
        });
        QStringList urls;
        if (before == QLatin1String("kept-alive"))
            urls.append(server.url(QStringLiteral("/quick")));
        else if (before == QLatin1String("closed"))
            urls.append(server.url(QStringLiteral("/closing")));
        const QString slow = server.url(QStringLiteral("/slow"));
        urls.append(slow);

        qint64 slow_started = 0;
        QElapsedTimer clock;
        clock.start();
        const CheckResult result = check_sites(urls, 1);
        const qint64 took = clock.elapsed();
        for (const Served &request : server.served()) {
            if (request.target == "/slow")
                slow_started = request.read_at_ms;
        }
        const qint64 slow_took = server.served().isEmpty()
                                     ? took
                                     : took - (slow_started - server.served().first().read_at_ms);
        korvane::faults::report(
            QStringLiteral("Timeout 1 s"),
            QStringLiteral("answers after %1 s, after %2")
                .arg(delay_ms / 1000.0, 0, 'f', 1)
                .arg(before),
            available ? QStringLiteral("available") : QStringLiteral("unavailable"),
            QStringLiteral("-"), korvane::faults::millis(slow_took), QStringLiteral("-"));
        QCOMPARE(result.available.contains(slow), available);
        QCOMPARE(result.unavailable.contains(slow), !available);
        QCOMPARE(result.available.size() + result.unavailable.size(), urls.size());
        // The request before the slow one is answered at once; the sweep may
        // not wait much beyond the timeout (a generous margin for loaded hosts).
        if (!available)
            QVERIFY2(took < 1500 * korvane::faults::slowdown(), qPrintable(QString::number(took)));
        QCOMPARE(server.connections(), before == QLatin1String("closed") ? 2 : 1);
    }

    // A connection attempt that gets no answer is given up after the
    // timeout, also after a request that went well.
    void connect_is_bounded_by_the_timeout()
    {
        TestHttpServer server([](const QByteArray &, const Served &) { return Reply{}; });
        const UnansweredPort silent;
        const QString unanswered = QStringLiteral("http://127.0.0.1:%1/").arg(silent.port());
        const QStringList urls{server.url(QStringLiteral("/first")), unanswered};
        QElapsedTimer clock;
        clock.start();
        const CheckResult result = check_sites(urls, 1);
        const qint64 took = clock.elapsed();
        QCOMPARE(result.available, QStringList{urls.first()});
        QCOMPARE(result.unavailable, QStringList{unanswered});
        QVERIFY2(took >= 900 && took < 1500 * korvane::faults::slowdown(),
                 qPrintable(QString::number(took)));
        korvane::faults::report(QStringLiteral("Timeout 1 s"),
                                QStringLiteral("connection attempt never answered, after a site"),
                                QStringLiteral("unavailable"), QStringLiteral("-"),
                                korvane::faults::millis(took), QStringLiteral("-"));
    }

    // A browser percent-encodes what may not stand in a request line; the
    // address stays as typed in the result.
    void typed_address_is_encoded_on_the_wire_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("target");
        QTest::newRow("blank in the path") << "/a b"
                                           << "/a%20b";
        QTest::newRow("two blanks") << "/a  b/c d"
                                    << "/a%20%20b/c%20d";
        QTest::newRow("blank in the query") << "/a?q=x y"
                                            << "/a?q=x%20y";
        QTest::newRow("non-ASCII letter") << "/caf\u00e9"
                                          << "/caf%C3%A9";
        QTest::newRow("already encoded stays") << "/a%20b"
                                               << "/a%20b";
    }
    void typed_address_is_encoded_on_the_wire()
    {
        QFETCH(QString, path);
        QFETCH(QString, target);
        TestHttpServer server([](const QByteArray &, const Served &) { return Reply{}; });
        const QString url = server.url(path);
        const CheckResult result = check_sites({url}, 5);
        QCOMPARE(result.available, QStringList{url});
        QCOMPARE(targets(server.served(), true), QStringList{target});
    }
};

KORVANE_TEST_MAIN(TestFaultSweep)
#include "test_fault_sweep.moc"
