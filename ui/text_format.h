#pragma once

#include <QString>

#include <optional>

// Small pieces of the window's logic that need no widget.
namespace korvane::text {

// Trims the typed text and puts "https://" in front unless it starts with
// "http://" or "https://" (case-sensitive). Empty when nothing is left.
QString normalise_url(const QString &typed);

// A whole number: optional white space around it, an optional + or -, ASCII
// decimal digits. Empty for anything else, including numbers outside qint64.
std::optional<qint64> parse_whole_number(const QString &text);

// The banner's text for a result with `failing` enabled sites failing:
// "ALL SITES AVAILABLE" or "N SITE(S) UNAVAILABLE".
QString banner_text(int failing);

// "Next check: MM:SS" with floor division; a minus sign counts towards the
// two-character width.
QString countdown_text(qint64 seconds);

// Rich text of a site label: the link target is the URL, the visible text is
// the URL HTML-escaped, the link drawn in `link_colour` (#RRGGBB).
QString site_label_html(const QString &url, QLatin1String link_colour = QLatin1String("#000099"));
// The same with a visible text other than the target, both HTML-escaped.
QString site_label_html(const QString &target, const QString &shown, QLatin1String link_colour);

// The text with every character that would break a line or draw nothing
// shown as a symbol, one for one: C0 controls and DEL as their Control
// Pictures (U+2400 + c, U+2421), C1 controls and the line and paragraph
// separators as U+FFFD. For what the window shows only, never for what is
// stored or requested.
QString with_visible_controls(const QString &text);

// A URL up to `shown_url_length` characters as it is; a longer one
// shortened in the middle to that length, its start and end kept and
// "\u2026" between them, so that a row costs and measures the same whatever
// the URL's length.
inline constexpr int shown_url_length = 80;
QString shortened_url(const QString &url);

// What a site label shows of a URL: shortened, its controls made visible.
QString shown_url(const QString &url);

// Whether a URL may be handed to the desktop's browser (http and https only).
bool is_web_url(const QString &url);

} // namespace korvane::text
