#include "ui/window_fit.h"

#include <algorithm>

namespace korvane::window_fit {

QRect fitted_geometry(const QRect &wanted, const QRect &available, const QMargins &frame)
{
    const QRect room = available.marginsRemoved(frame);
    if (room.isEmpty())
        return wanted;
    QRect fitted(wanted.topLeft(), wanted.size().boundedTo(room.size()));
    // Moved back inside the free area, right and bottom edges first so that
    // the top left corner wins where both cannot hold.
    fitted.moveRight(std::min(fitted.right(), room.right()));
    fitted.moveBottom(std::min(fitted.bottom(), room.bottom()));
    fitted.moveLeft(std::max(fitted.left(), room.left()));
    fitted.moveTop(std::max(fitted.top(), room.top()));
    return fitted;
}

} // namespace korvane::window_fit
