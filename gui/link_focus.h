#pragma once

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLatin1String>

namespace korvane::links {

// Puts the keyboard on the one link of a label, as Tab inside the label does:
// the link shows as focused and Enter opens it. The label's current text is
// laid out first (a text just written would otherwise throw the hold away).
// A label without a link is left alone: Tab there would move the focus on.
inline void take_link(QLabel *label, bool backward = false)
{
    if (!label->text().contains(QLatin1String("<a ")))
        return;
    label->setSelection(0, 0);
    QKeyEvent to_link(QEvent::KeyPress, backward ? Qt::Key_Backtab : Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(label, &to_link);
}

} // namespace korvane::links
