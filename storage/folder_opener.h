#pragma once

#include <QString>

// How a folder is shown in the desktop's file manager. One small file per
// kind of desktop; the build picks the one for its platform.
namespace korvane::desktop {

#if defined(Q_OS_WIN)
// Asks the Windows shell to open the folder with its default action.
// Returns at once: empty on success, otherwise the reason it was refused.
QString shell_open_folder(const QString &folder);
#else
// The program that is started with the folder as its only argument:
// `open` on macOS, `xdg-open` on the other POSIX desktops.
QString folder_opener_program();
#endif

} // namespace korvane::desktop
