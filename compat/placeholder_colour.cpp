#include "compat/placeholder_colour.h"

#include <QEvent>
#include <QLineEdit>
#include <QPalette>

namespace korvane::compat {

namespace {

void set_on(QLineEdit *input, const QColor &colour)
{
    QPalette palette = input->palette();
    palette.setColor(QPalette::PlaceholderText, colour);
    input->setPalette(palette);
}

#if QT_VERSION_MAJOR >= 6
// Puts the colour back after the style sheet has set the palette.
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
            set_on(input_, colour_); // the colour is equal now, so this ends here
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit *input_;
    QColor colour_;
};
#endif

} // namespace

void set_placeholder_colour(QLineEdit *input, const QColor &colour)
{
    set_on(input, colour);
#if QT_VERSION_MAJOR >= 6
    new PlaceholderKeeper(input, colour);
#endif
}

} // namespace korvane::compat
