#pragma once

#include <QString>
#include <QThread>

#include <functional>

namespace korvane {

// One write that replaces the store's whole state (an import, a reset) on a
// thread of its own, so that the window answers while it parses and writes.
// The work reaches only what it was handed and the store's connection, which
// nothing else uses until the thread has ended.
class StoreJob : public QThread {
    Q_OBJECT

public:
    StoreJob(std::function<void()> work, QObject *parent);

    // Once the thread has ended: empty when the work succeeded, else what
    // stopped it.
    const QString &failure() const { return failure_; }

protected:
    void run() override;

private:
    const std::function<void()> work_;
    QString failure_;
};

} // namespace korvane
