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

// "Next check: MM:SS" with floor division; a minus sign counts towards the
// two-character width.
QString countdown_text(qint64 seconds);

// Rich text of a site label: the link target is the URL, the visible text is
// the URL HTML-escaped, the link drawn in `link_colour` (#RRGGBB).
QString site_label_html(const QString &url, QLatin1String link_colour = QLatin1String("#000099"));

// What a site label shows of a URL: the URL itself up to
// `shown_url_length` characters; a longer one shortened in the middle to
// that length, its start and end kept and "\u2026" between them, so that a
// row costs and measures the same whatever the URL's length.
inline constexpr int shown_url_length = 80;
QString shown_url(const QString &url);

// Whether a URL may be handed to the desktop's browser (http and https only).
bool is_web_url(const QString &url);

} // namespace korvane::text
