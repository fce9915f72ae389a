#pragma once

// Where this Qt keeps its own translations (qt_de.qm, qtbase_de.qm ...):
// Qt 5 asks QLibraryInfo::location, Qt 6 QLibraryInfo::path (location is
// deprecated there).

#include <QLibraryInfo>
#include <QString>

namespace korvane::compat {

inline QString qt_translations_path()
{
#if QT_VERSION_MAJOR < 6
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#else
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
}

} // namespace korvane::compat
