#include "gui/first_frame.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace korvane {

namespace {

// Watches the window for its first paint; owned by the window, so that it
// and its work go with it.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget &window, std::function<void()> work)
        : QObject(&window)
        , window_(window)
        , work_(std::move(work))
    {
        window.installEventFilter(this);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, &FirstFrameWatch::timed_out);
        timer_.start(0);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A zero timer runs once the paint under way, and the flush that
        // ends it, are done.
        if (watched == &window_ && event->type() == QEvent::Paint) {
            window_.removeEventFilter(this);
            first_turn_ = false;
            timer_.start(0);
        }
        return false;
    }

private:
    static constexpr int unpainted_ms = 1000;

    // The first turn of the event loop: a window still hidden runs the work
    // now, one shown waits for its paint, or a second at most. Any later
    // timeout runs it.
    void timed_out()
    {
        if (first_turn_ && window_.isVisible()) {
            first_turn_ = false;
            timer_.start(unpainted_ms);
            return;
        }
        run();
    }

    void run()
    {
        if (!work_)
            return;
        window_.removeEventFilter(this);
        const std::function<void()> work = std::move(work_);
        work_ = nullptr;
        deleteLater();
        work();
    }

    QWidget &window_;
    std::function<void()> work_;
    QTimer timer_;
    bool first_turn_ = true;
};

} // namespace

void after_first_frame(QWidget &window, std::function<void()> work)
{
    new FirstFrameWatch(window, std::move(work));
}

} // namespace korvane
