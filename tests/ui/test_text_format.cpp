/*
 * Checks the functions that stand between a URL or number as text and its use in the window:
 * completing a typed URL, reading a whole number, showing a URL on one line, building its HTML
 * label and deciding whether it may be opened in the browser. Most cases are tables of input and
 * expected result. Labels are also loaded into a QTextDocument, so that what counts is the text
 * and link a reader gets, not just the HTML.
 */
#include "tests/support/test_main.h"
#include "ui/text_format.h"

#include <QTextBlock>
#include <QTextDocument>

#include <limits>

using korvane::text::is_web_url;
using korvane::text::normalise_url;
using korvane::text::parse_whole_number;
using korvane::text::shown_url;
using korvane::text::site_label_html;

namespace {
constexpr qint64 max64 = std::numeric_limits<qint64>::max();
constexpr qint64 min64 = std::numeric_limits<qint64>::min();
} // namespace

class TestTextFormat : public QObject {
    Q_OBJECT

private slots:
    void normalises_typed_urls_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("url");
        QTest::newRow("bare name") << "example.org"
                                   << "https://example.org";
        QTest::newRow("blanks around") << "  example.org/x \t"
                                       << "https://example.org/x";
        QTest::newRow("http kept") << "http://example.org"
                                   << "http://example.org";
        QTest::newRow("https kept") << "https://example.org"
                                    << "https://example.org";
        QTest::newRow("capital scheme gets prefix") << "HTTPS://example.org"
                                                    << "https://HTTPS://example.org";
        QTest::newRow("other scheme gets prefix") << "ftp://example.org"
                                                  << "https://ftp://example.org";
        QTest::newRow("only blanks") << "   "
                                     << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void normalises_typed_urls()
    {
        QFETCH(QString, typed);
        QFETCH(QString, url);
        QCOMPARE(normalise_url(typed), url);
    }

    // Blanks around the number and one leading sign are accepted; after that only the digits 0 to
    // 9 may follow, and the value must fit in 64 bits. The 0 in the rows marked false is not
    // compared.
    void parses_whole_numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<qint64>("value");
        QTest::newRow("plain") << "15" << true << qint64(15);
        QTest::newRow("blanks and plus") << "  +5 " << true << qint64(5);
        QTest::newRow("negative") << "-1" << true << qint64(-1);
        QTest::newRow("zero") << "0" << true << qint64(0);
        QTest::newRow("leading zeros") << "007" << true << qint64(7);
        QTest::newRow("int64 max") << "9223372036854775807" << true << max64;
        QTest::newRow("int64 min") << "-9223372036854775808" << true << min64;
        // One above the largest value: refused, neither cut down to the limit nor wrapped round to
        // a negative number.
        QTest::newRow("beyond max") << "9223372036854775808" << false << qint64(0);
        QTest::newRow("beyond min") << "-9223372036854775809" << false << qint64(0);
        QTest::newRow("far beyond") << "99999999999999999999999" << false << qint64(0);
        QTest::newRow("fraction") << "1.5" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("sign only") << "-" << false << qint64(0);
        QTest::newRow("two signs") << "+-3" << false << qint64(0);
        QTest::newRow("inner blank") << "1 0" << false << qint64(0);
        QTest::newRow("letters") << "abc" << false << qint64(0);
        QTest::newRow("hex") << "0x10" << false << qint64(0);
        // Arabic-Indic one and two are digits to Unicode, and QChar::isDigit() accepts them, so a
        // parser relying on that would let them through.
        QTest::newRow("non-ASCII digits")
            << QString::fromUtf8("\u0661\u0662") << false << qint64(0);
    }
    void parses_whole_numbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(qint64, value);
        const std::optional<qint64> parsed = parse_whole_number(text);
        QCOMPARE(parsed.has_value(), valid);
        // An empty optional must not be dereferenced, so the value is compared only where one is
        // expected.
        if (valid)
            QCOMPARE(*parsed, value);
    }

    void label_escapes_the_visible_text_and_keeps_the_target()
    {
        // Carries an ampersand, angle brackets and a double quote: unescaped, the tag would become
        // an image in the text and the quote would end an attribute.
        const QString url = QStringLiteral("https://x.org/?a=1&b=<img src=x>\"");
        const QString html = site_label_html(url);
        QVERIFY(!html.contains(QStringLiteral("<img")));
        QVERIFY(html.contains(QStringLiteral("style=\"color:#000099; text-decoration:none;\"")));
        // What a rich-text label makes of it: one link to the URL, showing the URL.
        QTextDocument document;
        // Parsing undoes the escaping, so text and target must both come back exactly as the URL
        // went in.
        document.setHtml(html);
        QCOMPARE(document.toPlainText(), url);
        // First fragment of the first block, the run of text where the link has to begin.
        const QTextCharFormat format = document.begin().begin().fragment().charFormat();
        QVERIFY(format.isAnchor());
        QCOMPARE(format.anchorHref(), url);
    }

    // Every character that would break a row or vanish from it shows as a
    // symbol of its own, one for one, so that a shown URL keeps its length
    // and stays on one line; anything else is left as it is.
    void controls_show_as_visible_symbols_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown");
        // The replacement character, expected for controls that have no picture of their own: C1
        // and the two Unicode separators.
        const QString fffd = QStringLiteral("\uFFFD");
        QTest::newRow("plain") << "https://x.org/a b"
                               << "https://x.org/a b";
        QTest::newRow("non-ASCII kept") << QStringLiteral("https://caf\u00E9.example/\U0001F600")
                                        << QStringLiteral("https://caf\u00E9.example/\U0001F600");
        // A control below U+0020 shows as U+2400 plus its code: line feed, 0x0A, gives U+240A and
        // unit separator, 0x1F, gives U+241F. DEL, 0x7F, is outside that sum and has U+2421.
        QTest::newRow("line feed")
            << "https://x.org/a\nb" << QStringLiteral("https://x.org/a\u240Ab");
        QTest::newRow("carriage return and line feed")
            << "https://x.org/\r\n"
            << QStringLiteral("https://x.org/\u240D\u240A");
        QTest::newRow("tab") << "https://x.org/\tb" << QStringLiteral("https://x.org/\u2409b");
        // Built from a QChar because a plain C string would end at the zero and lose the b.
        QTest::newRow("NUL") << QString(QStringLiteral("https://x.org/") + QChar(0) + "b")
                             << QStringLiteral("https://x.org/\u2400b");
        QTest::newRow("unit separator, last of C0")
            << "https://x.org/\x1f" << QStringLiteral("https://x.org/\u241F");
        QTest::newRow("DEL") << "https://x.org/\x7f" << QStringLiteral("https://x.org/\u2421");
        QTest::newRow("next line, C1") << QStringLiteral("https://x.org/\u0085b")
                                       << QString(QStringLiteral("https://x.org/") + fffd + "b");
        QTest::newRow("first and last of C1")
            << QStringLiteral("\u0080\u009F") << QString(fffd + fffd);
        // Lies past the C1 range, U+0080 to U+009F. U+00A0 would not serve in this table, since
        // toPlainText() gives it back as an ordinary blank.
        QTest::newRow("first after C1 kept")
            << QStringLiteral("\u00A1") << QStringLiteral("\u00A1");
        QTest::newRow("line and paragraph separators")
            << QStringLiteral("a\u2028b\u2029c") << QString("a" + fffd + "b" + fffd + "c");
    }
    void controls_show_as_visible_symbols()
    {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        QCOMPARE(shown_url(url), shown);
        // In a site label the symbols are the text: one line, one link.
        QTextDocument document;
        document.setHtml(site_label_html(shown_url(url)));
        // Each block is a paragraph, so a separator left in the text could show up here as a
        // second one.
        QCOMPARE(document.blockCount(), 1);
        QCOMPARE(document.toPlainText(), shown);
    }

    // A long URL is shortened and its controls shown, in either order alike.
    void a_long_url_is_shortened_with_its_controls_shown()
    {
        // The length is 14 + 1 + 200 + 1 + 4 = 220 characters, with one control near each end so
        // that both survive the shortening.
        const QString url = QStringLiteral("https://x.org/\n") + QString(200, QLatin1Char('y')) +
                            QStringLiteral("\t/end");
        const QString shown = shown_url(url);
        // The ellipsis counts towards the limit. Since each control becomes exactly one symbol,
        // shortening before or after the replacement cuts at the same places.
        QCOMPARE(shown.size(), korvane::text::shown_url_length);
        QVERIFY(shown.startsWith(QStringLiteral("https://x.org/\u240Ayyy")));
        QVERIFY(shown.endsWith(QStringLiteral("yyy\u2409/end")));
        QVERIFY(shown.contains(QChar(0x2026)));
    }

    // Only http and https pass, in capitals or not. A bare name is refused too, so a typed address
    // has to go through normalise_url() before it counts as a web URL.
    void only_web_schemes_go_to_the_browser_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("web");
        QTest::newRow("https") << "https://x.org" << true;
        QTest::newRow("http") << "http://x.org" << true;
        QTest::newRow("upper case") << "HTTP://x.org" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("ftp") << "ftp://x.org" << false;
        QTest::newRow("no scheme") << "x.org" << false;
    }
    void only_web_schemes_go_to_the_browser()
    {
        QFETCH(QString, url);
        QFETCH(bool, web);
        QCOMPARE(is_web_url(url), web);
    }
};

KORVANE_TEST_MAIN(TestTextFormat)
#include "test_text_format.moc"
