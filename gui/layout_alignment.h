#pragma once

#include <QLabel>

namespace korvane {

// A plain-text label aligns its text by the direction of the text itself,
// so an English heading would stay at the left of a right-to-left window.
// This aligns `label` by its layout direction instead: `alignment` as in a
// left-to-right window, mirrored in a right-to-left one, now and whenever
// the direction changes.
void align_with_layout(QLabel *label, Qt::Alignment alignment);

} // namespace korvane
