#pragma once

#include <QEvent>
#include <QObject>

#include <functional>
#include <utility>

namespace korvane::testing {

// Calls `seen` once, as `window` receives its first paint: a test reads
// there what the window had done before its first frame.
class FirstPaint : public QObject {
public:
    FirstPaint(QObject &window, std::function<void()> seen)
        : window_(window)
        , seen_(std::move(seen))
    {
        window.installEventFilter(this);
    }

    bool painted() const { return painted_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == &window_ && event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            seen_();
        }
        return false;
    }

private:
    QObject &window_;
    std::function<void()> seen_;
    bool painted_ = false;
};

} // namespace korvane::testing
