#pragma once

#include <QRgb>

#include <algorithm>
#include <cmath>

namespace korvane::testing {

// The relative luminance of a colour and the contrast of two, as the Web's
// accessibility guidelines measure them (4.5:1 for text, 3:1 for the parts
// of a control and a focus indicator).
inline double luminance(QRgb rgb)
{
    auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) +
           0.0722 * channel(qBlue(rgb));
}

inline double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace korvane::testing
