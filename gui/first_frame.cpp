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
        QTimer::singleShot(0, this, [this] {
            if (!window_.isVisible())
                run();
            else
                QTimer::singleShot(unpainted_ms, this, [this] { run(); });
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A zero timer runs once the paint under way, and the flush that
        // ends it, are done.
        if (watched == &window_ && event->type() == QEvent::Paint) {
            window_.removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { run(); });
        }
        return false;
    }

private:
    static constexpr int unpainted_ms = 1000;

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
};

} // namespace

void after_first_frame(QWidget &window, std::function<void()> work)
{
    new FirstFrameWatch(window, std::move(work));
}

} // namespace korvane
