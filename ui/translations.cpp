#include "ui/translations.h"

#include "compat/translations_path.h"

#include <QCoreApplication>
#include <QStringList>

// The catalogues are resources of this static library: they have to be
// registered by hand, from outside any namespace.
static void register_catalogues()
{
    Q_INIT_RESOURCE(korvane_translations);
}

namespace korvane::ui {

namespace {

// Tries the locale's languages in the user's order, each with and without
// its country (de_AT falls back to de).
bool load(QTranslator &translator, const QLocale &locale, const QString &name,
          const QString &folder)
{
    return translator.load(locale, name, QStringLiteral("_"), folder);
}

} // namespace

Translations::Translations(const QLocale &locale)
{
    register_catalogues();
    // Debian and Qt's installers ship qt_<language>.qm, which pulls in
    // qtbase_<language>.qm and the other modules'; the Windows folder has
    // only qtbase_<language>.qm beside the program, its Qt having none.
    const QStringList qt_folders{compat::qt_translations_path(),
                                 QCoreApplication::applicationDirPath() +
                                     QStringLiteral("/translations")};
    for (const QString &folder : qt_folders) {
        if (load(qt_own_, locale, QStringLiteral("qt"), folder) ||
            load(qt_own_, locale, QStringLiteral("qtbase"), folder)) {
            qt_own_installed_ = QCoreApplication::installTranslator(&qt_own_);
            break;
        }
    }
    if (load(program_, locale, QStringLiteral("korvane"), QStringLiteral(":/translations")))
        program_installed_ = QCoreApplication::installTranslator(&program_);
}

Translations::~Translations()
{
    if (program_installed_)
        QCoreApplication::removeTranslator(&program_);
    if (qt_own_installed_)
        QCoreApplication::removeTranslator(&qt_own_);
}

} // namespace korvane::ui
