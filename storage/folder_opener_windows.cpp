/*
 * Passes the folder's native path to ShellExecuteW and turns the code it returns into empty or
 * translated text.
 */
#include "storage/folder_opener.h"

#include <QCoreApplication>
#include <QDir>

#include <qt_windows.h>
#include <shellapi.h>

#include <string>

namespace korvane::desktop {

QString shell_open_folder(const QString &folder)
{
    const std::wstring target = QDir::toNativeSeparators(folder).toStdWString();
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // The returned handle is really a number: above 32 means success, while 2, file not found,
    // gives "(error 2)".
    if (result > 32)
        return {};
    return QCoreApplication::translate("korvane::desktop",
                                       "the shell refused to open %1 (error %2)")
        .arg(QDir::toNativeSeparators(folder))
        .arg(static_cast<qint64>(result));
}

} // namespace korvane::desktop
