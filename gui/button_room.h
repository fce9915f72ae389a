#pragma once

#include <QCoreApplication>
#include <QPushButton>
#include <QStringList>

#include <algorithm>

namespace korvane::looks {

// A style sheet's min-width becomes the button's fixed minimum even where the
// text needs more (wide fonts), and a squeezed row then cuts the text. Keep
// the minimum at what the widest of the button's texts needs, so that it
// also keeps one width when its text changes. Again after every new style
// sheet, which puts its own minimum back.
inline void keep_room_for_texts(QPushButton *button, const QStringList &texts)
{
    button->ensurePolished();
    const QString shown = button->text();
    int width = button->minimumWidth();
    for (const QString &text : texts) {
        button->setText(text);
        width = std::max(width, button->sizeHint().width());
    }
    button->setText(shown);
    button->setMinimumWidth(width);
}

inline void keep_room_for_text(QPushButton *button)
{
    keep_room_for_texts(button, {button->text()});
}

// The two texts of the pause button.
inline QString pause_text()
{
    return QCoreApplication::translate("KorvaneGUI", "\u23F8 PAUSE MONITORING");
}
inline QString resume_text()
{
    return QCoreApplication::translate("KorvaneGUI", "\u25B6 RESUME MONITORING");
}

} // namespace korvane::looks
