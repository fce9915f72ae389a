#include "gui/light_palette.h"

#include "ui/looks.h"

#include <QColor>
#include <QEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>

#include <memory>

namespace korvane::looks {

namespace {

void set_placeholder_colour(QLineEdit *input, const QColor &colour)
{
    QPalette palette = input->palette();
    palette.setColor(QPalette::PlaceholderText, colour);
    input->setPalette(palette);
}

// A style sheet that sets a text colour, on the input or handed down from
// the white column, replaces the placeholder colour with that text colour
// (Qt 5 at full strength, Qt 6 at half) each time it is applied, on the
// first show as well: the colour goes back on after every palette change.
class PlaceholderKeeper : public QObject {
public:
    PlaceholderKeeper(QLineEdit *input, const QColor &colour)
        : QObject(input)
        , input_(input)
        , colour_(colour)
    {
        input->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == input_ && event->type() == QEvent::PaletteChange &&
            input_->palette().color(QPalette::PlaceholderText) != colour_)
            set_placeholder_colour(input_, colour_); // equal now, so this ends here
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit *input_;
    QColor colour_;
};

} // namespace

QPalette light_palette()
{
    // Fusion's palette is built in, whatever scheme or style the desktop has.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion ? fusion->standardPalette() : QPalette(QColor(0xef, 0xef, 0xef));
}

QPalette light_background_palette()
{
    const QPalette light = light_palette();
    QPalette palette;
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
    const QColor grey(0x70, 0x70, 0x70);
    set_placeholder_colour(input, grey);
    new PlaceholderKeeper(input, grey);
}

} // namespace korvane::looks
