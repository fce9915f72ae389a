/*
 * Supplies the macOS program as a bare name without a path.
 */
#include "storage/folder_opener.h"

namespace korvane::desktop {

QString folder_opener_program()
{
    return QStringLiteral("open");
}

} // namespace korvane::desktop
