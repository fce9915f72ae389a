#pragma once

#include <QString>

// Style sheets shared by the parts of the window that set them: the first look
// comes from init_ui, later ones from the handlers.
namespace korvane::looks {

inline QString button(const char *background, const char *hover, const char *padding,
                      const char *min_width)
{
    return QStringLiteral("QPushButton { background-color: %1; color: white; padding: %3; "
                          "border-radius: 5px; min-width: %4; }"
                          " QPushButton:hover { background-color: %2; }")
        .arg(QLatin1String(background), QLatin1String(hover), QLatin1String(padding),
             QLatin1String(min_width));
}

inline QString pause_running()
{
    return button("#0066CC", "#0055AA", "10px 20px", "220px");
}
inline QString pause_paused()
{
    return button("#00AA00", "#009900", "10px 20px", "220px");
}
inline QString sound_on()
{
    return button("#9933CC", "#8822BB", "10px 15px", "120px");
}
inline QString sound_off()
{
    return button("#666666", "#555555", "10px 15px", "120px");
}
inline QString check_now()
{
    return button("#FF9900", "#EE8800", "10px 15px", "120px");
}
inline QString add()
{
    return button("#4CAF50", "#45a049", "8px 15px", "100px");
}
inline QString apply()
{
    return button("#9933CC", "#8822BB", "8px 15px", "160px");
}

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
inline QString yellow_dot()
{
    return dot("#FFFF00", "#AAAA00");
}

inline QString banner(const char *text, const char *background, const char *border)
{
    return QStringLiteral("QLabel { color: %1; background-color: %2; border: 2px solid %3; "
                          "font-weight: bold; padding: 10px; margin-top: 15px; "
                          "margin-bottom: 15px; border-radius: 5px; }")
        .arg(QLatin1String(text), QLatin1String(background), QLatin1String(border));
}

inline QString banner_green()
{
    return banner("#00AA00", "#CCCC99", "#999");
}
inline QString banner_pink()
{
    return banner("#FF0000", "#FFCCCC", "#FF9999");
}
inline QString banner_red()
{
    return banner("#FFFFFF", "#FF0000", "#AA0000");
}

} // namespace korvane::looks
