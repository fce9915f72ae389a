#pragma once

#include <QStringList>
#include <QThread>

#include <atomic>

// One sweep at once, on a thread of its own, reported once.
class ManualCheckThread : public QThread {
    Q_OBJECT

public:
    ManualCheckThread(const QStringList &websites, qint64 timeout_seconds,
                      QObject *parent = nullptr);

    // Abandons the request under way and skips the rest; used when the window
    // closes and the result could no longer be shown.
    void cancel() { cancelled = true; }

    const QStringList websites;
    const qint64 timeout_seconds;
    std::atomic<bool> cancelled{false};

signals:
    void check_completed(const QStringList &available, const QStringList &unavailable);

protected:
    void run() override;
};
