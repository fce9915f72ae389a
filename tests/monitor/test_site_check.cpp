/*
 * Runs check_sites against loopback HTTP servers and compares both what it returns and what the
 * servers saw arrive. Most cases pass a list of URLs with a timeout in seconds, then check the
 * available and unavailable lists, the exact requests logged and sometimes the elapsed time. One
 * pair of servers is shared by the whole run and cleared before each case, so a case may compare
 * complete request lists. Some cases test the test server itself, because the overlap and shutdown
 * checks depend on it. The certificate case starts its own TLS listener with the openssl tool.
 */
#include "config/build_config.h"
#include "monitor/site_check.h"
#include "tests/support/socket_compat.h"
#include "tests/support/test_http_server.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <limits>
#include <memory>
#include <thread>

using korvane::check_sites;
using korvane::CheckResult;
using korvane::testing::refused_port;
using korvane::testing::sock::connect_loopback;
namespace sock = korvane::testing::sock;
using korvane::testing::TestHttpServer;

namespace {

QString redirect_to(const QString &target)
{
    return QStringLiteral("/redirect?to=") + QString::fromLatin1(QUrl::toPercentEncoding(target));
}

// A count of zero or less gives an empty list.
QStringList repeated(int count, const QString &path)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(path);
    return list;
}

// The paths a chain of redirects from /chain/<from> down to /chain/<to> requests.
QStringList chain(int from, int to)
{
    QStringList list;
    // Both ends are included, so chain(30, 0) has 31 entries and chain(31, 1) has 31 as well. A
    // start below the end gives an empty list.
    for (int i = from; i >= to; --i)
        list.append(QStringLiteral("/chain/%1").arg(i));
    return list;
}

// A libcurl write callback that reports every byte as taken. Returning any other number would make
// libcurl end the transfer with a write error, and with no callback at all the page would go to
// standard output.
size_t discard(char *, size_t size, size_t count, void *)
{
    return size * count;
}

} // namespace

class TestSiteCheck : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> server;
    // A second server that no request may reach unless a case says so.
    std::unique_ptr<TestHttpServer> bystander;

    // Usable only between initTestCase and cleanupTestCase, since the server pointer is null
    // outside them.
    QString at(const QString &path) const { return server->url(path); }

private slots:
    void initTestCase()
    {
        // Qt Test calls this before it builds any data table, so the _data functions can already
        // put the servers' ports into their rows.
        server = std::make_unique<TestHttpServer>();
        bystander = std::make_unique<TestHttpServer>();
    }
    void init()
    {
        // Runs before each row of a data-driven case as well, so requests left by one row cannot
        // show up in the next one's expected list.
        server->clear();
        bystander->clear();
    }
    void cleanupTestCase()
    {
        server.reset();
        bystander.reset();
    }

    void classifies_by_final_status_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("available");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QStringList>("bystander_requests");

        // Host and port without a scheme, so that rows can put http, ftp, gopher or nothing in
        // front. They all point at a port that really listens, which means a wrongly made
        // connection would be counted rather than just fail.
        const QString other = QStringLiteral("127.0.0.1:%1").arg(bystander->port());
        const QStringList none;

        QTest::newRow("200") << at("/200") << true << QStringList{"/200"} << none;
        QTest::newRow("204") << at("/204") << true << QStringList{"/204"} << none;
        QTest::newRow("304") << at("/304") << true << QStringList{"/304"} << none;
        // The next two rows pin the border between the outcomes: 399 still counts as available and
        // 400 no longer does.
        QTest::newRow("399") << at("/status/399") << true << QStringList{"/status/399"} << none;
        QTest::newRow("400") << at("/status/400") << false << QStringList{"/status/400"} << none;
        QTest::newRow("404") << at("/404") << false << QStringList{"/404"} << none;
        QTest::newRow("503") << at("/503") << false << QStringList{"/503"} << none;
        QTest::newRow("301 to 200") << at("/301") << true << QStringList{"/301", "/200"} << none;
        // With no Location there is nothing to follow, so the 301 itself is the final status, and
        // it lies below 400.
        QTest::newRow("301 without Location")
            << at("/301-no-location") << true << QStringList{"/301-no-location"} << none;
        // The first request plus 30 followed redirects make 31 requests; the next redirect is not
        // followed and the site counts as unavailable.
        QTest::newRow("redirect loop") << at("/loop") << false << repeated(31, "/loop") << none;
        // The limit from both sides. /chain/30 reaches /chain/0 with its 30th redirect and
        // succeeds. /chain/31 would need a 31st, so its requests stop at /chain/1 and /chain/0 is
        // not asked for.
        QTest::newRow("30 redirects") << at("/chain/30") << true << chain(30, 0) << none;
        QTest::newRow("31 redirects") << at("/chain/31") << false << chain(31, 1) << none;

        const QString to_other = redirect_to("http://" + other + "/204");
        QTest::newRow("redirect to another server")
            << at(to_other) << true << QStringList{to_other} << QStringList{"/204"};
        // A target starting with "//" takes over the scheme of the page that redirected, here
        // http, so the second server must receive a plain HTTP request.
        const QString to_relative = redirect_to("//" + other + "/200");
        QTest::newRow("redirect without scheme")
            << at(to_relative) << true << QStringList{to_relative} << QStringList{"/200"};
        // For a redirect to another scheme the first server still logs the redirecting request,
        // but the target must not be contacted. The ftp and gopher targets name the second
        // server's port, where a connection would be noticed.
        const QString to_ftp = redirect_to("ftp://" + other + "/");
        QTest::newRow("redirect to ftp") << at(to_ftp) << false << QStringList{to_ftp} << none;
        const QString to_file = redirect_to("file:///etc/passwd");
        QTest::newRow("redirect to file") << at(to_file) << false << QStringList{to_file} << none;
        const QString to_gopher = redirect_to("gopher://" + other + "/");
        QTest::newRow("redirect to gopher")
            << at(to_gopher) << false << QStringList{to_gopher} << none;

        QTest::newRow("refused port")
            << QStringLiteral("http://127.0.0.1:%1/200").arg(refused_port()) << false << none
            << none;
        QTest::newRow("ftp URL") << "ftp://" + other + "/" << false << none << none;
        QTest::newRow("file URL") << "file:///etc/passwd" << false << none << none;
        QTest::newRow("gopher URL") << "gopher://" + other + "/" << false << none << none;
        // URL schemes are case-insensitive, so this must be requested like its lower-case form.
        QTest::newRow("upper-case scheme")
            << QStringLiteral("HTTP://127.0.0.1:%1/200").arg(server->port()) << true
            << QStringList{"/200"} << none;
        // An import can bring in anything; a missing scheme is not guessed.
        QTest::newRow("no scheme") << other + "/200" << false << none << none;
        QTest::newRow("empty") << "" << false << none << none;
        QTest::newRow("words") << "not a url" << false << none << none;
        QTest::newRow("no host") << "http://" << false << none << none;
        QTest::newRow("port out of range") << "http://127.0.0.1:99999/" << false << none << none;
        QTest::newRow("unclosed IPv6 literal") << "http://[::1" << false << none << none;
        // The request does arrive and is logged; it is the reply that makes the site unavailable.
        QTest::newRow("answer not HTTP")
            << at("/garbage") << false << QStringList{"/garbage"} << none;
    }
    void classifies_by_final_status()
    {
        QFETCH(QString, url);
        QFETCH(bool, available);
        QFETCH(QStringList, requests);
        QFETCH(QStringList, bystander_requests);

        const CheckResult result = check_sites({url}, 2);

        // Both lists are compared in full, so the URL has to be in exactly one of them, exactly
        // once.
        QCOMPARE(result.available, available ? QStringList{url} : QStringList{});
        QCOMPARE(result.unavailable, available ? QStringList{} : QStringList{url});
        QCOMPARE(server->requests(), requests);
        QCOMPARE(bystander->requests(), bystander_requests);
        // Stricter than an empty request list: a client that connects without sending an HTTP
        // request, as an ftp attempt would, is caught here too.
        if (bystander_requests.isEmpty())
            QCOMPARE(bystander->connections(), 0);
    }

    void keeps_input_order_in_both_lists()
    {
        const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(refused_port());
        // Available and unavailable sites alternate, and those that fail without any request stand
        // between those that do reach the server. Lists grouped by kind of failure would therefore
        // come out in the wrong order. The loop stands last because it adds a long run of
        // requests.
        const QStringList input{at("/404"), at("/200"),   "ftp://127.0.0.1/", at("/204"),
                                refused,    at("/503"),   at("/301"),         "file:///etc/passwd",
                                at("/304"), at("/loop?x")};

        const CheckResult result = check_sites(input, 2);

        QCOMPARE(result.available, (QStringList{at("/200"), at("/204"), at("/301"), at("/304")}));
        QCOMPARE(result.unavailable,
                 (QStringList{at("/404"), "ftp://127.0.0.1/", refused, at("/503"),
                              "file:///etc/passwd", at("/loop?x")}));
        // The first seven requests cover everything before the loop: /301 accounts for two of
        // them, while the ftp, file and refused entries leave no trace on the server. The loop's
        // own requests are not compared here.
        QCOMPARE(server->requests().mid(0, 7),
                 (QStringList{"/404", "/200", "/204", "/503", "/301", "/200", "/304"}));
    }

    // Requests that the sweep abandons (hang, stall, endless body) must be
    // over before the next one starts.
    void requests_one_after_another()
    {
        // Sites that the sweep has to break off are mixed with ones that answer quickly, so a
        // request left running would overlap its successor and raise the server's count.
        const QStringList input{at("/hang"),       at("/200"),     at("/headers-stall"),
                                at("/huge"),       at("/endless"), at("/body-stall"),
                                at("/body-reset"), at("/301"),     at("/404")};

        const CheckResult result = check_sites(input, 1);

        // The sites with an endless, stalled or reset body are available because their head
        // arrived in time; only those that never finished a head, and the 404, are not.
        QCOMPARE(result.available, (QStringList{at("/200"), at("/huge"), at("/endless"),
                                                at("/body-stall"), at("/body-reset"), at("/301")}));
        QCOMPARE(result.unavailable, (QStringList{at("/hang"), at("/headers-stall"), at("/404")}));
        // Ten requests for nine sites, since /301 leads on to /200.
        QCOMPARE(server->requests(),
                 (QStringList{"/hang", "/200", "/headers-stall", "/huge", "/endless", "/body-stall",
                              "/body-reset", "/301", "/200", "/404"}));
        QCOMPARE(server->max_concurrent(), 1);
    }

    // The server's overlap count is what the test above relies on: it must
    // see two requests at once, and not count one its client has given up.
    void server_counts_overlapping_requests()
    {
        // Written by hand and sent over raw sockets, so that two requests are open at the same
        // time, which check_sites would not do.
        const QByteArray request = "GET /hang HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        const int first = connect_loopback(server->port());
        const int second = connect_loopback(server->port());
        QVERIFY(first >= 0 && second >= 0);
        QCOMPARE(sock::send(first, request.constData(), request.size(), 0),
                 ssize_t(request.size()));
        QCOMPARE(sock::send(second, request.constData(), request.size(), 0),
                 ssize_t(request.size()));
        // Arrival takes a moment after the send, so the count is polled. Neither request is
        // answered, so both are still open when the overlap is read.
        QTRY_COMPARE(server->requests().size(), 2);
        QCOMPARE(server->max_concurrent(), 2);
        sock::close(first);
        sock::close(second);

        server->clear();
        // Clearing alone would not prove much: the new request must give an overlap of one, which
        // shows that the two closed clients are no longer counted.
        QCOMPARE(check_sites({at("/200")}, 2).available, QStringList{at("/200")});
        QCOMPARE(server->max_concurrent(), 1);
    }

    // A test that fails while a client still hangs must not hang itself.
    void server_shuts_down_under_hanging_clients()
    {
        // A server of its own, because it is destroyed in mid-case and the shared ones must live
        // on for the other cases.
        auto doomed = std::make_unique<TestHttpServer>();
        const int hanging = connect_loopback(doomed->port());
        const int half_sent = connect_loopback(doomed->port());
        QVERIFY(hanging >= 0 && half_sent >= 0);
        const QByteArray request = "GET /hang HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        sock::send(hanging, request.constData(), request.size(), 0);
        // These 12 bytes end inside the request line, so the server holds a connection with no
        // complete request on it. That is why only /hang is expected in its log.
        sock::send(half_sent, "GET /200 HTT", 12, 0);
        // The shutdown must not start before the full request has been taken in, or it would not
        // be tested against a client that is being kept waiting.
        QTRY_COMPARE(doomed->requests(), QStringList{"/hang"});

        QElapsedTimer clock;
        clock.start();
        doomed.reset();
        QVERIFY(clock.elapsed() < 1000);
        char byte = 0;
        // Zero bytes from recv is the orderly end of a connection. A server that left the socket
        // open would block this call.
        QCOMPARE(sock::recv(hanging, &byte, 1, 0), ssize_t(0));
        // The half-sent request may still sit unread in the server's socket
        // when it goes; the kernel then ends that connection with a reset
        // instead of a FIN. Either way it is ended, never left hanging.
        const ssize_t got = sock::recv(half_sent, &byte, 1, 0);
        QVERIFY2(got == 0 || (got < 0 && errno == ECONNRESET),
                 qPrintable(QStringLiteral("recv gave %1, errno %2").arg(got).arg(errno)));
        sock::close(hanging);
        sock::close(half_sent);
    }

    void reuses_connections_within_one_sweep_only()
    {
        const QStringList input{at("/200"), at("/204"), at("/404"), at("/301"), at("/chain/2")};
        check_sites(input, 2);
        // One request each for /200, /204 and /404, two for /301 and three for /chain/2 make
        // eight, all carried by a single connection.
        QCOMPARE(server->requests().size(), 8);
        QCOMPARE(server->connections(), 1);

        check_sites({at("/200")}, 2);
        // The count goes on from the first sweep, so two means that the second call opened a new
        // connection instead of keeping the old one.
        QCOMPARE(server->connections(), 2);
    }

    void sends_only_a_get_with_its_user_agent()
    {
        QCOMPARE(korvane::user_agent(), "Korvane/" + korvane::build::version());
        // Without this, an empty version would still pass the comparison above, as a bare
        // "Korvane/".
        QVERIFY(!korvane::build::version().isEmpty());

        // A redirecting address, so that the headers of the followed request are inspected as well
        // as those of the first.
        check_sites({at("/301")}, 2);

        const QList<QStringList> heads = server->request_heads();
        QCOMPARE(heads.size(), 2);
        QCOMPARE(heads.at(0).value(0), QStringLiteral("GET /301 HTTP/1.1"));
        QCOMPARE(heads.at(1).value(0), QStringLiteral("GET /200 HTTP/1.1"));
        // libcurl's own Host and Accept, our User-Agent, nothing else.
        const QSet<QString> allowed{"host", "user-agent", "accept"};
        for (const QStringList &head : heads) {
            QString agent;
            for (const QString &line : head.mid(1)) {
                // Header names are case-insensitive, hence the lowering. The name is what stands
                // before the first colon; the value below is everything after it, so further
                // colons in a value are kept.
                const QString name = line.section(':', 0, 0).trimmed().toLower();
                QVERIFY2(allowed.contains(name), qPrintable(line));
                if (name == "user-agent")
                    agent = line.section(':', 1).trimmed();
            }
            // The text starts empty for each head, so a request that sends no User-Agent fails
            // here.
            QCOMPARE(agent, korvane::user_agent());
        }
    }

    void silent_server_is_cut_after_timeout_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("no answer") << "/hang";
        QTest::newRow("stall in the headers") << "/headers-stall";
    }
    void silent_server_is_cut_after_timeout()
    {
        QFETCH(QString, path);
        QElapsedTimer clock;
        clock.start();
        const CheckResult result = check_sites({at(path)}, 1);
        const qint64 elapsed = clock.elapsed();

        QCOMPARE(result.unavailable, QStringList{at(path)});
        QCOMPARE(server->requests(), QStringList{path});
        // The lower bound shows that the one-second timeout was really waited out and the site did
        // not fail for some quicker reason. It sits at 800 ms to leave room for coarse timers, and
        // the upper bound leaves room for a slow machine.
        QVERIFY2(elapsed >= 800, qPrintable(QString::number(elapsed)));
        QVERIFY2(elapsed < 4000, qPrintable(QString::number(elapsed)));
    }

    // Once the head is in, the body cannot change the outcome nor hold the
    // sweep up; the timeout is far longer than the bound checked.
    void body_does_not_matter_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("body stalls") << "/body-stall";
        QTest::newRow("100 MB body") << "/huge";
        QTest::newRow("endless body") << "/endless";
        QTest::newRow("reset in the body") << "/body-reset";
    }
    void body_does_not_matter()
    {
        QFETCH(QString, path);
        QElapsedTimer clock;
        clock.start();
        // The second site shows that the sweep moves on. Waiting for the first body would take up
        // to the 30 s timeout, far past the 4 s checked below.
        const CheckResult result = check_sites({at(path), at("/200")}, 30);
        const qint64 elapsed = clock.elapsed();

        QCOMPARE(result.available, (QStringList{at(path), at("/200")}));
        QCOMPARE(server->requests(), (QStringList{path, "/200"}));
        QVERIFY2(elapsed < 4000, qPrintable(QString::number(elapsed)));
    }

    void nonpositive_timeout_requests_nothing_data()
    {
        QTest::addColumn<qint64>("timeout");
        QTest::newRow("0") << qint64(0);
        QTest::newRow("-1") << qint64(-1);
        // The lowest 64-bit value would overflow if it were converted to milliseconds, so it has
        // to be turned away before any such arithmetic.
        QTest::newRow("lowest") << std::numeric_limits<qint64>::min();
    }
    void nonpositive_timeout_requests_nothing()
    {
        QFETCH(qint64, timeout);
        const QStringList input{at("/200"), at("/hang"), "file:///etc/passwd"};
        QElapsedTimer clock;
        clock.start();
        const CheckResult result = check_sites(input, timeout);

        QVERIFY(result.available.isEmpty());
        // Sites that were not asked are still reported, as unavailable and in input order, so the
        // caller gets an outcome for each one.
        QCOMPARE(result.unavailable, input);
        QVERIFY(clock.elapsed() < 500);
        QVERIFY(server->requests().isEmpty());
        QCOMPARE(server->connections(), 0);
    }

    void huge_timeout_still_checks_data()
    {
        QTest::addColumn<qint64>("timeout");
        // 2147484 s are 2147484000 ms, just above the 32-bit maximum of 2147483647; one second
        // less would still fit.
        QTest::newRow("past what libcurl takes") << qint64(2147484);
        QTest::newRow("32-bit max") << qint64(std::numeric_limits<qint32>::max());
        QTest::newRow("64-bit max") << std::numeric_limits<qint64>::max();
    }
    void huge_timeout_still_checks()
    {
        QFETCH(qint64, timeout);
        // The stalled body matters here: with a timeout this long, a sweep that waited for it
        // would practically never return.
        const CheckResult result =
            check_sites({at("/200"), at("/404"), at("/body-stall")}, timeout);
        QCOMPARE(result.available, (QStringList{at("/200"), at("/body-stall")}));
        QCOMPARE(result.unavailable, QStringList{at("/404")});
    }

    void empty_input_gives_two_empty_lists()
    {
        // The zero timeout is included because it takes the route that requests nothing, which
        // must cope with an empty list too.
        for (const qint64 timeout : {qint64(10), qint64(0)}) {
            const CheckResult result = check_sites({}, timeout);
            QVERIFY(result.available.isEmpty());
            QVERIFY(result.unavailable.isEmpty());
        }
    }

    void cancelled_before_start_requests_nothing()
    {
        const std::atomic<bool> cancel{true};
        const QStringList input{at("/200"), at("/204")};
        const CheckResult result = check_sites(input, 10, &cancel);
        QVERIFY(result.available.isEmpty());
        QCOMPARE(result.unavailable, input);
        QCOMPARE(server->connections(), 0);
    }

    void cancel_abandons_the_request_under_way()
    {
        std::atomic<bool> cancel{false};
        const QStringList input{at("/hang"), at("/200")};
        CheckResult result;
        // The thread writes the result through a reference, so it may be read only after join(),
        // which also makes the write visible here.
        std::thread sweep([&] { result = check_sites(input, 30, &cancel); });
        // No QTRY here: a failed check must not leave the thread unjoined.
        QElapsedTimer waited;
        waited.start();
        while (server->requests().isEmpty() && waited.elapsed() < 5000)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        QElapsedTimer clock;
        clock.start();
        // Set only once the server holds the request, so the cancel has to interrupt a transfer in
        // progress and not merely stop the next one.
        cancel = true;
        sweep.join();
        const qint64 elapsed = clock.elapsed();

        QCOMPARE(server->requests(), QStringList{"/hang"});
        QVERIFY(result.available.isEmpty());
        // Both the abandoned site and the one not reached yet count as unavailable.
        QCOMPARE(result.unavailable, input);
        QVERIFY2(elapsed < 3000, qPrintable(QString::number(elapsed)));
    }

    // Windows' TLS (Schannel) asks each certificate's revocation server and,
    // by default, fails a site whose server it cannot reach: a firewall or a
    // captive portal then marks sound sites red. Best effort fails only a
    // certificate known to be revoked; the check itself stays on. (Under
    // Wine no revocation server can be made unreachable for one certificate,
    // so the options every check sets are what is tested.)
    void revocation_is_checked_at_best_effort()
    {
        const long options = korvane::tls_options();
        QVERIFY2(options & CURLSSLOPT_REVOKE_BEST_EFFORT, qPrintable(QString::number(options)));
        // This flag would switch revocation checks off altogether, which best effort must not
        // amount to.
        QVERIFY2(!(options & CURLSSLOPT_NO_REVOKE), qPrintable(QString::number(options)));
        // This libcurl takes them, or no site would be requested at all.
        const std::unique_ptr<CURL, void (*)(CURL *)> easy(curl_easy_init(), curl_easy_cleanup);
        QVERIFY(easy);
        QCOMPARE(curl_easy_setopt(easy.get(), CURLOPT_SSL_OPTIONS, options), CURLE_OK);
    }

    void untrusted_certificate_is_unavailable()
    {
#ifdef Q_OS_WIN
        QSKIP("needs the openssl tool, which Windows programs do not have here");
#endif
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString key = dir.filePath("key.pem");
        const QString cert = dir.filePath("cert.pem");
        QProcess make;
        make.setProcessChannelMode(QProcess::MergedChannels);
        make.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-subj",
                               "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-days",
                               "1", "-keyout", key, "-out", cert});
        QVERIFY2(make.waitForFinished(30000), "openssl is needed to make a certificate");
        QVERIFY2(make.exitStatus() == QProcess::NormalExit && make.exitCode() == 0,
                 make.readAll().constData());

        const quint16 port = refused_port();
        QProcess tls;
        tls.setProcessChannelMode(QProcess::MergedChannels);
        tls.start("openssl", {"s_server", "-accept", QStringLiteral("127.0.0.1:%1").arg(port),
                              "-cert", cert, "-key", key, "-www", "-quiet"});
        QVERIFY(tls.waitForStarted(5000));
        int probe = -1;
        QElapsedTimer waited;
        waited.start();
        // A started process is not yet a listening one, so the port is tried until a connection
        // succeeds or ten seconds have passed.
        while ((probe = connect_loopback(port)) < 0 && waited.elapsed() < 10000)
            QTest::qWait(50);
        QVERIFY2(probe >= 0, "openssl s_server did not start listening");
        // s_server handles one connection at a time, so a probe left open would hold up the check
        // that follows.
        sock::close(probe);

        const QString url = QStringLiteral("https://127.0.0.1:%1/").arg(port);
        const CheckResult result = check_sites({url}, 5);
        QVERIFY(result.available.isEmpty());
        QCOMPARE(result.unavailable, QStringList{url});

        // The listener does answer: trusting its certificate, or not
        // checking it, gets a 200. Only the verification made it fail.
        for (const bool trust_it : {true, false}) {
            CURL *easy = curl_easy_init();
            QVERIFY(easy);
            const QByteArray url_bytes = url.toUtf8();
            const QByteArray cert_bytes = QFile::encodeName(cert);
            curl_easy_setopt(easy, CURLOPT_URL, url_bytes.constData());
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(easy, CURLOPT_TIMEOUT, 10L);
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
            // The first round makes the certificate its own trust anchor and leaves the host check
            // on; the second turns both checks off.
            if (trust_it) {
                curl_easy_setopt(easy, CURLOPT_CAINFO, cert_bytes.constData());
            } else {
                curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 0L);
                curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 0L);
            }
            const CURLcode code = curl_easy_perform(easy);
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            // Freed before the comparisons, because a failing QCOMPARE returns from the function
            // at once.
            curl_easy_cleanup(easy);
            QCOMPARE(code, CURLE_OK);
            QCOMPARE(status, 200L);
        }

        // s_server runs until it is stopped; waiting afterwards lets the process end before its
        // QProcess object is destroyed.
        tls.kill();
        tls.waitForFinished(5000);
    }
};

KORVANE_TEST_MAIN(TestSiteCheck)
#include "test_site_check.moc"
