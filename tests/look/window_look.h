#pragma once

// The window in one fixed state, drawn offscreen at fixed fonts, and a
// comparison of two such looks that lets anti-aliasing through: the same code
// built with Qt 5 and with Qt 6 must look the same.

#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QStringList>

namespace korvane::look {

// Which of the sites the fixed result reports as failing: one, or two (a
// changed banner count, one more red dot and one more flashing address, to
// prove the comparison sees such a change).
enum class Failing { one, two };

struct Look {
    // One line per visible widget, in the window's order: its kind, name,
    // texts, style sheet, state, and the font of those that draw text.
    QStringList widgets;
    // Each visible widget without visible children, drawn on its own, in the
    // same order: Qt 5 and Qt 6 round a line's height differently, which
    // moves whole rows of the window by a few pixels, but not what each
    // widget draws within itself.
    QList<QImage> parts;
    // The colour the site input's placeholder is drawn in, read off its
    // picture: the commonest colour of the text's pixels.
    QColor placeholder;
};

// Seeds the store under the current HOME, opens the window, shows a fixed
// result with every timer held, and grabs it. No parts when the window did
// not come up. Needs fix_fonts() first.
Look grab_window(Failing failing = Failing::one);

// The same font, size and cursor everywhere: set on the application object
// before the window exists (the font DPI, QT_FONT_DPI, before the object).
void fix_fonts();

// How far two pictures of one widget may differ and still count as the same:
// the picture of the one is scaled to the size of the other when the two
// differ by at most `size` pixels either way (a style sizing a button a
// little differently); then a pixel counts as differing when no pixel of the
// other within `reach` matches it to within `channel` in each channel.
struct Tolerance {
    int size = 12;
    int reach = 2;
    int channel = 48;
};

// The commonest colour of a picture's ink: of the pixels that stand out
// from its background (its commonest colour) by more than anti-aliasing at
// the glyphs' edges does, the commonest.
QColor ink_colour(const QImage &picture);

// Pixels of either picture that nothing near it in the other matches; -1
// when the sizes are further apart than the tolerance allows.
int differing_pixels(const QImage &a, const QImage &b, const Tolerance &tolerance);

// Where `a` and `b` differ: red on a faded `a`, for a look after a failure.
QImage difference_picture(const QImage &a, const QImage &b, const Tolerance &tolerance);

} // namespace korvane::look
