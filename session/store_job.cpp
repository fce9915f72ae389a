#include "session/store_job.h"

#include <exception>
#include <utility>

#include <QCoreApplication>

namespace korvane {

StoreJob::StoreJob(std::function<void()> work, QObject *parent)
    : QThread(parent)
    , work_(std::move(work))
{
}

void StoreJob::run()
{
    // Nothing may leave the thread: the failure is kept for the session.
    try {
        work_();
    } catch (const std::exception &error) {
        failure_ = QString::fromUtf8(error.what());
        if (failure_.isEmpty())
            failure_ =
                QCoreApplication::translate("korvane::MonitorSession", "an unexpected failure");
    } catch (...) {
        failure_ = QCoreApplication::translate("korvane::MonitorSession", "an unexpected failure");
    }
}

} // namespace korvane
