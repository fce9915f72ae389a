/*
 * Builds light colours from the Fusion style's standard palette, so that they do not follow the
 * desktop's scheme. The background subset and the style sheet both read their colours from
 * light_palette(), while the placeholder grey is a fixed value of its own.
 */
#include "ui/window/light_palette.h"

#include "compat/placeholder_colour.h"
#include "ui/looks.h"

#include <QColor>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

namespace korvane::looks {

QPalette light_palette()
{
    // Fusion's palette is built in, whatever scheme or style the desktop has.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    // The factory returns null for a style it cannot make; a palette is then derived from one
    // light grey.
    return fusion ? fusion->standardPalette() : QPalette(QColor(0xef, 0xef, 0xef));
}

QPalette light_background_palette()
{
    const QPalette light = light_palette();
    QPalette palette;
    // Each group is copied, since a brush set for Active alone would not reach the other two.
    // Text, WindowText and ButtonText stay unset.
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (const QPalette::ColorRole role :
             {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button,
              QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow,
              QPalette::Highlight, QPalette::HighlightedText})
            palette.setBrush(group, role, light.brush(group, role));
    return palette;
}

QString white_column()
{
    const QPalette light = light_palette();
    return white_column(light.color(QPalette::Active, QPalette::Text).name(),
                        light.color(QPalette::Active, QPalette::Highlight).name(),
                        light.color(QPalette::Active, QPalette::HighlightedText).name());
}

void use_light_placeholder(QLineEdit *input)
{
    // 5:1 on white where the half-strength black reads at 4:1.
    compat::set_placeholder_colour(input, QColor(0x70, 0x70, 0x70));
}

} // namespace korvane::looks
