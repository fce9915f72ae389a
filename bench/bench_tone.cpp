// The first alarm's tone: from the call to the tone heard, on a sound server
// of the benchmark's own (a null sink, recorded as the tone's tests record
// it). The tone loads its audio module, and with it Qt Multimedia and the
// sound server's libraries, at its first sound; the baseline is a process
// that loaded the module before the alarm, as when those libraries were
// linked into the program and loaded at its start. Each figure comes from a
// fresh process, so that nothing of the first tone is loaded beforehand; the
// median of the pairs is the figure.

#include "bench/bench_common.h"
#include "config/build_config.h"
#include "tests/support/pulse_sink.h"
#include "tests/support/recorded_tone.h"
#include "tone/tone.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLibrary>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace bench = korvane::bench;
using korvane::testing::PulseSink;
using namespace korvane::testing::heard;

namespace {

constexpr int pitch_hz = 1000;

// In a fresh process: the milliseconds from the call to the tone heard, or
// a negative figure with the reason on standard error.
double first_tone_ms(bool module_loaded_before)
{
    PulseSink sink;
    QString failure = sink.start();
    if (failure.isEmpty())
        failure = sink.record(prompt_recorder_ms);
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return -1;
    }
    // The recording runs before the alarm, as the sink does on a desktop.
    QTest::qWait(300);
    if (module_loaded_before) {
        QLibrary module(korvane::build::tone_module().value(0));
        if (!module.load()) {
            std::fprintf(stderr, "%s\n", qPrintable(module.errorString()));
            return -1;
        }
    }
    korvane::ToneGenerator tone({}, korvane::build::tone_module());
    const qint64 called = sink.frames();
    tone.play(pitch_hz, 2000);
    const QDeadlineTimer deadline(5000);
    qint64 onset = -1;
    while (onset < 0 && !deadline.hasExpired()) {
        QTest::qWait(2);
        onset = onset_of(sink.samples(), called, pitch_hz);
    }
    if (onset < 0) {
        std::fprintf(stderr, "the tone was never heard\n");
        return -1;
    }
    return frames_to_ms(onset - called);
}

// Runs this program once more as a child that sounds one first tone.
double run_child(const QString &mode, std::string &error)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child=") + mode});
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished(5000);
    }
    double ms = -1;
    const QByteArray out = child.readAllStandardOutput();
    const int at = out.indexOf("@tone-heard ");
    if (at < 0 || std::sscanf(out.constData() + at, "@tone-heard %lf", &ms) != 1 || ms < 0)
        error = "the " + mode.toStdString() + " child heard no tone";
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    bench::prepare_process();
    QCoreApplication app(argc, argv);
    int pairs = 8;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--child=lazy") == 0 ||
            std::strcmp(argv[i], "--child=loaded") == 0) {
            const double ms = first_tone_ms(std::strcmp(argv[i], "--child=loaded") == 0);
            std::printf("@tone-heard %.3f\n", ms);
            return ms < 0 ? 1 : 0;
        }
        if (std::strncmp(argv[i], "--pairs=", 8) == 0)
            pairs = std::max(1, std::atoi(argv[i] + 8));
    }

    bench::Row row;
    row.measure = "Tone, first alarm: the call to the tone heard, its audio module loaded then";
    row.goal = bench::Goal::value_at_most(100, "<= 100 ms");
    if (!PulseSink::installed())
        row.error = "pulseaudio and parec are not installed";
    std::vector<double> lazy, loaded, ratios;
    // The first pair warms the file caches for both and is not counted.
    for (int pair = 0; row.error.empty() && pair <= pairs; ++pair) {
        const double late = run_child(QStringLiteral("lazy"), row.error);
        const double early = run_child(QStringLiteral("loaded"), row.error);
        if (pair == 0 || !row.error.empty())
            continue;
        lazy.push_back(late);
        loaded.push_back(early);
        ratios.push_back(late / std::max(early, 0.001));
    }
    if (row.error.empty()) {
        row.value = bench::median(lazy);
        row.ours = bench::format_ms(row.value);
        row.baseline = bench::format_ms(bench::median(loaded)) + " module loaded at start";
        row.ratio = bench::median(ratios);
        // The output takes its samples in periods of about 10 ms, so most
        // figures fall on the same few values: the means show the rest.
        const auto mean = [](const std::vector<double> &values) {
            double sum = 0;
            for (const double value : values)
                sum += value;
            return sum / double(values.size());
        };
        row.note = "median of " + std::to_string(pairs) + " pairs, each a fresh process; means " +
                   bench::format_ms(mean(lazy)) + " and " + bench::format_ms(mean(loaded));
    }
    bench::print_row(row);
    return row.error.empty() ? 0 : 1;
}
