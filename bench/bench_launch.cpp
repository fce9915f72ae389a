// The program's start as the user meets it: from starting the process to its
// first painted frame, for the program itself (the release build of
// `korvane`, with its resources) on a store of 6 sites, beside the bare
// window of the same widgets in a program of its own. Each is started in
// turn, with the first-frame hook preloaded into both; the median of the
// pairs is the figure. The sites hang on a loopback server while a program
// starts, so no sweep can bring a result into the measurement.

#include "bench/bench_common.h"
#include "bench/loopback_server.h"
#include "bench/window_support.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace bench = korvane::bench;

namespace {

constexpr int site_count = 6;

struct Launch {
    double frame_ms = -1;       // start of the process to its first frame
    double application_ms = -1; // start of the process to its application object
    std::string error;
};

long long now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               bench::Clock::now().time_since_epoch())
        .count();
}

// Starts `program` with the hook preloaded and reads the hook's line.
Launch launch(const QString &program, const QStringList &arguments, const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("NO_PROXY"), QStringLiteral("*"));
    environment.insert(QStringLiteral("no_proxy"), QStringLiteral("*"));
    const QString preload = environment.value(QStringLiteral("LD_PRELOAD"));
    environment.insert(QStringLiteral("LD_PRELOAD"),
                       QStringLiteral(KORVANE_BENCH_FIRST_FRAME_HOOK) +
                           (preload.isEmpty() ? QString() : QStringLiteral(":") + preload));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardErrorFile(QProcess::nullDevice());

    Launch result;
    const long long started_ns = now_ns();
    process.start(program, arguments);
    QByteArray out;
    const auto waited = bench::Clock::now();
    while (!out.contains('\n') && bench::ms_since(waited) < 20000 &&
           process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        out += process.readAllStandardOutput();
    }
    long long application_ns = 0;
    long long frame_ns = 0;
    const int at = out.indexOf("@first-frame ");
    if (at < 0 || std::sscanf(out.constData() + at, "@first-frame %lld %lld", &application_ns,
                              &frame_ns) != 2)
        result.error = program.toStdString() + " painted no frame";
    else {
        result.frame_ms = double(frame_ns - started_ns) / 1e6;
        result.application_ms = double(application_ns - started_ns) / 1e6;
    }
    // The hook has asked it to quit; a program that does not is ended.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    bench::prepare_process();
    QCoreApplication app(argc, argv);
    int pairs = 10;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pairs=", 8) == 0)
            pairs = std::max(1, std::atoi(argv[i] + 8));
    }

    const QTemporaryDir ours_home;
    const QTemporaryDir bare_home;
    bench::LoopbackServer server;
    const QStringList sites = bench::numbered_urls(
        QString::fromStdString(server.url("127.0.0.1", "/s")), site_count, QStringLiteral("/hang"));
    bench::seed_store(ours_home.path(), sites, bench::quiet_settings(10));

    bench::Row row;
    row.measure = "Program, 6 sites: start of the process to its first painted frame";
    row.goal = bench::Goal::ratio_at_most(1.2, "<= 1.2x bare window");
    // The program fills an empty store with its built-in sites, which are
    // not on the loopback: it is only started on the seeded one.
    if (korvane::store::read_websites(
            korvane::store::open_store(korvane::store::store_file(ours_home.path())).get())
            .size() != std::size_t(site_count))
        row.error = "the store could not be seeded";

    std::vector<double> ours, base, ratios, ours_application, base_application;
    // The first pair warms the file caches for both and is not counted.
    for (int pair = 0; row.error.empty() && pair <= pairs; ++pair) {
        server.set_hanging(true);
        const Launch mine = launch(QStringLiteral(KORVANE_BENCH_PROGRAM), {}, ours_home.path());
        server.set_hanging(false);
        const Launch bare =
            launch(QStringLiteral(KORVANE_BENCH_BARE_PROGRAM), sites, bare_home.path());
        row.error = mine.error.empty() ? bare.error : mine.error;
        if (pair == 0 || !row.error.empty())
            continue;
        ours.push_back(mine.frame_ms);
        base.push_back(bare.frame_ms);
        ratios.push_back(mine.frame_ms / bare.frame_ms);
        ours_application.push_back(mine.application_ms);
        base_application.push_back(bare.application_ms);
    }
    if (row.error.empty()) {
        row.value = bench::median(ours);
        row.ours = bench::format_ms(row.value);
        row.baseline = bench::format_ms(bench::median(base)) + " bare window";
        row.ratio = bench::median(ratios);
        row.note = "median of " + std::to_string(pairs) + " pairs; application object after " +
                   bench::format_ms(bench::median(ours_application)) + " (bare " +
                   bench::format_ms(bench::median(base_application)) + ")";
    }
    bench::print_row(row);
    return row.error.empty() ? 0 : 1;
}
