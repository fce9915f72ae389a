#include "gui/window_urgency.h"

#include "gui/x11_urgency.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace korvane {

WindowUrgency::WindowUrgency(QWidget &window)
    : QObject(&window)
    , window_(window)
{
    window.installEventFilter(this);
}

void WindowUrgency::set(bool urgent)
{
    // Every failing result asks again, as the tone sounds again: the window
    // may be covered or minimised, the tone off. Not while the user looks
    // at it.
    if (urgent && window_.isActiveWindow())
        urgent = false;
    if (xcb_connection_t *x = x11_.get()) {
        if (urgent || urgent_)
            x11::set_urgency(x, uint32_t(window_.winId()), urgent);
    } else if (urgent) {
        QApplication::alert(&window_);
    }
    urgent_ = urgent;
}

bool WindowUrgency::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &window_ && event->type() == QEvent::WindowActivate && urgent_)
        set(false);
    return QObject::eventFilter(watched, event);
}

} // namespace korvane
