#pragma once

// What the window shows, read off its widgets the way a user (or a screen
// reader) reads them, for tests that build a window. Tests assert on this or
// on the store, not on the window's own copies of its state.

#include "gui/button_room.h"
#include "gui/main_window.h"
#include "gui/site_rows.h"
#include "gui/status_banner.h"
#include "tests/support/window_widgets.h"
#include "ui/looks.h"
#include "ui/text_format.h"

#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QListView>
#include <QPushButton>
#include <QStringList>

namespace korvane::testing::view {

using korvane::testing::item_text;
using korvane::testing::list_rows;
using korvane::testing::rows_of;
using korvane::testing::widget;

// The URLs of the list, top to bottom: each row's item keeps its URL as the
// text a screen reader reads (its control characters shown as symbols).
inline QStringList urls(const KorvaneGUI &gui)
{
    QStringList shown;
    for (int row = 0; row < list_rows(gui); ++row)
        shown.append(item_text(gui, row));
    return shown;
}

inline int row_of(const KorvaneGUI &gui, const QString &url)
{
    return urls(gui).indexOf(url);
}

// The row's check box; a row far from the view gets its widgets at once.
inline QCheckBox *checkbox(KorvaneGUI &gui, int row)
{
    QWidget *widget = rows_of(gui).widget(row);
    return widget ? widget->findChild<QCheckBox *>() : nullptr;
}

// Whether the row of `url` shows its check box ticked; false when the URL is
// not listed.
inline bool ticked(KorvaneGUI &gui, const QString &url)
{
    const int row = row_of(gui, url);
    QCheckBox *box = row < 0 ? nullptr : checkbox(gui, row);
    return box && box->isChecked();
}

// Each listed URL with its check box, as the store's flags are compared.
inline QHash<QString, bool> ticks(KorvaneGUI &gui)
{
    QHash<QString, bool> shown;
    const QStringList listed = urls(gui);
    for (int row = 0; row < listed.size(); ++row) {
        QCheckBox *box = checkbox(gui, row);
        shown.insert(listed.at(row), box && box->isChecked());
    }
    return shown;
}

// The rows' check boxes, top to bottom.
inline QList<bool> ticks_in_order(KorvaneGUI &gui)
{
    QList<bool> shown;
    for (int row = 0; row < list_rows(gui); ++row) {
        QCheckBox *box = checkbox(gui, row);
        shown.append(box && box->isChecked());
    }
    return shown;
}

// What ticks_in_order shows for `rows` rows that are all ticked.
inline QList<bool> all_ticked(int rows)
{
    QList<bool> shown;
    for (int row = 0; row < rows; ++row)
        shown.append(true);
    return shown;
}

// The two looks of a blinking site label, written out here rather than taken
// from the program, so that a changed look shows as a failure.
inline constexpr const char *red_text = "color: #FF0000; text-decoration: none;";
inline constexpr const char *blue_text = "color: #000099; text-decoration: none;";

// The colour the link itself carries in a site label's rich text.
inline QString link_colour(const QLabel *label)
{
    const QString text = label->text();
    const int at = text.indexOf(QLatin1String("style=\"color:"));
    return at < 0 ? QString() : text.mid(at + 13, 7);
}

// The colour a site label blinks in: "red" or "blue" when its style sheet
// and its link agree, "none" when it does not blink (no style sheet, the link
// in its own blue), or what does not fit together.
inline QString blink(const QLabel *label)
{
    const QString sheet = label->styleSheet();
    const QString link = link_colour(label);
    if (sheet == QLatin1String(red_text) && link == QLatin1String("#FF0000"))
        return QStringLiteral("red");
    if (sheet == QLatin1String(blue_text) && link == QLatin1String("#000099"))
        return QStringLiteral("blue");
    if (sheet.isEmpty() && link == QLatin1String("#000099"))
        return QStringLiteral("none");
    return QStringLiteral("mixed: ") + sheet + QStringLiteral(" / ") + link;
}

// The blink colour that follows `colour`.
inline QString other_blink(const QString &colour)
{
    if (colour == QLatin1String("red"))
        return QStringLiteral("blue");
    if (colour == QLatin1String("blue"))
        return QStringLiteral("red");
    return QStringLiteral("no colour after ") + colour;
}

enum class Dot { none, green, red, yellow };

// The look of the status dot in the row of `url`.
inline Dot dot(KorvaneGUI &gui, const QString &url)
{
    const int row = row_of(gui, url);
    QWidget *widget = row < 0 ? nullptr : rows_of(gui).widget(row);
    const QLabel *label =
        widget ? widget->findChild<QLabel *>(QStringLiteral("status_indicator")) : nullptr;
    if (!label)
        return Dot::none;
    const QString look = label->styleSheet();
    if (look == korvane::looks::green_dot())
        return Dot::green;
    if (look == korvane::looks::red_dot())
        return Dot::red;
    if (look == korvane::looks::yellow_dot())
        return Dot::yellow;
    return Dot::none;
}

// The listed URLs whose dot shows `look`, in list order.
inline QStringList urls_with(KorvaneGUI &gui, Dot look)
{
    QStringList found;
    for (const QString &url : urls(gui)) {
        if (dot(gui, url) == look)
            found.append(url);
    }
    return found;
}

// The window's banner, with the flashers' timers and the tone: a test
// drives the ticks through it as the timers do.
inline korvane::StatusBanner &banner(const KorvaneGUI &gui)
{
    auto *found = gui.findChild<korvane::StatusBanner *>(QStringLiteral("status_banner"));
    if (!found)
        qFatal("the window has no status banner");
    return *found;
}

inline bool sound_on(const KorvaneGUI &gui)
{
    return widget<QPushButton>(gui, "sound_button")->text() ==
           QStringLiteral("\U0001F50A SOUND ON");
}

inline bool paused(const KorvaneGUI &gui)
{
    return widget<QPushButton>(gui, "pause_button")->text() == korvane::looks::resume_text();
}

// The countdown as shown, in seconds' terms: compare with countdown(n).
inline QString countdown(const KorvaneGUI &gui)
{
    return widget<QLabel>(gui, "countdown_label")->text();
}
inline QString countdown(qint64 seconds)
{
    return korvane::text::countdown_text(seconds);
}

// The four settings inputs, in the window's order: beep duration, beep
// frequency, interval, timeout.
inline QStringList settings_texts(const KorvaneGUI &gui)
{
    return {widget<QLineEdit>(gui, "beep_duration_input")->text(),
            widget<QLineEdit>(gui, "beep_frequency_input")->text(),
            widget<QLineEdit>(gui, "interval_input")->text(),
            widget<QLineEdit>(gui, "timeout_input")->text()};
}

} // namespace korvane::testing::view
