// Loaded into a program through LD_PRELOAD by the start-up benchmark, so that
// the program itself carries nothing for it: once the application object
// exists, the first paint of any widget is watched for, and when that frame
// is complete (the events of the paint handled, the backing store flushed)
// one line goes to standard output and the program is asked to quit:
//
//   @first-frame <application object> <first frame>
//
// both on the monotonic clock (std::chrono::steady_clock), in nanoseconds,
// which the benchmark compares with its own before starting the process.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

long long now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class FirstFrame : public QObject {
public:
    explicit FirstFrame(QObject *parent)
        : QObject(parent)
        , application_ns_(now_ns())
    {
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (painted_ || event->type() != QEvent::Paint || !object->isWidgetType())
            return false;
        painted_ = true;
        // A zero timer runs once the paint that is under way, and the flush
        // that ends it, are done.
        QTimer::singleShot(0, this, [this] {
            std::printf("@first-frame %lld %lld\n", application_ns_, now_ns());
            std::fflush(stdout);
            QCoreApplication::quit();
        });
        return false;
    }

private:
    long long application_ns_;
    bool painted_ = false;
};

void watch_first_frame()
{
    QCoreApplication *application = QCoreApplication::instance();
    application->installEventFilter(new FirstFrame(application));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watch_first_frame)
