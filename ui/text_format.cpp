#include "ui/text_format.h"

#include <limits>

#include <QCoreApplication>

namespace korvane::text {

QString normalise_url(const QString &typed)
{
    QString url = typed.trimmed();
    if (url.isEmpty())
        return {};
    if (url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://")))
        return url;
    return QStringLiteral("https://") + url;
}

QString banner_text(int failing)
{
    if (failing == 0)
        return QCoreApplication::translate("korvane::text", "ALL SITES AVAILABLE");
    return QCoreApplication::translate("korvane::text", "%n SITE(S) UNAVAILABLE", nullptr, failing);
}

std::optional<qint64> parse_whole_number(const QString &text)
{
    const QString s = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-'))) {
        negative = s[i] == QLatin1Char('-');
        ++i;
    }
    if (i == s.size())
        return std::nullopt;
    // Accumulate towards the negative side so that the most negative qint64
    // is accepted and anything beyond either limit is refused.
    constexpr qint64 min = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (; i < s.size(); ++i) {
        const ushort c = s[i].unicode();
        if (c < '0' || c > '9')
            return std::nullopt;
        const int digit = c - '0';
        if (value < (min + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    if (value == min)
        return std::nullopt;
    return -value;
}

QString countdown_text(qint64 seconds)
{
    qint64 minutes = seconds / 60;
    qint64 rest = seconds % 60;
    if (rest < 0) { // round towards minus infinity
        rest += 60;
        minutes -= 1;
    }
    auto two = [](qint64 n) {
        const QString digits = QString::number(n);
        return digits.size() < 2 ? QStringLiteral("0") + digits : digits;
    };
    return QCoreApplication::translate("korvane::text", "Next check: %1")
        .arg(two(minutes) + QLatin1Char(':') + two(rest));
}

QString site_label_html(const QString &url, QLatin1String link_colour)
{
    return site_label_html(url, url, link_colour);
}

QString site_label_html(const QString &target, const QString &shown, QLatin1String link_colour)
{
    // The target keeps the URL as it is (attribute quotes escaped); the text
    // the user sees is escaped so that a URL cannot add markup of its own.
    // white-space:pre keeps the blanks of the URL as they are; a label would
    // otherwise fold runs of blanks and drop leading ones.
    return QStringLiteral("<a href=\"%1\" style=\"color:%3; text-decoration:none;\">"
                          "<span style=\"white-space:pre\">%2</span></a>")
        .arg(target.toHtmlEscaped(), shown.toHtmlEscaped(), link_colour);
}

QString with_visible_controls(const QString &text)
{
    // Read through the original: a text without controls (nearly every URL)
    // comes back shared, not copied; the copy is made at the first control.
    QString shown = text;
    const QChar *chars = text.constData();
    for (int i = 0; i < int(text.size()); ++i) {
        const char16_t code = chars[i].unicode();
        if (code < 0x20)
            shown[i] = QChar(char16_t(0x2400 + code));
        else if (code == 0x7F)
            shown[i] = QChar(char16_t(0x2421));
        else if ((code >= 0x80 && code <= 0x9F) || code == 0x2028 || code == 0x2029)
            shown[i] = QChar(char16_t(0xFFFD));
    }
    return shown;
}

QString shown_url(const QString &url)
{
    // Made visible one for one: the same length as shortened.
    return with_visible_controls(shortened_url(url));
}

QString shortened_url(const QString &url)
{
    if (url.size() <= shown_url_length)
        return url;
    int head = (shown_url_length - 1) / 2;
    int tail = shown_url_length - 1 - head;
    // A character outside the BMP is never cut in two.
    if (url.at(head - 1).isHighSurrogate())
        --head;
    if (url.at(url.size() - tail).isLowSurrogate())
        --tail;
    return url.left(head) + QChar(0x2026) + url.right(tail);
}

bool is_web_url(const QString &url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace korvane::text
