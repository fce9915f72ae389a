#pragma once

// High-DPI set-up, called before the application object. Qt 5 needs the
// scaling and the sharp pixmaps switched on; Qt 6 always has both (the
// attributes are deprecated there). Both pass the desktop's fractional factor
// through as it is (Qt 6's default, set for Qt 5 too): rounded, 150 % became
// 200 % and the window ran off a 1080-line screen, and 125 % became 100 %
// with the fonts enlarged on their own.

#include <QGuiApplication>

namespace korvane::compat {

inline void enable_high_dpi_scaling()
{
#if QT_VERSION_MAJOR < 6
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
#endif
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

} // namespace korvane::compat
