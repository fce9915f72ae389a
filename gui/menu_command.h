#pragma once

#include <QString>

class QWidget;

namespace korvane::ui {

// For the catch (...) of a menu command: shows the exception being handled
// in a plain-text error box titled `title` as "<failure>: <reason>", so that
// no failure leaves the slot.
void show_command_failure(QWidget *parent, const QString &title, const QString &failure);

} // namespace korvane::ui
