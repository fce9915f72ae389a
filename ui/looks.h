#pragma once

#include <QString>

// Style sheets shared by the parts of the window that set them: the first look
// comes from init_ui, later ones from the handlers.
namespace korvane::looks {

// The ring a control shows while it has the keyboard focus: the window's dark
// blue, which stands out from the white column and from every button colour
// by 3:1 or more. A button's ring takes the place of as much of its padding,
// so that nothing moves or grows when the focus comes.
inline constexpr int focus_ring_px = 3;
inline QString focus_ring_colour()
{
    return QStringLiteral("#000066");
}

inline QString button(const char *background, const char *hover, int padding_y, int padding_x,
                      int min_width)
{
    return QStringLiteral("QPushButton { background-color: %1; color: white; padding: %3px %4px; "
                          "border-radius: 5px; min-width: %5px; }"
                          " QPushButton:hover { background-color: %2; }"
                          " QPushButton:focus { border: %6px solid %7; padding: %8px %9px; }")
        .arg(QLatin1String(background), QLatin1String(hover))
        .arg(padding_y)
        .arg(padding_x)
        .arg(min_width)
        .arg(focus_ring_px)
        .arg(focus_ring_colour())
        .arg(padding_y - focus_ring_px)
        .arg(padding_x - focus_ring_px);
}

inline QString pause_running()
{
    return button("#0066CC", "#0055AA", 10, 20, 220);
}
inline QString pause_paused()
{
    return button("#00AA00", "#009900", 10, 20, 220);
}
inline QString sound_on()
{
    return button("#9933CC", "#8822BB", 10, 15, 120);
}
inline QString sound_off()
{
    return button("#666666", "#555555", 10, 15, 120);
}
inline QString check_now()
{
    return button("#FF9900", "#EE8800", 10, 15, 120);
}
inline QString add()
{
    return button("#4CAF50", "#45a049", 8, 15, 100);
}
inline QString apply()
{
    return button("#9933CC", "#8822BB", 8, 15, 160);
}

// The radius is half of the 20 pixels that the callers fix as the label's size, which makes the
// square a circle. The border takes 2 pixels on each side and leaves 16 for the fill.
inline QString dot(const char *background, const char *border)
{
    return QStringLiteral("background-color: %1; border: 2px solid %2; border-radius: 10px;")
        .arg(QLatin1String(background), QLatin1String(border));
}

inline QString green_dot()
{
    return dot("#00AA00", "#007700");
}
inline QString red_dot()
{
    return dot("#FF0000", "#AA0000");
}
// Marks a site whose monitoring is switched off; dot_look() tests that first, so it wins over
// green and red.
inline QString yellow_dot()
{
    return dot("#FFFF00", "#AAAA00");
}

// The room the banner keeps above, below and inside its border: the usual,
// or the least that still sets it apart, for a screen too short for the
// column even without its gaps (a 1080-line screen at 175 % with the fonts
// Wine gives).
enum class BannerRoom { usual, least };

inline QString banner(const char *text, const char *background, const char *border, BannerRoom room)
{
    const bool usual = room == BannerRoom::usual;
    return QStringLiteral("QLabel { color: %1; background-color: %2; border: 2px solid %3; "
                          "font-weight: bold; padding: %4; margin-top: %5; "
                          "margin-bottom: %6; border-radius: 5px; }")
        .arg(QLatin1String(text), QLatin1String(background), QLatin1String(border),
             QLatin1String(usual ? "10px" : "5px"), QLatin1String(usual ? "15px" : "3px"),
             QLatin1String(usual ? "15px" : "3px"));
}

inline QString banner_green(BannerRoom room = BannerRoom::usual)
{
    return banner("#00AA00", "#CCCC99", "#999", room);
}
inline QString banner_pink(BannerRoom room = BannerRoom::usual)
{
    return banner("#FF0000", "#FFCCCC", "#FF9999", room);
}
inline QString banner_red(BannerRoom room = BannerRoom::usual)
{
    return banner("#FFFFFF", "#FF0000", "#AA0000", room);
}

// An input's and the list's focus ring is their border in the ring's colour.
inline QString line_edit(const char *padding)
{
    return QStringLiteral("QLineEdit { background-color: white; padding: %1; border-radius: 5px; "
                          "border: 2px solid #999; } QLineEdit:focus { border-color: %2; }")
        .arg(QLatin1String(padding), focus_ring_colour());
}
inline QString site_input()
{
    return line_edit("8px");
}
inline QString settings_input()
{
    return line_edit("5px");
}

inline QString site_list()
{
    return QStringLiteral(
               "QListView { font-size: 14px; font-weight: bold; border: 2px solid #999; "
               "border-radius: 5px; padding: 5px; background-color: white; }"
               " QListView:focus { border-color: %1; } QListView::item { height: 40px; }")
        .arg(focus_ring_colour());
}

// The dark blue of the window's own texts, with the room below a heading.
inline QString dark_blue_text()
{
    return QStringLiteral("color: #000066;");
}
// The margin needs its unit: "5px" gives "color: #000066; margin-bottom: 5px;".
inline QString dark_blue_heading(const char *margin_bottom)
{
    return QStringLiteral("color: #000066; margin-bottom: %1;").arg(QLatin1String(margin_bottom));
}

// The footer link's style attribute (a link's colour is set on the link).
inline QString footer_link()
{
    // Holds no double quote, so it can stand inside a double-quoted attribute as it is.
    return QStringLiteral("color: #000066; text-decoration: none; font-size: 14px;");
}

inline QString menu()
{
    return QStringLiteral("QMenu { color: #000066; font-size: 14px; }");
}

// Its grey border widens into the focus ring, out of the padding.
inline QString remove_button()
{
    return QStringLiteral(
               "QPushButton { background-color: #FF9999; color: #990000; padding: 5px 10px; "
               "border-radius: 5px; min-width: 100px; border: 2px solid #999; }"
               " QPushButton:hover { background-color: #FF8888; }"
               " QPushButton:focus { border: %1px solid %2; padding: %3px %4px; }")
        .arg(focus_ring_px)
        .arg(focus_ring_colour())
        .arg(5 + 2 - focus_ring_px)
        .arg(10 + 2 - focus_ring_px);
}

inline QString site_checkbox()
{
    return QStringLiteral(
               "QCheckBox { spacing: 5px; } QCheckBox::indicator { width: 20px; height: 20px; }"
               " QCheckBox:focus { outline: 2px solid %1; }")
        .arg(focus_ring_colour());
}

// The flasher's two looks of the unavailable-sites line.
inline QString red_flash()
{
    // This colours the label, not the link in it: the link's HTML carries its own colour, which
    // has to be changed along with the sheet.
    return QStringLiteral("color: #FF0000; text-decoration: none;");
}
inline QString blue_flash()
{
    return QStringLiteral("color: #000099; text-decoration: none;");
}

// The white column: its background and the default text and selection
// colours (given as #rrggbb) of everything in it.
inline QString white_column(const QString &text, const QString &highlight,
                            const QString &highlighted_text)
{
    // The background is fixed while the other three colours come from the caller, so the text
    // colour passed in must be readable on white. Without a selector the colours also reach the
    // widgets inside the column, unless their own sheets say otherwise.
    return QStringLiteral("background-color: #FFFFFF; color: %1; selection-background-color: %2; "
                          "selection-color: %3;")
        .arg(text, highlight, highlighted_text);
}

} // namespace korvane::looks
