/*
 * Supplies the program for other POSIX desktops as a bare name.
 */
#include "storage/folder_opener.h"

namespace korvane::desktop {

QString folder_opener_program()
{
    return QStringLiteral("xdg-open");
}

} // namespace korvane::desktop
