#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// What the tray icon shows and what a click on it does, without any widget:
// the tray view in gui/ only carries it out.
namespace korvane::tray {

// The icon's colour, the banner's: the alert while any enabled site fails,
// yellow while monitoring is paused, green otherwise.
enum class Light { alert, paused, well };

Light light(int failing, bool paused);
QColor colour(Light light);
// A round dot in the light's colour, drawn at the sizes panels ask for.
QIcon icon(Light light);

// A click on the icon: the window comes to the front, or goes down when it
// already is the active window.
enum class Click { raise, minimise };

Click on_click(bool visible, bool minimised, bool active);

} // namespace korvane::tray
