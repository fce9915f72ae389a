#include "app/layout_direction.h"

#include <QGuiApplication>
#include <QLocale>
#include <QStringList>

namespace korvane::desktop {

void follow_language_direction()
{
    // The language the user reads (LANGUAGE before the locale's own), as
    // translations are chosen.
    const QLocale locale;
    const QLocale language(locale.uiLanguages().value(0, locale.name()));
    if (language.textDirection() == Qt::RightToLeft)
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
}

} // namespace korvane::desktop
