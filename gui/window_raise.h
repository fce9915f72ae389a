#pragma once

#include <QByteArray>

class QWidget;

namespace korvane {

// Shows the window, out of its minimised state, raised and active: what a
// second start, the tray icon and the notification's action all ask. A
// launcher's start-up id (X11) or an activation token (Wayland, from the
// launcher or the notification's click) lets the raise through the
// desktop's focus-stealing prevention; the start-up id's start ends here.
void bring_to_front(QWidget &window, const QByteArray &startup_id = {},
                    const QByteArray &activation_token = {});

} // namespace korvane
