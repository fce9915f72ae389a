/*
 * Runs a PulseAudio daemon with a null sink and records that sink's monitor through parec, so that
 * a test can look at the samples a player really sent. start() brings up the daemon and points
 * this process's clients at it; record() needs that server and may be called again for a fresh
 * recording. Recorded bytes go from the recorder's output into `pending_` and, once they make
 * whole samples, into `samples_`. That happens only when frames() or samples() is called, as both
 * go through take_in().
 */
#include "tests/support/pulse_sink.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QThread>

#include <cstring>

namespace korvane::testing {

namespace {

// Asks the process to end and kills it if it is still there after three seconds. One that never
// started or has already ended is left alone, so callers need not check.
void stop_process(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace

PulseSink::~PulseSink()
{
    // The recorder goes first, while its server is still there. The temporary folder outlives
    // both: `dir_` is declared before the processes and so is destroyed after them.
    stop_process(recorder_);
    stop_process(daemon_);
}

bool PulseSink::installed()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty();
}

QString PulseSink::start()
{
    // A short folder: a socket's path is limited to about a hundred bytes.
    dir_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/korvane-pulse-XXXXXX"));
    if (!dir_->isValid())
        return QStringLiteral("no temporary folder for the sound server");
    const QString root = dir_->path();
    for (const char *sub : {"home", "runtime", "config"})
        QDir(root).mkpath(QLatin1String(sub));
    // A runtime folder is meant for its owner alone, so group and others get no access.
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString socket = root + QStringLiteral("/native");
    const QString server = QStringLiteral("unix:") + socket;

    // Nothing of the caller's session: no display to start a bus for, no
    // user's configuration, no other server. Root is refused only with
    // --system, which is not used: a per-user daemon runs as root too.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), root + QStringLiteral("/runtime"));
    daemon_.setProcessEnvironment(env);
    // Both output channels are merged so that the readAll() in the error message below finds the
    // log, which goes to stderr.
    daemon_.setProcessChannelMode(QProcess::MergedChannels);
    daemon_.start(QStringLiteral("pulseaudio"),
                  {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                   QStringLiteral("--system=no"), QStringLiteral("--exit-idle-time=-1"),
                   QStringLiteral("--use-pid-file=no"), QStringLiteral("--disable-shm=yes"),
                   // A raised priority where it may, as a desktop's server
                   // has; no real-time scheduling for a test.
                   QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=yes"),
                   QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
                   QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket,
                   QStringLiteral("-L"),
                   QStringLiteral("module-null-sink sink_name=%1 rate=%2 channels=1 format=s16le")
                       .arg(QLatin1String(sink_name))
                       .arg(rate)});
    if (!daemon_.waitForStarted(5000))
        return QStringLiteral("pulseaudio did not start: ") + daemon_.errorString();

    // A started process has not yet made its socket, and clients can't connect before that, so the
    // file is looked for every 20 ms for up to ten seconds.
    const QDeadlineTimer socket_deadline(10000);
    while (!QFileInfo::exists(socket) && !socket_deadline.hasExpired() &&
           daemon_.state() == QProcess::Running)
        QThread::msleep(20);
    if (!QFileInfo::exists(socket))
        return QStringLiteral("pulseaudio made no socket: ") +
               QString::fromLocal8Bit(daemon_.readAll());

    // Set only once the socket exists, so a failed start leaves the variable as it was.
    qputenv("PULSE_SERVER", server.toLocal8Bit());
    server_ = server;
    return {};
}

QString PulseSink::record(int latency_ms)
{
    // The old recorder is stopped before the buffers are emptied. A single byte left in `pending_`
    // would shift every sample of the new recording by half a sample.
    stop_process(recorder_);
    pending_.clear();
    samples_.clear();
    // Unlike the daemon, the recorder keeps the caller's environment; only the server is set.
    QProcessEnvironment client = QProcessEnvironment::systemEnvironment();
    client.insert(QStringLiteral("PULSE_SERVER"), server_);
    recorder_.setProcessEnvironment(client);
    recorder_.start(QStringLiteral("parec"),
                    {QStringLiteral("--device=%1.monitor").arg(QLatin1String(sink_name)),
                     QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                     QStringLiteral("--channels=1"), QStringLiteral("--rate=%1").arg(rate),
                     QStringLiteral("--latency-msec=%1").arg(latency_ms)});
    if (!recorder_.waitForStarted(5000))
        return QStringLiteral("parec did not start: ") + recorder_.errorString();
    // The recording runs once its first samples come in.
    const QDeadlineTimer data_deadline(10000 + latency_ms);
    // frames() takes in the output on each round, so the loop ends with the first whole sample.
    // The short wait lets the deadline and the recorder's state be checked in between. The
    // deadline grows with the latency, since the first chunk may take that long: 2000 ms allows 12
    // seconds.
    while (frames() == 0 && !data_deadline.hasExpired() && recorder_.state() == QProcess::Running)
        recorder_.waitForReadyRead(100);
    if (frames() == 0)
        return QStringLiteral("parec recorded nothing: ") +
               QString::fromLocal8Bit(recorder_.readAllStandardError());
    return {};
}

qint64 PulseSink::frames()
{
    take_in();
    return samples_.size();
}

// The reference is to the member itself, which later calls extend and record() empties; copy it to
// keep a snapshot.
const QVector<qint16> &PulseSink::samples()
{
    take_in();
    return samples_;
}

void PulseSink::take_in()
{
    // A wait of zero moves what the pipe holds into QProcess's buffer without blocking, so this
    // works in a test that runs no event loop.
    while (recorder_.waitForReadyRead(0))
        ;
    pending_ += recorder_.readAllStandardOutput();
    // A read may end in the middle of a sample. With 5 bytes pending, `whole` is 2: four bytes are
    // copied and the fifth stays for the next call.
    const int whole = pending_.size() / int(sizeof(qint16));
    if (whole == 0)
        return;
    const int old_size = samples_.size();
    samples_.resize(old_size + whole);
    std::memcpy(samples_.data() + old_size, pending_.constData(), size_t(whole) * sizeof(qint16));
    pending_.remove(0, whole * int(sizeof(qint16)));
}

} // namespace korvane::testing
