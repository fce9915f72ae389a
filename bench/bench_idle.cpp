// The running program at rest: CPU share and resident memory of the test
// build of the program over a stretch of time, with 6 sites that all answer
// and with 1,000 sites half of which fail, beside the bare window with the
// same timers and a sleeping worker. All three run at the same time, each
// with a HOME of its own.

#include "bench/bench_common.h"
#include "bench/loopback_server.h"
#include "bench/window_support.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace bench = korvane::bench;

namespace {

struct Options {
    // After each program's first sweep has reached its server: time for the
    // result to be handled before the measurement starts.
    int settle_seconds = 12;
    int measure_seconds = 30;
};

// Unknown arguments are passed over. atoi gives 0 for text that is no number, so "--seconds=abc"
// measures for 1 second and "--settle=-3" settles for 0.
Options parse_options(int argc, char **argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            options.measure_seconds = std::max(1, std::atoi(argv[i] + 10));
        else if (std::strncmp(argv[i], "--settle=", 9) == 0)
            options.settle_seconds = std::max(0, std::atoi(argv[i] + 9));
    }
    return options;
}

// One program under measurement, with its home directory, its process and its samples. An empty
// error means the figures may be used; once it is set, the later steps of main leave the subject's
// samples alone.
struct Subject {
    Subject(const QString &name, const QString &program)
        : name(name)
        , program(program)
        , home(std::make_unique<QTemporaryDir>())
    {
    }

    QString name;
    QString program;
    // Declared before the process, so it is destroyed after it: the directory is not removed while
    // the program in it still runs.
    std::unique_ptr<QTemporaryDir> home;
    std::unique_ptr<QProcess> process;
    // The CPU figures are running totals since the process began, so only the difference between
    // start and end says anything about the time at rest.
    long long ticks_start = -1;
    long long ticks_end = -1;
    long long ns_start = -1;
    long long ns_end = -1;
    long rss_kib = -1;
    long peak_kib = -1;
    std::string error;

    void sample_start()
    {
        const qint64 pid = process->processId();
        ticks_start = bench::proc_cpu_ticks(pid);
        ns_start = bench::process_cpu_ns(pid);
    }
    // Has to be called before stop, because the /proc entry and the CPU-time clock go away with
    // the process.
    void sample_end()
    {
        const qint64 pid = process->processId();
        ticks_end = bench::proc_cpu_ticks(pid);
        ns_end = bench::process_cpu_ns(pid);
        rss_kib = bench::proc_status_kib(std::to_string(pid), "VmRSS");
        peak_kib = bench::proc_status_kib(std::to_string(pid), "VmHWM");
        // One failed reading spoils the difference: with a start of -1 the whole total at the end
        // would pass for time used at rest.
        if (ticks_start < 0 || ticks_end < 0 || ns_start < 0 || ns_end < 0)
            error = "its CPU time could not be read";
    }
    // 100 stands for one core kept busy, and several threads together can go above it. 60,000,000
    // ns over 30 s is 0.06 / 30 * 100 = 0.2 %.
    double cpu_percent(double seconds) const
    {
        return double(ns_end - ns_start) / 1e9 / seconds * 100;
    }
};

void start(Subject &subject)
{
    // Begins with this process's own environment, so the proxy variables that prepare_process
    // removed are absent in the child too.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), subject.home->path());
    environment.insert(QStringLiteral("KORVANE_TEST_HOME"), subject.home->path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("NO_PROXY"), QStringLiteral("*"));
    environment.insert(QStringLiteral("no_proxy"), QStringLiteral("*"));
    subject.process = std::make_unique<QProcess>();
    subject.process->setProcessEnvironment(environment);
    subject.process->setProgram(subject.program);
    // Keeps the programs' output out of the summary table. It also means there is no pipe to drain
    // while main sleeps.
    subject.process->setStandardOutputFile(QProcess::nullDevice());
    subject.process->setStandardErrorFile(QProcess::nullDevice());
    subject.process->start();
    if (!subject.process->waitForStarted(5000))
        subject.error = "did not start: " + subject.process->errorString().toStdString();
}

// False also for a subject whose process has not been created yet, so stop may be called on it.
bool running(const Subject &subject)
{
    return subject.process && subject.process->state() == QProcess::Running;
}

void stop(Subject &subject)
{
    if (!running(subject))
        return;
    // Asks first and gives the program 5 seconds to end by itself; only then is it killed. The
    // second wait collects the killed process before its QProcess is destroyed.
    subject.process->terminate();
    if (!subject.process->waitForFinished(5000)) {
        subject.process->kill();
        subject.process->waitForFinished(5000);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before the application object and the servers, so the environment is changed before
    // they are set up.
    bench::prepare_process();
    QCoreApplication app(argc, argv);
    const Options options = parse_options(argc, argv);

    // The answering sites of each program on a server of their own, so that
    // each one's sweep can be seen to have happened.
    const bench::LoopbackServer six_server;
    const bench::LoopbackServer thousand_server;
    const bench::RefusedPort refused;

    Subject six(QStringLiteral("6 sites"), QStringLiteral(KORVANE_BENCH_APP));
    Subject thousand(QStringLiteral("1,000 sites"), QStringLiteral(KORVANE_BENCH_APP));
    Subject bare(QStringLiteral("bare"), QStringLiteral(KORVANE_BENCH_BARE_IDLE));

    QStringList six_sites;
    for (int i = 0; i < 6; ++i)
        six_sites.append(
            QString::fromStdString(six_server.url("127.0.0.1", "/i" + std::to_string(i) + "/200")));
    QStringList thousand_sites;
    const QString refused_base =
        QStringLiteral("http://127.0.0.1:%1/t").arg(static_cast<int>(refused.port()));
    // Even numbers go to the answering server and odd ones to the refused port, 500 of each. That
    // is why 500 requests are waited for below, and not 1,000.
    for (int i = 0; i < 1000; ++i) {
        thousand_sites.append(i % 2 ? refused_base + QString::number(i)
                                    : QString::fromStdString(thousand_server.url(
                                          "127.0.0.1", "/t" + std::to_string(i) + "/200")));
    }
    // The stores are written before the programs start, so that the sites are there for the first
    // sweep. The bare window gets no sites.
    bench::seed_store(six.home->path(), six_sites, bench::quiet_settings(10));
    bench::seed_store(thousand.home->path(), thousand_sites, bench::quiet_settings(10));

    for (Subject *subject : {&six, &thousand, &bare})
        start(*subject);

    // Start-up and the first sweep are not rest: wait for both sweeps, then
    // for their results to be handled.
    const auto sweeps_started = bench::Clock::now();
    // Both sweeps share one limit of 30 seconds. Running into it does not end the program: the
    // request counts are looked at again after the measurement, and a shortfall becomes that
    // subject's error.
    while ((six_server.requests() < 6 || thousand_server.requests() < 500) &&
           bench::ms_since(sweeps_started) < 30000)
        QThread::msleep(50);
    QThread::sleep(static_cast<unsigned long>(options.settle_seconds));
    // The three samples are taken back to back, so one wall-clock span serves for all of them.
    for (Subject *subject : {&six, &thousand, &bare}) {
        if (subject->error.empty() && !running(*subject))
            subject->error = "ended before the measurement";
        if (subject->error.empty())
            subject->sample_start();
    }
    const auto start_time = bench::Clock::now();
    QThread::sleep(static_cast<unsigned long>(options.measure_seconds));
    // The time that really passed, since a sleep may last longer than asked; dividing by the
    // requested seconds would overstate the CPU share.
    const double seconds = bench::ms_since(start_time) / 1000;
    for (Subject *subject : {&six, &thousand, &bare}) {
        if (!subject->error.empty())
            continue;
        if (!running(*subject))
            subject->error = "ended during the measurement";
        else
            subject->sample_end();
    }
    // All three keep running until the last end sample is taken, so no subject is measured on a
    // machine already relieved of another.
    for (Subject *subject : {&six, &thousand, &bare})
        stop(*subject);

    // An error set earlier is kept, because it lies nearer to the cause than a missing sweep does.
    if (six.error.empty() && six_server.requests() < 6)
        six.error = "its sweep never reached the server";
    if (thousand.error.empty() && thousand_server.requests() < 500)
        thousand.error = "its sweep never reached the server";

    const std::string span = " over " + std::to_string(options.measure_seconds) + " s";
    // The -1 never reaches a row: when the bare window failed, its error becomes the error of each
    // row and the figures are skipped.
    const double bare_cpu = bare.error.empty() ? bare.cpu_percent(seconds) : -1;
    const auto cpu_row = [&](const Subject &subject, const bench::Goal &goal) {
        bench::Row row;
        // The label is chosen by address, so the lambda has to be given `six` itself; a copy would
        // be labelled as half failing.
        row.measure = "Idle CPU, " + subject.name.toStdString() +
                      (&subject == &six ? " all answering" : " half failing") + span;
        // The subject's own error comes first. A failed bare window spoils the row as well, since
        // there is nothing left to divide by.
        row.error = subject.error.empty() ? bare.error : subject.error;
        if (row.error.empty()) {
            row.value = subject.cpu_percent(seconds);
            row.ours = bench::format_percent(row.value) + " of a core";
            row.baseline = bench::format_percent(bare_cpu) + " bare window";
            // 0.22 % against 0.20 % for the bare window gives 1.10x, which meets the limit of 1.2.
            row.ratio = row.value / bare_cpu;
            // The clock ticks of /proc/<pid>/stat, for comparison; 10 ms each
            // is coarse for programs at rest, so the figure is the CPU clock.
            row.note = "utime+stime " + std::to_string(subject.ticks_end - subject.ticks_start) +
                       " vs " + std::to_string(bare.ticks_end - bare.ticks_start) + " ticks";
        }
        row.goal = goal;
        bench::print_row(row);
    };
    cpu_row(six, bench::Goal::ratio_at_most(1.2, "<= 1.2x bare window"));
    // Judged by the CPU share alone; the ratio to the bare window is still printed, but has no
    // part in the verdict.
    cpu_row(thousand, bench::Goal::value_below(5, "< 5 % of a core"));

    const auto rss_row = [&](const Subject &subject) {
        bench::Row row;
        row.measure = "Idle memory (VmRSS), " + subject.name.toStdString();
        row.error = subject.error.empty() ? bare.error : subject.error;
        if (row.error.empty()) {
            row.value = double(subject.rss_kib);
            row.ours = bench::format_kib(double(subject.rss_kib));
            row.baseline = bench::format_kib(double(bare.rss_kib)) + " bare window";
            row.ratio = double(subject.rss_kib) / double(bare.rss_kib);
            // The peak is never reset for these programs, so it covers start-up and the first
            // sweep too, while VmRSS is the size at the end of the measurement.
            row.note = "peak " + bench::format_kib(double(subject.peak_kib));
        }
        row.goal = bench::Goal::info();
        bench::print_row(row);
    };
    rss_row(six);
    rss_row(thousand);
    // A missed goal or a failed subject shows in the rows only, not in the exit status.
    return 0;
}
