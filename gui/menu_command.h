#pragma once

#include <QString>

class QWidget;

namespace korvane::ui {

// For the catch (...) of a menu command: shows the exception being handled
// in a plain-text error box titled `title` as "<failure>: <reason>", so that
// no failure leaves the slot.
void show_command_failure(QWidget *parent, const QString &title, const QString &failure);
// The same with the reason given, for a command that ended away from its slot.
void show_command_failure(QWidget *parent, const QString &title, const QString &failure,
                          const QString &reason);

} // namespace korvane::ui
