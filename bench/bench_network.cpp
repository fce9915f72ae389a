// The sweep against a plain socket loop over the same loopback URLs, and a
// huge body against a tiny one. Every figure is a median of interleaved
// pairs, so drift on a busy machine hits both sides alike.

#include "bench/bench_common.h"
#include "bench/loopback_server.h"
#include "bench/socket_loop.h"
#include "bench/summary_reporter.h"
#include "bench/timed_benchmark.h"
#include "monitor/site_check.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace bench = korvane::bench;

namespace {

constexpr int sweep_urls = 1000;
constexpr qint64 timeout_seconds = 10;

// The same URLs in the two string types the two sides take, with the set of those that should be
// found available.
struct SweepInput {
    std::vector<std::string> urls;
    QStringList qurls;
    std::set<std::string> expected_available;
};

// Thirds of 200, 404 and 301 (to a 200 on the same host), each URL distinct.
SweepInput sweep_input(const bench::LoopbackServer &server, const std::vector<std::string> &hosts)
{
    static const char *const kinds[] = {"200", "404", "301"};
    SweepInput input;
    for (int i = 0; i < sweep_urls; ++i) {
        // With one host the index is always 0; with 1,000 hosts each URL gets a host of its own.
        const std::string &host = hosts[static_cast<std::size_t>(i) % hosts.size()];
        // 1,000 URLs give 334 of kind 200, 333 of 404 and 333 of 301.
        const char *kind = kinds[i % 3];
        const std::string url = server.url(host, "/s" + std::to_string(i) + "/" + kind);
        input.urls.push_back(url);
        input.qurls.append(QString::fromStdString(url));
        // A redirect counts as available under the URL that was asked for, so 334 + 333 = 667 URLs
        // are expected.
        if (kind[0] != '4')
            input.expected_available.insert(url);
    }
    return input;
}

// An empty text when `available` is what the server's answers call for.
std::string wrong_split(const char *who, const std::vector<std::string> &available,
                        const SweepInput &input)
{
    // Compared as sets, because the order in which the sites are reported does not matter.
    const std::set<std::string> got(available.begin(), available.end());
    if (got == input.expected_available)
        return {};
    return std::string(who) + " found " + std::to_string(got.size()) + " of " +
           std::to_string(input.urls.size()) + " available, expected " +
           std::to_string(input.expected_available.size());
}

std::vector<std::string> to_std(const QStringList &list)
{
    std::vector<std::string> out;
    for (const QString &url : list)
        out.push_back(url.toStdString());
    return out;
}

void sweep(benchmark::State &state, bool distinct_hosts)
{
    std::vector<std::string> hosts;
    if (distinct_hosts) {
        for (int i = 0; i < sweep_urls; ++i)
            hosts.push_back(bench::distinct_loopback_address(i));
    } else {
        hosts.push_back("127.0.0.1");
    }
    // Made from the same hosts as the URLs and kept for the whole function, so it is there for the
    // checks before timing and for every round.
    const bench::LoopbackServer server(hosts);
    const SweepInput input = sweep_input(server, hosts);

    // Once each before timing: both must split the URLs the same way.
    std::string wrong = wrong_split(
        "check_sites", to_std(korvane::check_sites(input.qurls, timeout_seconds).available), input);
    // Runs only when the first check passed, so the message names the first side that went wrong.
    // A side that skipped or misjudged URLs would make the times compare different work.
    if (wrong.empty())
        wrong = wrong_split("socket loop", bench::socket_loop(input.urls).available, input);
    if (!wrong.empty()) {
        state.SkipWithError(wrong.c_str());
        return;
    }

    std::vector<double> ours;
    std::vector<double> base;
    std::vector<double> ratios;
    // The side that goes first changes with each round. If going second is an advantage, or the
    // machine slowly gets busier, neither side gains from it throughout.
    bool base_first = true;
    for (auto _ : state) {
        double ours_ms = 0;
        double base_ms = 0;
        const auto run_ours = [&] {
            const auto start = bench::Clock::now();
            // Keeps the compiler from dropping a call whose result nobody reads.
            benchmark::DoNotOptimize(korvane::check_sites(input.qurls, timeout_seconds));
            ours_ms = bench::ms_since(start);
        };
        const auto run_base = [&] {
            const auto start = bench::Clock::now();
            benchmark::DoNotOptimize(bench::socket_loop(input.urls));
            base_ms = bench::ms_since(start);
        };
        if (base_first) {
            run_base();
            run_ours();
        } else {
            run_ours();
            run_base();
        }
        base_first = !base_first;
        // Only our side is given as the iteration time; the baseline travels in the counters.
        state.SetIterationTime(ours_ms / 1000);
        ours.push_back(ours_ms);
        base.push_back(base_ms);
        // Taken within the pair, whose two runs saw much the same machine. For (10, 5), (12, 12)
        // and (30, 10) the ratios are 2, 1 and 3 with median 2, while the medians 12 and 10 would
        // give 1.2. So the printed ratio need not equal the two printed times divided.
        ratios.push_back(ours_ms / base_ms);
    }
    state.counters["ours_ms"] = bench::median(ours);
    state.counters["base_ms"] = bench::median(base);
    state.counters["ratio"] = bench::median(ratios);
    // Milliseconds for the whole sweep become microseconds for one URL: 50 ms * 1000 / 1000 URLs
    // is 50 us.
    state.counters["per_url_us"] = bench::median(ours) * 1000 / sweep_urls;
}

// Checks of one URL with a 100 MB body against checks of a tiny one, and the
// growth of the peak resident size while the huge ones run.
void huge_body(benchmark::State &state, const char *last_segment)
{
    const bench::LoopbackServer server;
    const QStringList tiny{QString::fromStdString(server.url("127.0.0.1", "/b/tiny"))};
    const QStringList huge{
        QString::fromStdString(server.url("127.0.0.1", std::string("/b/") + last_segment))};
    constexpr int calls = 10;

    // Warm: the first request of a process sets up libcurl's own state.
    for (int i = 0; i < 3; ++i) {
        // Each list holds a single URL, so equality means that this URL was found available. It
        // also guards the timing: a check that failed early would look fast.
        if (korvane::check_sites(tiny, timeout_seconds).available != tiny ||
            korvane::check_sites(huge, timeout_seconds).available != huge) {
            state.SkipWithError("a 200 with a huge or tiny body was not found available");
            return;
        }
    }

    // Read after the warm-up, so what the first requests set up once is not counted as growth from
    // the huge bodies.
    const long rss_before = bench::proc_status_kib("self", "VmRSS");
    const bool peak_reset = bench::reset_peak_rss();
    // Begins at the size before the loop, so the growth can never come out negative.
    long rss_max = rss_before;
    std::vector<double> ours;
    std::vector<double> base;
    std::vector<double> ratios;
    for (auto _ : state) {
        auto start = bench::Clock::now();
        for (int i = 0; i < calls; ++i)
            benchmark::DoNotOptimize(korvane::check_sites(tiny, timeout_seconds));
        // The average of ten calls, which evens out single slow ones: 25 ms for the ten is 2.5 ms
        // a check.
        const double base_ms = bench::ms_since(start) / calls;
        start = bench::Clock::now();
        for (int i = 0; i < calls; ++i) {
            benchmark::DoNotOptimize(korvane::check_sites(huge, timeout_seconds));
            // A sample after each check stands in for the peak where the peak cannot be reset. It
            // sees only what is still resident once the call has returned.
            rss_max = std::max(rss_max, bench::proc_status_kib("self", "VmRSS"));
        }
        const double ours_ms = bench::ms_since(start) / calls;
        state.SetIterationTime(ours_ms / 1000);
        ours.push_back(ours_ms);
        base.push_back(base_ms);
        ratios.push_back(ours_ms / base_ms);
    }
    // The kernel's peak also catches memory that was freed again within a check, but it is used
    // only after a successful reset; otherwise it might date from before the loop.
    if (peak_reset)
        rss_max = std::max(rss_max, bench::proc_status_kib("self", "VmHWM"));
    state.counters["ours_ms"] = bench::median(ours);
    state.counters["base_ms"] = bench::median(base);
    state.counters["ratio"] = bench::median(ratios);
    state.counters["growth_kib"] = double(rss_max - rss_before);
    // Passed on so that the memory row can say which of the two ways of measuring its figure comes
    // from.
    state.counters["peak_reset"] = peak_reset ? 1 : 0;
}

void print_rows(const bench::SummaryReporter &reporter)
{
    const auto sweep_row = [&](const char *name, const char *measure, double limit,
                               const char *goal) {
        const auto result = reporter.result(name);
        if (!result.found)
            return;
        bench::Row row;
        row.measure = measure;
        // The figures below are filled in even after an error; print_row then puts a dash for ours
        // and the ratio and shows the error as the note.
        row.error = result.error;
        row.ours = bench::format_ms(result["ours_ms"]);
        row.baseline = bench::format_ms(result["base_ms"]) + " socket loop";
        row.ratio = result["ratio"];
        row.goal = bench::Goal::ratio_at_most(limit, goal);
        row.note = bench::format_us(result["per_url_us"]) + " per URL";
        bench::print_row(row);
    };
    sweep_row("sweep/one_host", "Sweep, 1,000 URLs on one host", 1.0, "<= 1.0x socket loop");
    sweep_row("sweep/distinct_hosts", "Sweep, 1,000 URLs on distinct hosts", 1.5,
              "<= 1.5x socket loop");

    // One run yields two rows: the time is judged by its ratio to the tiny body, the memory by its
    // absolute growth.
    const auto huge_rows = [&](const char *name, const char *what) {
        const auto result = reporter.result(name);
        if (!result.found)
            return;
        bench::Row time;
        time.measure = std::string("Huge body (100 MB, ") + what + "), one check";
        time.error = result.error;
        time.ours = bench::format_ms(result["ours_ms"]);
        time.baseline = bench::format_ms(result["base_ms"]) + " tiny body";
        time.ratio = result["ratio"];
        time.goal = bench::Goal::ratio_at_most(2.0, "<= 2x tiny body");
        bench::print_row(time);

        bench::Row memory;
        memory.measure = std::string("Huge body (100 MB, ") + what + "), memory growth";
        memory.error = result.error;
        memory.value = result["growth_kib"];
        memory.ours = bench::format_kib(memory.value);
        memory.baseline = "-";
        // The limit is strict: a growth of exactly 1024 KiB misses the goal.
        memory.goal = bench::Goal::value_below(1024, "< 1 MiB");
        memory.note = result["peak_reset"] > 0 ? "peak RSS (VmHWM) over the checks"
                                               : "largest VmRSS seen after a check";
        bench::print_row(memory);
    };
    huge_rows("huge_body/content_length", "Content-Length");
    huge_rows("huge_body/chunked", "chunked");
}

} // namespace

int main(int argc, char **argv)
{
    bench::prepare_process();
    // libcurl's global set-up comes before the first request, and its clean-up at the end follows
    // the last one.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    benchmark::Initialize(&argc, argv);

    // These names are the keys print_rows looks up, so a change here needs the same change there.
    // The last argument is handed on to the function: whether the hosts are distinct, or the last
    // part of the huge body's URL.
    bench::register_timed("sweep/one_host", 8, sweep, false);
    bench::register_timed("sweep/distinct_hosts", 8, sweep, true);
    bench::register_timed("huge_body/content_length", 20, huge_body, "huge");
    bench::register_timed("huge_body/chunked", 20, huge_body, "huge-chunked");

    bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Called after the run, when the reporter holds the results it reads.
    print_rows(reporter);
    benchmark::Shutdown();
    curl_global_cleanup();
    return 0;
}
