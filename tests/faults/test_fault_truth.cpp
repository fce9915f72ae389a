// The truth test: a server whose sites change behaviour from sweep to sweep
// on a seeded random schedule, many sweeps in a row, and every result
// compared with what the server really served each site in that sweep. It
// decides nothing by hand, so any state that leaks from one request of a
// sweep into the next (retries, timers, a connection) shows up as a site
// whose result differs from what it was served.
//
// In the suite it runs a fixed set of seeds; KORVANE_TRUTH_SECONDS=N runs
// fresh seeds for N seconds instead (tools/fault_matrix.sh --truth MINUTES).

#include "monitor/korvane_thread.h"
#include "monitor/site_check.h"
#include "tests/faults/fault_support.h"
#include "tests/support/test_http_server.h"
#include "tests/support/test_main.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QSignalSpy>

#include <array>
#include <atomic>
#include <chrono>
#include <random>

using korvane::check_sites;
using korvane::CheckResult;
using korvane::testing::Reply;
using korvane::testing::Served;
using korvane::testing::TestHttpServer;

namespace {

// What a site does in one sweep.
enum class Behaviour {
    ok,              // 200
    redirect_ok,     // 301 to a page answering 200
    not_modified,    // 304
    slow_ok,         // 200 after 0.4 x timeout
    ok_closed_late,  // 200, then the kept-alive connection closed a little later
    ok_closing,      // 200 with Connection: close
    not_found,       // 404
    unavailable_503, // 503
    silence,         // nothing, past the timeout
    late,            // 200 after 1.5 x timeout
    reset,           // a reset instead of an answer
    redirect_loop,   // 301 to itself
    processing,      // 102 every 0.4 x timeout, 200 after 3 x timeout
    continue_503,    // five 100 Continue 0.3 x timeout apart, then 503
    continue_ok,     // 100 Continue, then 200
};
constexpr int behaviour_count = 15;
const std::array<const char *, behaviour_count> behaviour_names{
    "200",
    "301 to 200",
    "304",
    "200 after 0.4 x timeout",
    "200, closed late",
    "200 with Connection: close",
    "404",
    "503",
    "silence",
    "200 after 1.5 x timeout",
    "reset",
    "redirect loop",
    "102 every 0.4 x timeout, 200 after 3 x timeout",
    "five 100 Continue, then 503",
    "100 Continue, then 200"};
// How often each comes up; the slow ones less, so that a sweep stays short.
const std::array<int, behaviour_count> weights{3, 2, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// What one served request meant for its site's result.
enum Event { good = 1, bad, redirect, loop_hop, mark };

// The longest redirect chain the sweep follows (its own limit).
constexpr int redirect_limit = 30;

struct Plan {
    Behaviour behaviour = Behaviour::ok;
    bool close = false;     // Connection: close on the answer
    int close_after_ms = 0; // for ok_closed_late
};

Plan plan_for(quint64 seed, int sweep, int site)
{
    std::seed_seq sequence{quint32(seed), quint32(seed >> 32), quint32(sweep), quint32(site)};
    std::mt19937 random(sequence);
    std::discrete_distribution<int> pick(weights.begin(), weights.end());
    Plan plan;
    plan.behaviour = Behaviour(pick(random));
    plan.close = std::uniform_int_distribution<int>(0, 3)(random) == 0;
    plan.close_after_ms = std::uniform_int_distribution<int>(0, 30)(random);
    if (plan.behaviour == Behaviour::ok_closing)
        plan.close = true;
    if (plan.behaviour == Behaviour::ok_closed_late)
        plan.close = false;
    return plan;
}

// The site's number and whether the redirect target was asked, from
// "/t/<n>" or "/t/<n>/to"; -1 for anything else.
int site_of(const QByteArray &target, bool *to = nullptr)
{
    if (!target.startsWith("/t/"))
        return -1;
    const QList<QByteArray> parts = target.mid(3).split('/');
    bool ok = false;
    const int site = parts.value(0).toInt(&ok);
    if (to)
        *to = parts.size() > 1 && parts.at(1) == "to";
    return ok ? site : -1;
}

// The server side: every request to "/mark" begins a new sweep, and each
// site's reply follows the plan for that sweep.
class Schedule {
public:
    Schedule(quint64 seed, int timeout_ms)
        : seed_(seed)
        , timeout_ms_(timeout_ms)
    {
    }

    Reply reply(const QByteArray &target)
    {
        Reply reply;
        if (target == "/mark") {
            ++sweep_;
            reply.group = sweep_;
            reply.tag = mark;
            reply.close = plan_for(seed_, sweep_, -1).close;
            return reply;
        }
        reply.group = sweep_;
        bool to = false;
        const int site = site_of(target, &to);
        if (site < 0) {
            reply.status = "404 Not Found";
            reply.tag = bad;
            return reply;
        }
        const Plan plan = plan_for(seed_, sweep_, site);
        reply.close = plan.close;
        reply.tag = good;
        switch (plan.behaviour) {
        case Behaviour::ok:
        case Behaviour::ok_closing:
            break;
        case Behaviour::redirect_ok:
            if (!to) {
                reply.status = "301 Moved Permanently";
                reply.headers = "Location: /t/" + QByteArray::number(site) + "/to\r\n";
                reply.tag = redirect;
            }
            break;
        case Behaviour::not_modified:
            reply.status = "304 Not Modified";
            break;
        case Behaviour::slow_ok:
            reply.delay_ms = timeout_ms_ * 4 / 10;
            break;
        case Behaviour::ok_closed_late:
            reply.idle_close_ms = plan.close_after_ms;
            break;
        case Behaviour::not_found:
            reply.status = "404 Not Found";
            reply.tag = bad;
            break;
        case Behaviour::unavailable_503:
            reply.status = "503 Service Unavailable";
            reply.tag = bad;
            break;
        case Behaviour::silence:
            reply.kind = Reply::Kind::silence;
            reply.tag = bad;
            break;
        case Behaviour::late:
            reply.delay_ms = timeout_ms_ * 3 / 2;
            reply.tag = bad;
            break;
        case Behaviour::reset:
            reply.kind = Reply::Kind::reset;
            reply.tag = bad;
            break;
        case Behaviour::redirect_loop:
            reply.status = "301 Moved Permanently";
            reply.headers = "Location: /t/" + QByteArray::number(site) + "\r\n";
            reply.tag = loop_hop;
            break;
        case Behaviour::processing:
            // The 200 comes, but long after the timeout: no interim head
            // counts as the answer.
            reply.interim = "102 Processing";
            reply.interim_every_ms = timeout_ms_ * 4 / 10;
            reply.interim_count = 7;
            reply.delay_ms = timeout_ms_ * 2 / 10;
            reply.tag = bad;
            break;
        case Behaviour::continue_503:
            reply.interim_every_ms = timeout_ms_ * 3 / 10;
            reply.interim_count = 5;
            reply.status = "503 Service Unavailable";
            reply.tag = bad;
            break;
        case Behaviour::continue_ok:
            reply.interim_count = 1;
            break;
        }
        return reply;
    }

    int sweep() const { return sweep_; }
    quint64 seed() const { return seed_; }

private:
    const quint64 seed_;
    const int timeout_ms_;
    int sweep_ = 0;
};

// What the server's log says each site of one sweep must have come out as.
struct Truth {
    QHash<int, bool> available; // by site
    QHash<int, QString> fault;  // by site: the sweep did something a client must not
};

Truth truth_of(const QList<Served> &served, int sweep, int sites)
{
    QHash<int, QList<Served>> by_site;
    for (const Served &request : served) {
        if (request.reply.group == sweep && request.reply.tag != mark)
            by_site[site_of(request.target)].append(request);
    }
    Truth truth;
    for (int site = 0; site < sites; ++site) {
        const QList<Served> events = by_site.value(site);
        if (events.isEmpty()) {
            truth.fault[site] = QStringLiteral("never asked");
            continue;
        }
        switch (events.last().reply.tag) {
        case good:
            truth.available[site] = true;
            break;
        case bad:
            truth.available[site] = false;
            break;
        case redirect:
            truth.fault[site] = QStringLiteral("its redirect was not followed");
            break;
        case loop_hop:
            if (events.size() > redirect_limit)
                truth.available[site] = false;
            else
                truth.fault[site] =
                    QStringLiteral("loop left after %1 requests").arg(events.size());
            break;
        default:
            truth.fault[site] = QStringLiteral("unexpected request");
        }
    }
    return truth;
}

struct Tally {
    qint64 sweeps = 0;
    qint64 requests = 0;
    qint64 differences = 0;
    QStringList report;
};

// Compares one sweep's result with the truth; every difference is a line of
// the report naming the seed, the sweep and the site.
void compare(const Schedule &schedule, int sweep, const QStringList &urls,
             const CheckResult &result, const QList<Served> &served, const char *through,
             Tally &tally)
{
    const int sites = urls.size() - 1; // the first URL is the mark
    const Truth truth = truth_of(served, sweep, sites);
    ++tally.sweeps;
    if (!result.available.contains(urls.first())) {
        ++tally.differences;
        tally.report.append(QStringLiteral("seed %1 sweep %2 (%3): the mark was not available")
                                .arg(schedule.seed())
                                .arg(sweep)
                                .arg(through));
    }
    for (int site = 0; site < sites; ++site) {
        const QString &url = urls.at(site + 1);
        const bool got = result.available.contains(url);
        const bool listed = got || result.unavailable.contains(url);
        const Plan plan = plan_for(schedule.seed(), sweep, site);
        QString problem;
        if (!listed)
            problem = QStringLiteral("missing from the result");
        else if (truth.fault.contains(site))
            problem = truth.fault.value(site);
        else if (truth.available.value(site) != got)
            problem = QStringLiteral("served %1, reported %2")
                          .arg(truth.available.value(site) ? "available" : "unavailable",
                               got ? "available" : "unavailable");
        if (problem.isEmpty())
            continue;
        ++tally.differences;
        tally.report.append(QStringLiteral("seed %1 sweep %2 (%3): site %4 (%5%6): %7")
                                .arg(schedule.seed())
                                .arg(sweep)
                                .arg(through)
                                .arg(site)
                                .arg(behaviour_names.at(int(plan.behaviour)))
                                .arg(plan.close ? ", Connection: close" : "")
                                .arg(problem));
    }
}

QStringList site_urls(const TestHttpServer &server, int sites)
{
    QStringList urls{server.url(QStringLiteral("/mark"))};
    for (int site = 0; site < sites; ++site)
        urls.append(server.url(QStringLiteral("/t/%1").arg(site)));
    return urls;
}

// `sweeps` sweeps through check_sites, each compared as soon as it is done.
void sweep_directly(quint64 seed, int sites, int sweeps, std::chrono::milliseconds timeout,
                    Tally &tally)
{
    Schedule schedule(seed, int(timeout.count()));
    TestHttpServer server(
        [&schedule](const QByteArray &target, const Served &) { return schedule.reply(target); });
    const QStringList urls = site_urls(server, sites);
    for (int i = 0; i < sweeps; ++i) {
        const CheckResult result = check_sites(urls, timeout);
        // A late answer's thread may still be writing; its record is made.
        compare(schedule, schedule.sweep(), urls, result, server.served(), "check_sites", tally);
    }
    tally.requests += server.served().size();
}

// The same through the real worker: sweeps back to back (interval 0), each
// result taken as the window takes it, queued, and matched to its sweep by
// order.
void sweep_through_worker(quint64 seed, int sites, int sweeps, Tally &tally)
{
    const qint64 timeout_seconds = korvane::faults::slowdown();
    Schedule schedule(seed, int(timeout_seconds * 1000));
    TestHttpServer server(
        [&schedule](const QByteArray &target, const Served &) { return schedule.reply(target); });
    const QStringList urls = site_urls(server, sites);
    KorvaneThread worker(urls, 0, timeout_seconds);
    QSignalSpy results(&worker, &KorvaneThread::status_updated);
    worker.start();
    QTRY_VERIFY_WITH_TIMEOUT(results.size() >= sweeps, 60000 * korvane::faults::slowdown());
    worker.request_stop();
    QVERIFY(worker.wait(60000));
    QCoreApplication::processEvents();
    const QList<Served> served = server.served();
    for (int i = 0; i < results.size(); ++i) {
        const CheckResult result{results.at(i).at(0).toStringList(),
                                 results.at(i).at(1).toStringList()};
        compare(schedule, i + 1, urls, result, served, "KorvaneThread", tally);
    }
    tally.requests += served.size();
}

void fail_on(const Tally &tally)
{
    for (const QString &line : tally.report)
        qWarning("%s", qPrintable(line));
    QVERIFY2(tally.differences == 0, qPrintable(QStringLiteral("%1 differences in %2 sweeps")
                                                    .arg(tally.differences)
                                                    .arg(tally.sweeps)));
}

} // namespace

class TestFaultTruth : public QObject {
    Q_OBJECT

private slots:
    void every_result_is_what_was_served_data()
    {
        QTest::addColumn<quint64>("seed");
        for (const quint64 seed : {1ull, 7ull, 42ull, 20261221ull})
            QTest::addRow("seed %llu", seed) << seed;
    }
    void every_result_is_what_was_served()
    {
        QFETCH(quint64, seed);
        if (qEnvironmentVariableIsSet("KORVANE_TRUTH_SECONDS"))
            QSKIP("the long run replaces the fixed seeds");
        Tally tally;
        sweep_directly(seed, 8, 4, std::chrono::milliseconds(250 * korvane::faults::slowdown()),
                       tally);
        fail_on(tally);
    }

    void every_worker_result_is_what_was_served()
    {
        if (qEnvironmentVariableIsSet("KORVANE_TRUTH_SECONDS"))
            QSKIP("the long run replaces the fixed seeds");
        Tally tally;
        sweep_through_worker(3, 5, 2, tally);
        fail_on(tally);
        QCOMPARE(tally.sweeps >= 2, true);
    }

    // Fresh seeds for as long as asked, then one run through the worker.
    void long_run()
    {
        const qint64 seconds = korvane::faults::env_number("KORVANE_TRUTH_SECONDS", 0);
        if (seconds <= 0)
            QSKIP("KORVANE_TRUTH_SECONDS is not set");
        Tally tally;
        const quint64 first = quint64(QDateTime::currentMSecsSinceEpoch());
        quint64 seed = first;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < seconds * 1000) {
            sweep_directly(seed++, 20, 10, std::chrono::milliseconds(250), tally);
            if (tally.differences > 0)
                break;
        }
        sweep_through_worker(seed, 10, 10, tally);
        korvane::faults::report(QStringLiteral("Truth"),
                                QStringLiteral("%1 random schedules (seeds %2 to %3), %4 s")
                                    .arg(seed - first + 1)
                                    .arg(first)
                                    .arg(seed)
                                    .arg(clock.elapsed() / 1000),
                                QStringLiteral("sweeps %1, requests %2, differences %3")
                                    .arg(tally.sweeps)
                                    .arg(tally.requests)
                                    .arg(tally.differences),
                                QStringLiteral("-"), korvane::faults::millis(clock.elapsed()),
                                QStringLiteral("-"));
        fail_on(tally);
    }
};

KORVANE_TEST_MAIN(TestFaultTruth)
#include "test_fault_truth.moc"
