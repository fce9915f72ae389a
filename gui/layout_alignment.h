#pragma once

#include <Qt>

class QLabel;
class QLineEdit;

namespace korvane {

// A plain-text label, and an input's placeholder and digits, are aligned by
// the direction of the text itself, so an English heading or a number would
// stay at the left of a right-to-left window. These align the widget by its
// layout direction instead: `alignment` as in a left-to-right window,
// mirrored in a right-to-left one, now and whenever the direction changes.
void align_with_layout(QLabel *label, Qt::Alignment alignment);
void align_with_layout(QLineEdit *input,
                       Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter);

} // namespace korvane
