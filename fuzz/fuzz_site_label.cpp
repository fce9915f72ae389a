// A site label for any URL: the markup holds exactly one link, nothing of the
// URL can open or close a tag, and a rich-text reader shows the URL and links
// to the URL.
#include "fuzz/fuzz_support.h"
#include "ui/text_format.h"

#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <cstdlib>
#include <optional>

namespace {

using korvane::fuzz::visible;

const QLatin1String open_tag("<a href=\"");
const QLatin1String after_href("\" style=\"color:#000099; text-decoration:none;\">");
const QLatin1String close_tag("</a>");

// Undoes the four escapes of QString::toHtmlEscaped; nothing when the text
// holds a markup character or an ampersand that starts none of them.
std::optional<QString> unescape(const QString &escaped)
{
    static const QLatin1String entities[][2] = {{QLatin1String("&amp;"), QLatin1String("&")},
                                                {QLatin1String("&lt;"), QLatin1String("<")},
                                                {QLatin1String("&gt;"), QLatin1String(">")},
                                                {QLatin1String("&quot;"), QLatin1String("\"")}};
    QString out;
    for (int i = 0; i < escaped.size();) {
        const QChar c = escaped[i];
        if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('"'))
            return std::nullopt;
        if (c != QLatin1Char('&')) {
            out += c;
            ++i;
            continue;
        }
        bool known = false;
        for (const auto &entity : entities) {
            if (QStringView(escaped).mid(i).startsWith(entity[0])) {
                out += entity[1];
                i += entity[0].size();
                known = true;
                break;
            }
        }
        if (!known)
            return std::nullopt;
    }
    return out;
}

// The markup between the link's opening tag and "</a>": the escaped URL,
// possibly inside elements that only shape how it is shown.
std::optional<QString> link_text(const QString &inner)
{
    static const QLatin1String pre_open("<span style=\"white-space:pre\">");
    static const QLatin1String pre_close("</span>");
    if (inner.startsWith(pre_open) && inner.endsWith(pre_close))
        return unescape(
            inner.mid(pre_open.size(), inner.size() - pre_open.size() - pre_close.size()));
    return unescape(inner);
}

QString without_line_breaks(QString text)
{
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    text.remove(QChar(QChar::LineSeparator));
    text.remove(QChar(QChar::ParagraphSeparator));
    return text;
}

} // namespace

// Fontconfig, loaded by Qt for the first document, leaves its configuration
// unreachable at exit; that is the system library's, not this program's.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The rich-text reader needs fonts, hence an application object.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication *application = new QGuiApplication(*argc, *argv);
    (void)application;
    // Font set-up happens once, at the first document; done here, it is not
    // taken for a leak of the first input.
    QTextDocument warm_up;
    warm_up.setHtml(QStringLiteral("<a href=\"x\">x</a>"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString url = korvane::fuzz::text_of(data, size);
    const QString html = korvane::text::site_label_html(url);
    const QByteArray detail = "url \"" + visible(url) + "\" gave \"" + visible(html) + "\"";

    // The markup itself: one link tag, the URL only inside the attribute
    // value and the link text, each fully escaped.
    REQUIRE(html.startsWith(open_tag) && html.endsWith(close_tag), detail);
    const int href_end = html.indexOf(QLatin1Char('"'), open_tag.size());
    REQUIRE(href_end >= 0, detail);
    REQUIRE(QStringView(html).mid(href_end).startsWith(after_href), detail);
    const int text_begin = href_end + after_href.size();
    const int text_end = html.size() - close_tag.size();
    REQUIRE(text_begin <= text_end, detail);
    const auto href = unescape(html.mid(open_tag.size(), href_end - open_tag.size()));
    const auto text = link_text(html.mid(text_begin, text_end - text_begin));
    REQUIRE(href && *href == url, detail);
    REQUIRE(text && *text == url, detail);

    // What a rich-text label shows: every fragment is the link to the URL,
    // and together they read as the URL, blanks included. Only a line break
    // cannot be shown on one line: it may split the label or drop out.
    QTextDocument document;
    document.setHtml(html);
    QString shown;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            REQUIRE(format.isAnchor(), detail + " (a fragment outside the link)");
            REQUIRE(format.anchorHref() == url,
                    detail + " (link target \"" + visible(format.anchorHref()) + "\")");
            shown += fragment.text();
        }
    }
    REQUIRE(without_line_breaks(shown) == without_line_breaks(url),
            detail + " (shown \"" + visible(shown) + "\")");
    return 0;
}
