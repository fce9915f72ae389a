#pragma once

#include <QStringList>
#include <QThread>

#include <atomic>

// The periodic monitor: sweeps its sites at once, then waits the interval in
// 100 ms slices, then sweeps again, until stopped. Its sites and settings are
// its own copies and never change; the window makes a new worker instead.
class KorvaneThread : public QThread {
    Q_OBJECT

public:
    KorvaneThread(const QStringList &websites, qint64 interval_minutes, qint64 timeout_seconds,
                  QObject *parent = nullptr);

    // Clears `running` and waits until run() has returned.
    void stop();
    // Clears `running` without waiting; finished() follows when the loop ends.
    // A sweep under way is finished and its result still reported.
    void request_stop() { running = false; }
    // Like request_stop, but the request under way is abandoned, the rest of
    // the sweep skipped and nothing more reported; used when the window closes.
    void abandon()
    {
        abandoned = true;
        running = false;
    }

    // How many 100 ms slices one wait has. At least one, so a worker with an
    // interval of zero or less never keeps a core busy.
    static qint64 wait_slices(qint64 interval_minutes);
    static constexpr int slice_ms = 100;

    const QStringList websites;
    const qint64 interval_minutes;
    const qint64 timeout_seconds;
    std::atomic<bool> running{true};
    std::atomic<bool> paused{false};
    std::atomic<bool> abandoned{false};

signals:
    void status_updated(const QStringList &available, const QStringList &unavailable);

protected:
    void run() override;
};
