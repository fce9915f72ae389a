#pragma once

#include <QMargins>
#include <QRect>

namespace korvane::window_fit {

// The window's inner geometry when it asks for `wanted` on a screen whose free
// area is `available`, its frame taking `frame` around it: as asked where it
// fits, otherwise made smaller and moved so that the window and its frame lie
// inside the free area.
QRect fitted_geometry(const QRect &wanted, const QRect &available, const QMargins &frame);

} // namespace korvane::window_fit
