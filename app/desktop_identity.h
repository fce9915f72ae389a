#pragma once

namespace korvane::desktop {

// Names the program to the desktop the way its desktop file does: the file
// (for docks, portals and Wayland) and the window class (for X11).
void set_desktop_identity();

} // namespace korvane::desktop
