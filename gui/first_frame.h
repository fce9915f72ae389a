#pragma once

#include <functional>

class QWidget;

namespace korvane {

// Runs `work` once, just after `window`'s first frame: what the user does not
// need to see the window (the first sweep, the tray's D-Bus round trips)
// waits until it is drawn. A window still hidden when the event loop first
// turns gets it then; one shown but not drawn (started minimised) a second
// later at the latest. Nothing runs if the window goes first.
void after_first_frame(QWidget &window, std::function<void()> work);

} // namespace korvane
