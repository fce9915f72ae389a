#pragma once

#include "compat/x11_connection.h"

#include <QObject>

class QWidget;

namespace korvane {

// The window's urgency in the desktop's taskbar while enabled sites fail.
// On X11 it is set and taken back here (Qt can only set it, and then holds
// it until the window is activated); elsewhere Qt's alert asks for it, and
// on native Wayland, where Qt has none, the notification stands for it.
class WindowUrgency : public QObject {
    Q_OBJECT
public:
    explicit WindowUrgency(QWidget &window);

    // With each result: whether enabled sites fail.
    void set(bool urgent);

protected:
    // The user has come to the window: the urgency has done its work.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget &window_;
    compat::X11Connection x11_;
    bool urgent_ = false;
};

} // namespace korvane
