#pragma once

#include "tests/support/child_process.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVector>

#include <memory>

namespace korvane::testing {

// A PulseAudio daemon of the test's own, on a private socket and with its own
// HOME and runtime folder, whose one sink is a null sink; and a recording of
// that sink's monitor, mono 16-bit at `rate`.
class PulseSink {
public:
    static constexpr int rate = 44100;
    static constexpr const char *sink_name = "korvane_test";

    PulseSink() = default;
    ~PulseSink();
    PulseSink(const PulseSink &) = delete;
    PulseSink &operator=(const PulseSink &) = delete;

    // Whether the daemon and the recorder are installed.
    static bool installed();

    // Starts the daemon; empty on success, otherwise what went wrong.
    // Clients of this process find it through PULSE_SERVER, set here.
    QString start();

    // Starts the recording afresh, asking the server for `latency_ms`. A
    // short one delivers the samples at once, but also makes the sink run
    // at that latency; a long one leaves the sink to the player, as on a
    // desktop where nothing else plays, and delivers in chunks that long.
    QString record(int latency_ms);

    // Frames recorded so far, after taking in whatever the recorder has sent.
    qint64 frames();
    const QVector<qint16> &samples();

private:
    void take_in();

    std::unique_ptr<QTemporaryDir> dir_;
    ChildProcess daemon_;
    ChildProcess recorder_;
    QString server_;
    QByteArray pending_;
    QVector<qint16> samples_;
};

} // namespace korvane::testing
