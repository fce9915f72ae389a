#pragma once

// A placeholder colour of our own on an input that a style sheet colours.
// Qt 5 keeps the colour set on the widget before its style sheet is applied;
// Qt 6 replaces it with the sheet's text colour at half strength whenever
// the sheet is applied, so there it is set again after each palette change.

#include <QColor>

class QLineEdit;

namespace korvane::compat {

void set_placeholder_colour(QLineEdit *input, const QColor &colour);

} // namespace korvane::compat
