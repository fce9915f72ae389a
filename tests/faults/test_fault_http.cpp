// The sweep against servers that misbehave, one fault per row: how each is
// classified, how long it takes, and what it costs in memory. Everything is
// on the loopback; certificates are made by openssl when the test starts.

#include "monitor/site_check.h"
#include "tests/faults/fault_support.h"
#include "tests/faults/tls_servers.h"
#include "tests/support/test_http_server.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <clocale>
#include <memory>
#include <string>
#include <thread>

using korvane::check_sites;
using korvane::CheckResult;
using korvane::faults::MemoryWatch;
using korvane::faults::TlsServers;
using korvane::testing::refused_port;
using korvane::testing::TestHttpServer;

namespace {

// Every request of the matrix uses this timeout.
constexpr qint64 timeout_seconds = 2;
// Far beyond anything the matrix should take: a check still running then is
// abandoned, so that a fault that holds the sweep fails the row instead of
// hanging the test.
const qint64 watchdog_ms = 20000 * korvane::faults::slowdown();
// A response body kept in memory would show as hundreds of MB here.
constexpr qint64 peak_bound_kb = 256 * 1024;
constexpr qint64 rss_bound_kb = 32 * 1024;

struct Outcome {
    CheckResult result;
    qint64 elapsed_ms = 0;
    bool abandoned = false;
};

Outcome run_check(const QString &url, qint64 timeout = timeout_seconds)
{
    Outcome outcome;
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    QElapsedTimer clock;
    clock.start();
    std::thread sweep([&] {
        outcome.result = check_sites({url}, timeout, &cancel);
        done = true;
    });
    while (!done && clock.elapsed() < watchdog_ms)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    outcome.abandoned = !done;
    cancel = true;
    sweep.join();
    outcome.elapsed_ms = clock.elapsed();
    return outcome;
}

QString redirect_to(const QString &target)
{
    return QStringLiteral("/redirect?to=") + QString::fromLatin1(QUrl::toPercentEncoding(target));
}

// The character set of the C library's locale for a scope; an empty name
// leaves it as it is.
class CtypeLocale {
public:
    explicit CtypeLocale(const QByteArray &name)
        : saved_(std::setlocale(LC_CTYPE, nullptr))
    {
        if (!name.isEmpty())
            QVERIFY(std::setlocale(LC_CTYPE, name.constData()) != nullptr);
    }
    ~CtypeLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
    CtypeLocale(const CtypeLocale &) = delete;
    CtypeLocale &operator=(const CtypeLocale &) = delete;

private:
    const std::string saved_;
};

} // namespace

class TestFaultHttp : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> http;
    std::unique_ptr<TestHttpServer> http6;
    TlsServers tls;

    // The rows that end quickly, for the repeated run.
    QStringList quick_urls;

private slots:
    void initTestCase()
    {
        http = std::make_unique<TestHttpServer>();
        http6 = std::make_unique<TestHttpServer>(TestHttpServer::Family::ipv6);
        QVERIFY2(http6->listening(), "the IPv6 loopback is needed");
#ifndef Q_OS_WIN
        QString error;
        QVERIFY2(tls.start(&error), qPrintable(error));
#endif

        // One-time costs (TLS library, trusted authorities, resolver) are
        // paid here, so that the rows show only what each fault costs.
        check_sites({http->url("/200"), http6->url("/200"), tls.url(TlsServers::Kind::self_signed)},
                    timeout_seconds);
    }
    void init()
    {
        http->clear();
        http6->clear();
    }
    void cleanupTestCase()
    {
        http.reset();
        http6.reset();
    }

    void fault_is_classified_in_time_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("available");
        // Bound on the time the check may take.
        QTest::addColumn<int>("bound_ms");
        // Requests the server must have seen (-1: not looked at).
        QTest::addColumn<int>("requests");

        const int quick = 3000;
        // One silent wait of the timeout, with room for a loaded machine.
        const int one_timeout = int(timeout_seconds) * 1000 + 3000;
        const auto at = [this](const char *path) { return http->url(QString::fromLatin1(path)); };

        QTest::newRow("connection refused")
            << QStringLiteral("http://127.0.0.1:%1/").arg(refused_port()) << false << quick << -1;
        QTest::newRow("connection refused, IPv6")
            << QStringLiteral("http://[::1]:%1/").arg(refused_port(TestHttpServer::Family::ipv6))
            << false << quick << -1;
        QTest::newRow("accepted, never answered")
            << http->url("/hang") << false << one_timeout << -1;
        QTest::newRow("reset mid-headers") << at("/reset-in-head") << false << quick << 1;
        QTest::newRow("headers stall") << http->url("/headers-stall") << false << one_timeout << -1;
        QTest::newRow("garbage status line")
            << at("/status-line/2x0%20Fine") << false << quick << 1;
        QTest::newRow("status line without code") << at("/status-line/OK") << false << quick << 1;
        QTest::newRow("status 999") << at("/status-line/999%20Odd") << false << quick << 1;
        QTest::newRow("binary status line") << at("/raw-status") << false << quick << 1;
        QTest::newRow("HTTP/0.9 reply") << at("/http09") << false << quick << 1;
        QTest::newRow("headers that never end") << at("/endless-headers") << false << quick << 1;
        QTest::newRow("headers that drip, never end")
            << at("/dripping-headers") << false << 2 * one_timeout << 1;
        // An interim head is not an answer: the final head must come within
        // the timeout, however many come before it.
        QTest::newRow("102 Processing every second, no final head")
            << at("/interim?code=102%20Processing&every=1000") << false << one_timeout << 1;
        QTest::newRow("five 100 Continue 1.5 s apart, then 503")
            << at("/interim?code=100%20Continue&every=1500&count=5&then=503") << false
            << one_timeout << 1;
        QTest::newRow("five 100 Continue at once, then 200")
            << at("/interim?code=100%20Continue&every=0&count=5&then=200") << true << quick << 1;
        QTest::newRow("body that never ends") << http->url("/endless") << true << quick << -1;
        QTest::newRow("body stalls") << http->url("/body-stall") << true << quick << -1;
        QTest::newRow("1 GB body, with length") << at("/gigabyte") << true << quick << 1;
        QTest::newRow("1 GB body, no length") << at("/gigabyte-unsized") << true << quick << 1;
        QTest::newRow("redirect loop") << at("/loop") << false << quick << 31;
        QTest::newRow("redirect to ftp://")
            << http->url(redirect_to(QStringLiteral("ftp://127.0.0.1:%1/").arg(refused_port())))
            << false << quick << 1;
        QTest::newRow("redirect to file://")
            << http->url(redirect_to("file:///etc/passwd")) << false << quick << 1;
        QTest::newRow("self-signed certificate")
            << tls.url(TlsServers::Kind::self_signed) << false << quick << -1;
        QTest::newRow("expired certificate")
            << tls.url(TlsServers::Kind::expired) << false << quick << -1;
        QTest::newRow("wrong-host certificate")
            << tls.url(TlsServers::Kind::wrong_host) << false << quick << -1;
        QTest::newRow("IPv6 loopback") << http6->url("/200") << true << quick << -1;
        QTest::newRow("URL of 100 kB")
            << http->url("/200?q=" + QString(100 * 1024, 'a')) << true << quick << 1;
        QTest::newRow("URL with spaces") << at("/200?q=with spaces") << true << quick << 1;
        QTest::newRow("space in the host")
            << QStringLiteral("http://bad host.localhost:%1/200").arg(http->port()) << false
            << quick << 0;
        // Names under .localhost are answered by libcurl itself, never looked up.
        QTest::newRow("non-ASCII host")
            << QStringLiteral("http://b\u00fccher.localhost:%1/200").arg(http->port()) << true
            << quick << 1;
    }
    void fault_is_classified_in_time()
    {
        QFETCH(QString, url);
        QFETCH(bool, available);
        QFETCH(int, bound_ms);
        QFETCH(int, requests);
#ifdef Q_OS_WIN
        if (url.startsWith(QLatin1String("https:")))
            QSKIP("the certificates are made by the openssl tool, not found on Windows");
#endif

        const MemoryWatch memory;
        const Outcome outcome = run_check(url);
        const qint64 grown = memory.grown_kb();
        const qint64 peak = memory.peak_grown_kb();

        const bool got = !outcome.result.available.isEmpty();
        const QString behaviour =
            outcome.abandoned ? QStringLiteral("still running after %1 s").arg(watchdog_ms / 1000)
                              : (got ? QStringLiteral("available") : QStringLiteral("unavailable"));
        korvane::faults::report(
            QStringLiteral("HTTP"), QString::fromLatin1(QTest::currentDataTag()), behaviour,
            QStringLiteral("-"), korvane::faults::millis(outcome.elapsed_ms), memory.text());

        QVERIFY2(!outcome.abandoned, "the check did not end");
        QCOMPARE(outcome.result.available.size() + outcome.result.unavailable.size(), 1);
        QCOMPARE(got, available);
        const qint64 bound = qint64(bound_ms) * korvane::faults::slowdown();
        QVERIFY2(
            outcome.elapsed_ms < bound,
            qPrintable(QStringLiteral("%1 ms, bound %2 ms").arg(outcome.elapsed_ms).arg(bound)));
        if (requests >= 0)
            QCOMPARE(http->requests().size(), requests);
        if (korvane::faults::memory_is_measurable()) {
            QVERIFY2(peak < peak_bound_kb, qPrintable(memory.text()));
            QVERIFY2(grown < rss_bound_kb, qPrintable(memory.text()));
        }

        if (bound_ms <= 3000)
            quick_urls.append(url);
    }

    // The gigabyte is offered but never taken: the check stops reading long
    // before the server is done.
    void gigabyte_is_not_downloaded()
    {
        for (const char *path : {"/gigabyte", "/gigabyte-unsized"}) {
            http->clear();
            const Outcome outcome = run_check(http->url(QString::fromLatin1(path)));
            QCOMPARE(outcome.result.available.size(), 1);
            // What the kernel buffers hold comes on top of what was read.
            QTRY_VERIFY(http->body_bytes_sent() > 0);
            QVERIFY2(http->body_bytes_sent() < 64 * 1024 * 1024,
                     qPrintable(QString::number(http->body_bytes_sent())));
        }
    }

    // The host of each request as the server saw it: the non-ASCII name went
    // out in its ASCII form, to the loopback, whether it was typed or came as
    // a redirect's target, and whatever character set the locale has (a bare
    // service or a fresh install has none but ASCII).
    void non_ascii_host_is_sent_in_ascii_form_data()
    {
        QTest::addColumn<bool>("redirected");
        QTest::addColumn<QByteArray>("locale"); // empty: as the test started
        for (const bool redirected : {false, true}) {
            const char *how = redirected ? "redirect target" : "typed";
            QTest::addRow("%s, locale as started", how) << redirected << QByteArray();
            QTest::addRow("%s, POSIX locale", how) << redirected << QByteArray("C");
        }
    }
    void non_ascii_host_is_sent_in_ascii_form()
    {
        QFETCH(bool, redirected);
        QFETCH(QByteArray, locale);
        const QString port = QString::number(http->port());
        const QString target = QStringLiteral("http://b\u00fccher.localhost:%1/200").arg(port);
        const QString url = redirected ? http->url(redirect_to(target)) : target;
        QStringList hosts{QStringLiteral("xn--bcher-kva.localhost:") + port};
        if (redirected)
            hosts.prepend(QStringLiteral("127.0.0.1:") + port);

        const CtypeLocale in(locale);
        QCOMPARE(run_check(url).result.available, QStringList{url});
        QCOMPARE(http->hosts(), hosts);
    }

    // The same certificates with the test's authority trusted: the valid one
    // answers, so the others fail for their own fault, not for an unknown
    // issuer. Runs in a process of its own with a private mount namespace.
    void certificates_fail_for_their_own_reason()
    {
#ifdef Q_OS_WIN
        QSKIP("needs the openssl tool and a private mount namespace, Linux only");
#endif
        const QStringList urls{tls.url(TlsServers::Kind::valid), tls.url(TlsServers::Kind::expired),
                               tls.url(TlsServers::Kind::wrong_host),
                               tls.url(TlsServers::Kind::self_signed)};
        QProcess driver;
        driver.start(
            QStringLiteral(KORVANE_FAULT_SWEEP),
            QStringList{"--trust", tls.authority_file(), QString::number(timeout_seconds)} + urls);
        QVERIFY(driver.waitForFinished(60000));
        const QString out = QString::fromUtf8(driver.readAllStandardOutput());
        if (driver.exitCode() == 3)
            QSKIP(qPrintable("no private mount namespace here: " + out.trimmed()));
        QCOMPARE(driver.exitCode(), 0);

        const QStringList lines = out.trimmed().split('\n');
        QCOMPARE(lines.size(), urls.size());
        const QStringList expected{"available", "unavailable", "unavailable", "unavailable"};
        const QStringList names{"valid certificate, trusted authority (control)",
                                "expired certificate, trusted authority",
                                "wrong-host certificate, trusted authority",
                                "self-signed certificate, trusted authority"};
        for (int i = 0; i < lines.size(); ++i) {
            const QStringList fields = lines[i].split(' ');
            korvane::faults::report(QStringLiteral("HTTP"), names[i], fields.value(0),
                                    QStringLiteral("-"),
                                    korvane::faults::millis(fields.value(1).toLongLong()),
                                    QStringLiteral("(own process)"));
            QCOMPARE(fields.value(2), urls[i]);
            QCOMPARE(fields.value(0), expected[i]);
        }
    }

    // Memory stays flat over repeated sweeps of every fault that ends quickly.
    void repeated_faults_leave_memory_flat()
    {
        QVERIFY(quick_urls.size() > 10);
        check_sites(quick_urls, timeout_seconds); // settles the allocator
        const qint64 before = korvane::faults::rss_kb();
        QElapsedTimer clock;
        clock.start();
        const int rounds = 5;
        for (int i = 0; i < rounds; ++i) {
            const CheckResult result = check_sites(quick_urls, timeout_seconds);
            QCOMPARE(result.available.size() + result.unavailable.size(), quick_urls.size());
        }
        const qint64 grown = korvane::faults::rss_kb() - before;
        korvane::faults::report(
            QStringLiteral("HTTP"),
            QStringLiteral("%1 quick faults, %2 sweeps").arg(quick_urls.size()).arg(rounds),
            QStringLiteral("all classified as above"), QStringLiteral("-"),
            korvane::faults::millis(clock.elapsed() / rounds) + QStringLiteral(" per sweep"),
            QStringLiteral("RSS %1 after the sweeps").arg(korvane::faults::signed_mb(grown)));
        if (korvane::faults::memory_is_measurable())
            QVERIFY2(grown < 8 * 1024, qPrintable(korvane::faults::signed_mb(grown)));
    }
};

KORVANE_TEST_MAIN(TestFaultHttp)
#include "test_fault_http.moc"
