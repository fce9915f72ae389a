/*
 * Checks the tone from its samples up to its playback. ToneSamples is read directly and judged by
 * counted zero crossings and peaks, for pitch, length, fades and extreme arguments. ToneMix is
 * read the same way across the point where one tone replaces another. ToneGenerator is driven
 * through play and stop, with time limits far below the tone's length to show that no call waits
 * for it, and with modules that cannot play to show that the fallback runs. The sample tests need
 * no audio device, while the generator tests depend on the event loop being run between calls.
 */
#include "compat/audio_output.h"
#include "config/build_config.h"
#include "tests/support/test_main.h"
#include "tone/tone.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QVector>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

using korvane::ToneGenerator;
using korvane::ToneMix;
using korvane::ToneSamples;

namespace {

constexpr qint64 int64_max = std::numeric_limits<qint64>::max();
constexpr qint64 int64_min = std::numeric_limits<qint64>::min();
constexpr int amplitude = ToneSamples::amplitude;

// Collects a whole tone in reads of at most 997 frames, so that the joins between reads fall at
// varying points of the wave. A read that gives nothing before at_end ends the loop instead of
// spinning, and the result is cut to what arrived. The length must fit an int, so this is not for
// the huge durations.
QVector<qint16> read_all(ToneSamples &samples)
{
    QVector<qint16> out(int(samples.total_frames()));
    qint64 done = 0;
    while (!samples.at_end()) {
        const qint64 got =
            samples.read(out.data() + done, std::min<qint64>(997, out.size() - done));
        if (got <= 0)
            break;
        done += got;
    }
    out.resize(int(done));
    return out;
}

// The range is half open and clipped to the samples, so a caller may reach past either end. An
// empty range gives 0.
int peak(const QVector<qint16> &s, int from, int to)
{
    int result = 0;
    for (int i = std::max(from, 0); i < std::min(to, int(s.size())); ++i)
        result = std::max(result, std::abs(int(s[i])));
    return result;
}

// Rising zero crossings: one per cycle of a tone below the Nyquist limit.
int rising_crossings(const QVector<qint16> &s, int from, int to)
{
    int count = 0;
    for (int i = std::max(from, 1); i < std::min(to, int(s.size())); ++i)
        if (s[i - 1] < 0 && s[i] >= 0)
            ++count;
    return count;
}

// The process's address space in kB, or -1 where /proc is not there.
qint64 virtual_size_kb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The value follows the seven characters of "VmSize:", so a line such as "VmSize:   123456 kB"
    // gives 123456.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Linux lists one directory per thread here. Without /proc the list is empty and the result 0,
// which the caller takes as no count.
int thread_count()
{
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name with _data first,
// running the test once per row. As Q_OBJECT stands in a .cpp file, the moc output has to be
// included at the end.
class TestTone : public QObject {
    Q_OBJECT

private slots:
    void frequency_data();
    void frequency();
    void clamping_data();
    void clamping();
    void length_data();
    void length();
    void no_frames_without_duration_data();
    void no_frames_without_duration();
    void huge_durations_data();
    void huge_durations();
    void fades_data();
    void fades();

    void mix_changes_over_smoothly_data();
    void mix_changes_over_smoothly();

    void generator_never_blocks();
    void generator_falls_back_data();
    void generator_falls_back();
    void generator_zero_duration_stops_and_plays_nothing_data();
    void generator_zero_duration_stops_and_plays_nothing();
    void generator_destroyed_while_playing();
};

void TestTone::frequency_data()
{
    QTest::addColumn<int>("rate");
    QTest::addColumn<qint64>("requested");
    QTest::addColumn<int>("played");

    QTest::newRow("440 Hz") << 44100 << qint64(440) << 440;
    QTest::newRow("1000 Hz") << 44100 << qint64(1000) << 1000;
    QTest::newRow("5000 Hz") << 44100 << qint64(5000) << 5000;
    QTest::newRow("1000 Hz at 48000") << 48000 << qint64(1000) << 1000;
    QTest::newRow("lowest") << 44100 << qint64(20) << 20;
    QTest::newRow("highest") << 44100 << qint64(20000) << 20000;
    // Half of 8000 is 4000, and the highest pitch allowed is one below that.
    QTest::newRow("clamped below Nyquist at 8000") << 8000 << qint64(25000) << 3999;
}

// Counted over the middle second of three, clear of the fades.
void TestTone::frequency()
{
    QFETCH(int, rate);
    QFETCH(qint64, requested);
    QFETCH(int, played);

    ToneSamples samples(requested, 3000, rate);
    QCOMPARE(samples.frequency(), played);
    const QVector<qint16> s = read_all(samples);
    QCOMPARE(s.size(), 3 * rate);
    // The window is exactly one second of frames, so the count of crossings is the pitch in Hz.
    // Where the window cuts the wave can add or lose one, hence the tolerance.
    const int crossings = rising_crossings(s, rate, 2 * rate);
    QVERIFY2(std::abs(crossings - played) <= 1,
             qPrintable(QStringLiteral("%1 crossings for %2 Hz").arg(crossings).arg(played)));
}

// The expected pitch is held between 20 Hz and the lower of 20000 Hz and one below half the rate.
// The rows sit on, just below and beyond these limits, and at both ends of qint64, where narrowing
// to int before clamping would give a wrong pitch.
void TestTone::clamping_data()
{
    QTest::addColumn<qint64>("requested");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("expected");

    QTest::newRow("zero") << qint64(0) << 44100 << 20;
    QTest::newRow("negative") << qint64(-5) << 44100 << 20;
    QTest::newRow("just below floor") << qint64(19) << 44100 << 20;
    QTest::newRow("floor") << qint64(20) << 44100 << 20;
    QTest::newRow("inside") << qint64(1000) << 44100 << 1000;
    QTest::newRow("ceiling") << qint64(20000) << 44100 << 20000;
    QTest::newRow("above ceiling") << qint64(25000) << 44100 << 20000;
    QTest::newRow("qint64 max") << int64_max << 44100 << 20000;
    QTest::newRow("qint64 min") << int64_min << 44100 << 20;
    QTest::newRow("Nyquist at 8000") << qint64(25000) << 8000 << 3999;
    QTest::newRow("at Nyquist at 8000") << qint64(4000) << 8000 << 3999;
    QTest::newRow("below Nyquist at 8000") << qint64(3999) << 8000 << 3999;
    QTest::newRow("qint64 max at 8000") << int64_max << 8000 << 3999;
    QTest::newRow("floor at 8000") << qint64(19) << 8000 << 20;
    // Here the rate sets the limit: 40000 / 2 - 1 is 19999, just under the fixed ceiling of 20000.
    QTest::newRow("Nyquist just at ceiling") << qint64(20000) << 40000 << 19999;
}

void TestTone::clamping()
{
    QFETCH(qint64, requested);
    QFETCH(int, rate);
    QFETCH(int, expected);

    QCOMPARE(ToneSamples::clamp_frequency(requested, rate), expected);
    // The constructor has to apply the same limits as the static function, or a tone would play at
    // another pitch than the one announced.
    QCOMPARE(ToneSamples(requested, 1000, rate).frequency(), expected);
}

void TestTone::length_data()
{
    QTest::addColumn<qint64>("duration_ms");
    QTest::addColumn<int>("rate");
    QTest::addColumn<qint64>("frames");

    QTest::newRow("one second") << qint64(1000) << 44100 << qint64(44100);
    QTest::newRow("a fade's length") << qint64(10) << 44100 << qint64(441);
    QTest::newRow("one millisecond rounds down") << qint64(1) << 44100 << qint64(44);
    QTest::newRow("seconds and a rest") << qint64(1999) << 44100 << qint64(88155);
    QTest::newRow("48000") << qint64(1500) << 48000 << qint64(72000);
    QTest::newRow("8000") << qint64(1) << 8000 << qint64(8);
    // 0.999 of a frame rounds down to none, so a positive duration can still give an empty tone.
    QTest::newRow("less than a frame") << qint64(1) << 999 << qint64(0);
}

// Read in odd-sized chunks to the end: exactly total_frames, nothing written
// beyond what a read reports.
void TestTone::length()
{
    QFETCH(qint64, duration_ms);
    QFETCH(int, rate);
    QFETCH(qint64, frames);

    ToneSamples samples(1000, duration_ms, rate);
    QCOMPARE(samples.total_frames(), frames);

    // A marker put into the whole chunk before each read. Any slot past the reported count that no
    // longer holds it was written without being reported.
    constexpr qint16 untouched = 0x7abc;
    QVector<qint16> chunk(997);
    qint64 total = 0;
    for (;;) {
        chunk.fill(untouched);
        // With full chunks, 44100 frames come as 44 reads of 997 and one of 232, and the next read
        // returns 0 and ends the loop.
        const qint64 got = samples.read(chunk.data(), chunk.size());
        QVERIFY(got >= 0 && got <= chunk.size());
        for (int i = int(got); i < chunk.size(); ++i)
            QCOMPARE(chunk[i], untouched);
        if (got == 0)
            break;
        total += got;
        QCOMPARE(samples.position(), total);
    }
    QCOMPARE(total, frames);
    QVERIFY(samples.at_end());
    // Reading again after the end has to go on giving 0, not start the tone over.
    QCOMPARE(samples.read(chunk.data(), chunk.size()), qint64(0));
}

void TestTone::no_frames_without_duration_data()
{
    QTest::addColumn<qint64>("duration_ms");
    QTest::newRow("zero") << qint64(0);
    QTest::newRow("negative") << qint64(-1);
    QTest::newRow("qint64 min") << int64_min;
}

void TestTone::no_frames_without_duration()
{
    QFETCH(qint64, duration_ms);

    ToneSamples samples(1000, duration_ms, 44100);
    QCOMPARE(samples.total_frames(), qint64(0));
    // An empty tone is at its end before the first read, so a loop on at_end never enters.
    QVERIFY(samples.at_end());
    qint16 out[16];
    std::fill(std::begin(out), std::end(out), qint16(0x7abc));
    QCOMPARE(samples.read(out, 16), qint64(0));
    QVERIFY(std::all_of(std::begin(out), std::end(out), [](qint16 v) { return v == 0x7abc; }));
}

// The lengths need care with overflow: int64_max ms at 44100 is more frames than qint64 holds, so
// the count stops at int64_max.
void TestTone::huge_durations_data()
{
    QTest::addColumn<qint64>("duration_ms");
    QTest::addColumn<int>("rate");
    QTest::addColumn<qint64>("frames");

    QTest::newRow("a billion seconds")
        << qint64(1000000000) * 1000 << 44100 << qint64(44100000000000);
    QTest::newRow("a billion seconds at 48000")
        << qint64(1000000000) * 1000 << 48000 << qint64(48000000000000);
    QTest::newRow("qint64 max saturates") << int64_max << 44100 << int64_max;
    QTest::newRow("qint64 max at 8000 saturates") << int64_max << 8000 << int64_max;
    // At 1000 frames a second one millisecond is one frame, so the largest duration is its own
    // frame count and nothing needs capping.
    QTest::newRow("qint64 max at 1000 exactly fits") << int64_max << 1000 << int64_max;
    // The result fits, but the product of duration and rate does not. Multiplying before dividing
    // would overflow, and capping on that ground would give int64_max instead of this exact count.
    QTest::newRow("qint64 max at 999 just fits") << int64_max << 999 << qint64(9214148664817921031);
}

// Nothing of the whole length is made up front: the count is right without
// overflow, a few chunks read as a tone, and the address space hardly grows.
void TestTone::huge_durations()
{
    QFETCH(qint64, duration_ms);
    QFETCH(int, rate);
    QFETCH(qint64, frames);

    const qint64 size_before = virtual_size_kb();
    auto samples = std::make_unique<ToneSamples>(1000, duration_ms, rate);
    QCOMPARE(samples->total_frames(), frames);

    // At 1000 frames a second the pitch is clamped to 499 Hz, so close to half the rate that the
    // samples swell and sink every 500 frames. A chunk of 4096 spans several swells and so meets
    // the full level.
    QVector<qint16> chunk(4096);
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(samples->read(chunk.data(), chunk.size()), qint64(chunk.size()));
        // The first chunk holds the fade-in, so the level is asked only of the later ones.
        if (i > 0)
            QVERIFY(peak(chunk, 0, chunk.size()) > amplitude * 9 / 10);
    }
    QCOMPARE(samples->position(), qint64(8 * 4096));
    QVERIFY(!samples->at_end());

    // Address space is measured because it also shows memory reserved but not yet touched. A
    // buffer for a billion seconds at 44100 would take about 88 TB, far over the 64 MB allowed.
    if (size_before >= 0) {
        const qint64 growth_kb = virtual_size_kb() - size_before;
        QVERIFY2(growth_kb < 64 * 1024, qPrintable(QStringLiteral("grew by %1 kB").arg(growth_kb)));
    }
}

void TestTone::fades_data()
{
    QTest::addColumn<qint64>("duration_ms");
    QTest::addColumn<int>("fade_frames");

    // 10 ms at 44100 Hz; a tone shorter than two fades fades over its halves.
    QTest::newRow("one second") << qint64(1000) << 441;
    // 15 ms is 661 frames, fewer than two fades of 441, so each fade gets half of them, 330.
    QTest::newRow("shorter than two fades") << qint64(15) << 330;
}

void TestTone::fades()
{
    QFETCH(qint64, duration_ms);
    QFETCH(int, fade_frames);

    ToneSamples samples(1000, duration_ms, 44100);
    const QVector<qint16> s = read_all(samples);
    const int n = s.size();
    QCOMPARE(qint64(n), samples.total_frames());

    // Silent at both ends.
    QVERIFY(std::abs(int(s.first())) <= 1);
    QVERIFY(std::abs(int(s.last())) <= 1);

    // Never above the ramp, never above the full amplitude.
    for (int i = 0; i < n; ++i) {
        // The ramp is the distance to the nearer end over the fade length, capped at 1. Frame 110
        // of a 441 frame fade may reach about a quarter of the amplitude. The extra 1 in the check
        // allows for rounding.
        const double ramp = std::min(1.0, double(std::min(i, n - 1 - i)) / fade_frames);
        QVERIFY2(std::abs(int(s[i])) <= amplitude * ramp + 1,
                 qPrintable(QStringLiteral("sample %1 is %2").arg(i).arg(s[i])));
    }

    // The ramp rises quarter by quarter and falls the same way at the end.
    const int quarter = fade_frames / 4;
    // Each quarter has to peak strictly higher than the one before it, counted from either end
    // inwards, and the start at 0 makes the outermost one audible too. The shortest quarter, 82
    // frames, still holds more than one cycle of 44, so its peak follows the ramp and not the
    // phase.
    int rising = 0;
    int falling = 0;
    for (int q = 0; q < 4; ++q) {
        const int up = peak(s, q * quarter, (q + 1) * quarter);
        const int down = peak(s, n - (q + 1) * quarter, n - q * quarter);
        QVERIFY2(up > rising, qPrintable(QStringLiteral("quarter %1 peaks at %2").arg(q).arg(up)));
        QVERIFY(down > falling);
        rising = up;
        falling = down;
    }
    QVERIFY(peak(s, 0, quarter) < amplitude * 3 / 10);
    // Full amplitude reached where the fade ends (within a cycle of 44 frames).
    QVERIFY(peak(s, fade_frames - 22, fade_frames + 22) > amplitude * 9 / 10);

    // Between the fades every cycle reaches the full amplitude.
    for (int from = fade_frames; from + 45 <= n - fade_frames; from += 45)
        QVERIFY2(
            peak(s, from, from + 45) >= amplitude * 99 / 100,
            qPrintable(
                QStringLiteral("cycle at %1 peaks at %2").arg(from).arg(peak(s, from, from + 45))));
}

void TestTone::mix_changes_over_smoothly_data()
{
    QTest::addColumn<int>("first_hz");
    QTest::addColumn<int>("second_hz");
    QTest::addColumn<int>("change_at"); // frames into the first tone
    QTest::addColumn<bool>("steady");   // one unbroken tone throughout

    // The first tone has 22050 frames, and 10007 is past its fade-in and well before its fade-out.
    // Only here is the old tone at full level and of the same pitch, so only here must the level
    // hold throughout.
    QTest::newRow("same pitch, mid-wave") << 1000 << 1000 << 10007 << true;
    QTest::newRow("same pitch, during the fade-in") << 1000 << 1000 << 200 << false;
    QTest::newRow("another pitch") << 600 << 1500 << 10007 << false;
    // The fade-out covers the last 441 of 22050 frames, from 21609 on, so the change falls inside
    // it.
    QTest::newRow("during the fade-out") << 1000 << 1000 << 21900 << false;
    QTest::newRow("after the end") << 1000 << 2000 << 30000 << false;
}

// A tone replacing another: no jump beyond what the higher sine makes, never
// louder than one tone, the new pitch after the fade; the same pitch as one
// steady tone.
void TestTone::mix_changes_over_smoothly()
{
    QFETCH(int, first_hz);
    QFETCH(int, second_hz);
    QFETCH(int, change_at);
    QFETCH(bool, steady);

    constexpr int rate = 44100;
    ToneMix mix(rate);
    mix.replace(first_hz, 500); // 22050 frames
    QVector<qint16> s(change_at + rate);
    // The first tone can end before the change, as with 30000 frames asked of 22050. The read then
    // comes up short, and the gap is set to silence so that the jump check runs over the whole
    // stretch.
    const int before = int(mix.read(s.data(), change_at));
    std::fill(s.begin() + before, s.begin() + change_at, qint16(0));
    mix.replace(second_hz, 1000);
    // The new tone's full second counts from the change: exactly 44100 frames come and the mix is
    // then at its end, with nothing of the old tone left over.
    QCOMPARE(mix.read(s.data() + change_at, rate), qint64(rate));
    QVERIFY(mix.at_end());

    // A sine changes fastest at its zero crossing, by amplitude times 2 pi times pitch over rate
    // per frame. For 1500 Hz that is about 0.214 of the amplitude, and the 2 added covers
    // rounding. A cut or restarted wave would jump further.
    const int limit = int(amplitude * 6.2832 * std::max(first_hz, second_hz) / rate) + 2;
    for (int i = 1; i < s.size(); ++i)
        QVERIFY2(std::abs(int(s[i]) - int(s[i - 1])) <= limit,
                 qPrintable(QStringLiteral("a jump of %1 at %2").arg(s[i] - s[i - 1]).arg(i)));
    QVERIFY(peak(s, 0, s.size()) <= amplitude + 1);

    const int fade = rate * ToneSamples::fade_ms / 1000;
    const int after = change_at + fade;
    // A tenth of a second holds a tenth of the pitch in cycles, so 1500 Hz gives 150 crossings,
    // give or take one at the edges.
    QVERIFY(std::abs(rising_crossings(s, after, after + rate / 10) - second_hz / 10) <= 1);
    QVERIFY(peak(s, after, after + rate / 10) > amplitude * 99 / 100);
    // A cycle of 1000 Hz is 44.1 frames, so 45 always hold a crest. The nearest sample lies at
    // most half a frame from it and reaches about 99.7% of the amplitude, so a level under 99% is
    // a real dip.
    if (steady)
        for (int from = fade; from + 45 <= s.size() - fade; from += 45)
            QVERIFY2(peak(s, from, from + 45) >= amplitude * 99 / 100,
                     qPrintable(QStringLiteral("a dip at %1").arg(from)));
}

// On this machine there is normally no audio device: the tone falls back to
// the desktop's beep. With one it streams. Either way play returns at once
// and shows nothing.
void TestTone::generator_never_blocks()
{
    ToneGenerator tone(&QApplication::beep, korvane::build::tone_module());
    QElapsedTimer clock;

    clock.start();
    tone.play(1000, 10000);
    QVERIFY2(clock.elapsed() < 1000, "play waited for the tone");

    clock.restart();
    tone.play(440, 10000); // replaces the first
    // The extreme values go through play itself here, each replacing a tone that may still be
    // starting.
    tone.play(int64_max, int64_max);
    tone.play(int64_min, int64_max);
    QVERIFY2(clock.elapsed() < 1000, "replacing waited for the tone");

    // Runs the event loop so that anything the tones have queued for this thread happens before
    // the check for windows.
    QTest::qWait(200);
    QVERIFY(QApplication::topLevelWidgets().isEmpty());

    clock.restart();
    tone.stop();
    QVERIFY(clock.elapsed() < 1000);
    // Asked straight after stop, with no event loop run in between: the state has to change within
    // the call.
    QVERIFY(!tone.is_playing());
    tone.stop(); // twice is harmless
    QVERIFY(!tone.is_playing());
}

// Without an audio device, or without the tone's audio module (loaded at the
// first tone), each tone is the fallback handed in, run on the generator's
// thread (the desktop's beep is no call for the audio thread), and nothing
// crashes.
void TestTone::generator_falls_back_data()
{
    QTest::addColumn<QString>("module_kind");
    QTest::newRow("its module, no audio device") << QStringLiteral("its own");
    QTest::newRow("no module listed") << QString();
    QTest::newRow("no such file") << QStringLiteral("missing");
    QTest::newRow("not a library") << QStringLiteral("text");
    QTest::newRow("a library without a player") << QStringLiteral("foreign");
}

void TestTone::generator_falls_back()
{
    QFETCH(QString, module_kind);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QStringList module;
    if (module_kind == QLatin1String("its own")) {
        // Only the real module can stream, so only this row depends on the machine having no
        // device.
        if (!korvane::compat::default_audio_output().isNull())
            QSKIP("an audio device is present: the tone streams instead");
        module = korvane::build::tone_module();
    } else {
#ifdef Q_OS_WIN
        QSKIP("the Windows tone is the system beep, which needs no module");
#else
        if (module_kind == QLatin1String("missing")) {
            module << folder.filePath(QStringLiteral("korvane_tone_audio.so"));
        } else if (module_kind == QLatin1String("text")) {
            // The file has the name of a module but not the content. It is closed before use so
            // that the text is on disk when loading is tried.
            QFile text(folder.filePath(QStringLiteral("korvane_tone_audio.so")));
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("not a shared library\n");
            text.close();
            module << text.fileName();
        } else if (module_kind == QLatin1String("foreign")) {
            module << QStringLiteral(KORVANE_TEST_FOREIGN_MODULE);
        }
#endif
    }

    // The fallback captures these by reference, so they are declared outside the block that ends
    // the generator's life.
    int beeps = 0;
    bool on_its_thread = true;
    {
        ToneGenerator tone(
            [&] {
                ++beeps;
                // thread() is the test object's thread, on which the generator is created as well.
                // The flag is only ever narrowed, so one call on another thread leaves it false
                // for good.
                on_its_thread = on_its_thread && QThread::currentThread() == thread();
            },
            module);
        tone.play(1000, 10000);
        // The wait runs the event loop, as the fallback need not have run when play returns.
        // Comparing with exactly 1 also catches a count that has already gone past it.
        QTRY_COMPARE(beeps, 1);
        QTRY_VERIFY(!tone.is_playing());
        // Whatever was found at the first tone serves the next one too.
        tone.play(440, 10000);
        QTRY_COMPARE(beeps, 2);
        tone.stop();
        QVERIFY(!tone.is_playing());
    }
    QVERIFY(on_its_thread);
}

void TestTone::generator_zero_duration_stops_and_plays_nothing_data()
{
    QTest::addColumn<qint64>("duration_ms");
    QTest::newRow("zero") << qint64(0);
    QTest::newRow("negative") << qint64(-1);
    QTest::newRow("qint64 min") << int64_min;
}

void TestTone::generator_zero_duration_stops_and_plays_nothing()
{
    QFETCH(qint64, duration_ms);

    ToneGenerator tone(&QApplication::beep, korvane::build::tone_module());
    tone.play(1000, 10000);
    // A tone without duration still replaces the running one, so this call has to work as a stop,
    // at once.
    tone.play(1000, duration_ms);
    QVERIFY(!tone.is_playing());
    // Gives late news of the first tone time to arrive, which must not set the state back to
    // playing.
    QTest::qWait(50);
    QVERIFY(!tone.is_playing());
}

// Closing the window mid-tone: no crash, no wait for the tone, no thread of
// the tone's left behind.
void TestTone::generator_destroyed_while_playing()
{
    // Warm up whatever the audio back end keeps for the process.
    {
        ToneGenerator warm_up(&QApplication::beep, korvane::build::tone_module());
        warm_up.play(1000, 100);
        QTest::qWait(50);
    }
    QTest::qWait(50);
    // Counted after the warm-up and a pause, so that threads kept for the process are included and
    // those of the first generator have had time to end.
    const int threads_before = thread_count();

    QElapsedTimer clock;
    clock.start();
    {
        QObject owner;
        // The owner deletes the generator at the end of the block, as a closing window does with
        // its children, while the second tone has nearly all its ten seconds to go.
        auto *tone = new ToneGenerator(&QApplication::beep, korvane::build::tone_module(), &owner);
        tone->play(1000, 10000);
        QTest::qWait(50);
        tone->play(2000, 10000);
    }
    QVERIFY2(clock.elapsed() < 1000, "destruction waited for the tone");
    // Leaves ending threads a moment to disappear from the list before they are counted again.
    QTest::qWait(50);
    if (threads_before > 0)
        QVERIFY(thread_count() <= threads_before);
}

KORVANE_TEST_MAIN(TestTone)
#include "test_tone.moc"
