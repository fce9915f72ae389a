#pragma once

#include <QIcon>
#include <QMap>
#include <QString>

namespace korvane::desktop {

// The program's icon from square image files, one per side in pixels. A
// file is read only when a size is first asked of the icon, and then only
// the one that serves it: decoding every file at start cost an eighth of the
// window's construction, and most desktops ask for one or two sizes.
QIcon icon_from_files(const QMap<int, QString> &files);

// The icon in the sizes the program's resources hold.
QIcon window_icon();

} // namespace korvane::desktop
