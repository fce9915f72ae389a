#pragma once

// High-DPI set-up, called before the application object. Qt 5 needs the
// scaling and the sharp pixmaps switched on; Qt 6 always has both (the
// attributes are deprecated there) but passes fractional factors through,
// where Qt 5 rounds them: rounding keeps the window the same on both.

#include <QGuiApplication>

namespace korvane::compat {

inline void enable_high_dpi_scaling()
{
#if QT_VERSION_MAJOR >= 6
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::Round);
#else
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
#endif
}

} // namespace korvane::compat
