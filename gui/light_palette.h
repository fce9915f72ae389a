#pragma once

#include <QPalette>
#include <QString>

class QLineEdit;

namespace korvane::looks {

// The light palette of the toolkit's own default look, for the parts of the
// window that force a light background: under a dark colour scheme the
// scheme's light text would vanish on them.
QPalette light_palette();

// Only the background and selection colours of the light palette, for widgets
// whose style sheet sets the text colour: an explicit text colour in the
// palette would win over the sheet's.
QPalette light_background_palette();

// The style sheet of the white column: its background and the default text
// and selection colours of everything in it.
QString white_column();

// A placeholder grey that reads on white (the toolkit's, the text colour at
// half strength, does not quite).
void use_light_placeholder(QLineEdit *input);

} // namespace korvane::looks
