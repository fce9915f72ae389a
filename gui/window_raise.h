#pragma once

class QWidget;

namespace korvane {

// Shows the window, out of its minimised state, raised and active: what a
// second start, the tray icon and the notification's action all ask.
void bring_to_front(QWidget &window);

} // namespace korvane
