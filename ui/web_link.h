#pragma once

#include <QString>

namespace korvane::ui {

// Hands `link` to the desktop's browser when it is an http or https address;
// anything else (an imported file:// or another scheme) is never opened.
// Returns whether it was handed over.
bool open_web_link(const QString &link);

} // namespace korvane::ui
