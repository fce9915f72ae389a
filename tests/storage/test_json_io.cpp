// The export file's layout and the rules for reading one back, without a
// window: golden files written by hand, and tables of import files.

#include "storage/file_io.h"
#include "storage/json_io.h"
#include "tests/support/test_main.h"

#include <QFile>
#include <QTemporaryDir>

#include <limits>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using korvane::json_io::ImportedSettings;
using korvane::json_io::ImportError;
using korvane::json_io::ImportPlan;
using korvane::json_io::Snapshot;
using korvane::store::Settings;
using korvane::store::Site;

// Lets a Snapshot travel in a QVariant, which addColumn and QFETCH need. The macro specialises a
// global template, so it has to stand outside the unnamed namespace and before the first use.
Q_DECLARE_METATYPE(Snapshot)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

// Builds the path by joining string literals, so KORVANE_GOLDEN_DIR must itself be defined as a
// quoted literal.
QByteArray golden(const QString &name)
{
    QFile file(QStringLiteral(KORVANE_GOLDEN_DIR "/") + name);
    // qFatal ends the whole run. Returning empty bytes instead would make a missing file look like
    // a wrong export.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing golden file %s", qPrintable(name));
    // A checkout may have turned the line breaks into CR LF.
    return file.readAll().replace("\r\n", "\n");
}

QByteArray bytes(const std::string &text)
{
    return QByteArray::fromStdString(text);
}

// Parses or fails the test with the import's message.
ImportPlan parse(const QByteArray &file)
{
    // The message is logged before the exception goes on, and the rethrow keeps a caller from
    // working with a plan that was never made.
    try {
        return korvane::json_io::parse_import(file);
    } catch (const ImportError &error) {
        qWarning("unexpected ImportError: %s", error.what());
        throw;
    }
}

// The inverse of parse(): an accepted file gives an empty string, which starts with none of the
// expected messages, so a test that awaits a refusal fails on it. Exceptions of another type pass
// through.
QString import_error(const QByteArray &file)
{
    try {
        korvane::json_io::parse_import(file);
    } catch (const ImportError &error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

// ASCII text in a wider encoding: each character in `width` bytes, most
// significant first or last, behind the encoding's byte order mark if asked.
QByteArray widened(const QByteArray &ascii, int width, bool big_endian, bool mark)
{
    QByteArray out;
    const auto put = [&](uint code) {
        for (int i = 0; i < width; ++i) {
            // Picks which byte of the code goes out next. For '{' (0x7B) in two bytes, big endian
            // shifts by 8 and then 0, giving 00 7B; little endian shifts by 0 and then 8, giving
            // 7B 00. The mark 0xFEFF goes through the same steps and becomes FE FF or FF FE.
            const int shift = 8 * (big_endian ? width - 1 - i : i);
            out += char((code >> shift) & 0xFF);
        }
    };
    if (mark)
        put(0xFEFF);
    for (const char c : ascii)
        put(uchar(c));
    return out;
}

// The four numbers all differ, so an export or import that swaps two settings is noticed. Several
// tests use these values both as input and as the expected result, and plain.json has to agree
// with them.
Settings sample_settings()
{
    Settings s;
    s.beep_duration = 3;
    s.beep_frequency = 880;
    s.interval_minutes = 5;
    s.sound_enabled = false;
    s.timeout_seconds = 20;
    return s;
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table first,
// and its partner then runs once for each row. The class has no members and no init(), so each
// test builds its own input and none depends on another having run.
class TestJsonIo : public QObject {
    Q_OBJECT

private slots:
    void export_matches_golden_data();
    void export_matches_golden();
    void export_uses_the_requested_line_break();

    void import_refuses_data();
    void import_refuses();
    void websites_that_hold_no_sites_data();
    void websites_that_hold_no_sites();
    void enabled_follows_truthiness_data();
    void enabled_follows_truthiness();
    void import_keeps_order_and_text();
    void settings_that_ask_for_no_row_data();
    void settings_that_ask_for_no_row();
    void setting_types_data();
    void setting_types();
    void sound_enabled_follows_truthiness_data();
    void sound_enabled_follows_truthiness();
    void absent_settings_follow_current();
    void byte_order_mark_is_accepted();
    void limits_leave_real_files_alone();
    void only_regular_files_are_read();
    void export_then_import_round_trips();
};

void TestJsonIo::export_matches_golden_data()
{
    QTest::addColumn<Snapshot>("snapshot");
    QTest::addColumn<QString>("file");

    // Must stay the same as the snapshot in export_uses_the_requested_line_break, since both are
    // compared with plain.json.
    Snapshot plain;
    plain.websites = {{QStringLiteral("https://www.example.com/"), true},
                      {QStringLiteral("http://127.0.0.1:8080/health?full=1&x=%2F"), false},
                      {QStringLiteral("https://example.org/"), true}};
    plain.settings = sample_settings();
    QTest::newRow("sites and settings") << plain << "plain.json";

    QTest::newRow("empty store without settings row") << Snapshot{} << "empty.json";

    // The URLs take two, three and four bytes per character in UTF-8; the last of these is a
    // surrogate pair in a QString. The fourth URL holds a quote, a backslash and a tab, which JSON
    // cannot hold unescaped in a string.
    Snapshot non_ascii;
    non_ascii.websites = {
        {QString::fromUtf8("https://café.example/crème"), true},
        {QString::fromUtf8("https://例え.jp/パス"), false},
        {QString::fromUtf8("https://example.com/\xF0\x9F\x98\x80"), true},
        {QStringLiteral("https://example.com/say \"hi\"\\now\ttab/"), true},
    };
    Settings extreme;
    extreme.beep_duration = -1;
    // 9223372036854775807 has no exact double, so an export that went through floating point would
    // write another number.
    extreme.beep_frequency = std::numeric_limits<qint64>::max();
    extreme.interval_minutes = 0;
    extreme.sound_enabled = true;
    extreme.timeout_seconds = 10;
    non_ascii.settings = extreme;
    QTest::newRow("non-ASCII, escapes, extreme numbers") << non_ascii << "non_ascii.json";
}

void TestJsonIo::export_matches_golden()
{
    QFETCH(Snapshot, snapshot);
    QFETCH(QString, file);
    // The line break is given explicitly, so the comparison does not depend on the platform;
    // golden() has already brought the file to plain LF.
    QCOMPARE(bytes(korvane::json_io::export_text(snapshot, "\n")), golden(file));
}

void TestJsonIo::export_uses_the_requested_line_break()
{
    Snapshot snapshot;
    snapshot.websites = {{QStringLiteral("https://www.example.com/"), true},
                         {QStringLiteral("http://127.0.0.1:8080/health?full=1&x=%2F"), false},
                         {QStringLiteral("https://example.org/"), true}};
    snapshot.settings = sample_settings();
    const QByteArray crlf = bytes(korvane::json_io::export_text(snapshot, "\r\n"));
    // golden() has removed any CR, so this replacement cannot produce CR CR LF on a checkout that
    // converted the line breaks.
    QCOMPARE(crlf, golden(QStringLiteral("plain.json")).replace("\n", "\r\n"));

    // The default is the platform's own.
    const QByteArray native = bytes(korvane::json_io::export_text(snapshot));
#ifdef Q_OS_WIN
    QCOMPARE(native, crlf);
#else
    QCOMPARE(native, golden(QStringLiteral("plain.json")));
#endif
}

// Each message is matched as a prefix by import_refuses. Lines and columns count from 1, while the
// index in websites[n] counts from 0.
void TestJsonIo::import_refuses_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty file") << QByteArray() << "the file is not valid JSON (line 1, column 1)";
    // The list is still open when the brace comes. It stands behind four blanks on the third line,
    // hence column 5.
    QTest::newRow("syntax error on line 3") << QByteArray("{\n    \"websites\": [\n    }\n")
                                            << "the file is not valid JSON (line 3, column 5)";
    QTest::newRow("trailing garbage")
        << QByteArray("{} x")
        << "the file is not valid JSON (text after the document, line 1, "
           "column 4)";
    // The reader stops at a NUL byte as at the end; what follows must not be
    // dropped unseen.
    QTest::newRow("text after a NUL byte")
        << QByteArray("{\"websites\": []}\0{\"websites\": [1]}", 34)
        << "the file is not valid JSON (text after the document, line 1, column 17)";
    QTest::newRow("NUL byte after a line break")
        << QByteArray("{}\n\0", 4)
        << "the file is not valid JSON (text after the document, line 2, column 1)";
    // The position is that of the second key's closing quote: the first pair and its comma take
    // columns 1 to 16, a blank is 17, and the quoted key covers 18 to 27.
    QTest::newRow("key twice at the top")
        << QByteArray(
               "{\"websites\": [], \"websites\": [{\"url\": \"https://a\", \"enabled\": 1}]}")
        << "the key \"websites\" is given twice in one object (line 1, column 27)";
    QTest::newRow("key twice in a site")
        << QByteArray("{\"websites\": [\n{\"url\": \"https://a\", \"enabled\": 1, \"url\": "
                      "\"https://b\"}]}")
        << "the key \"url\" is given twice in one object (line 2, column 40)";
    QTest::newRow("key twice in the settings")
        << QByteArray("{\"settings\": {\"interval_minutes\": 1, \"interval_minutes\": 2}}")
        << "the key \"interval_minutes\" is given twice in one object (line 1, column 55)";
    // Members the import does not use are held to the same rule, even when both values are equal.
    QTest::newRow("key twice in an unknown member")
        << QByteArray("{\"extra\": {\"a\": 1, \"a\": 1}}")
        << "the key \"a\" is given twice in one object (line 1, column 22)";
    // The message cuts the key to 80 characters and adds an ellipsis, so a huge key cannot flood
    // it. The column still counts the whole text: the second key opens at 209, and its 200 letters
    // end at 409, before the quote at 410.
    const QByteArray long_key(200, 'k');
    QTest::newRow("long key twice")
        << QByteArray("{\"" + long_key + "\": 1, \"" + long_key + "\": 2}")
        << QStringLiteral("the key \"%1\u2026\" is given twice in one object (line 1, column 410)")
               .arg(QString(80, QLatin1Char('k')));
    // The NUL is written as a JSON escape, so the document itself is valid and the refusal comes
    // from the rule for URLs, not from the syntax.
    QTest::newRow("url holding a NUL")
        << QByteArray("{\"websites\": [{\"url\": \"https://a\", \"enabled\": 1},"
                      " {\"url\": \"https://a\\u0000b\", \"enabled\": 1}]}")
        << "websites[1]: \"url\" holds a NUL character";
    // The outer object is level 1 and the brackets at columns 7, 8 and 9 are levels 2 to 4, so the
    // one at column 10 is the first too deep.
    QTest::newRow("nested five deep") << QByteArray("{\"a\": [[[[1]]]]}")
                                      << "the file is nested deeper than 4 levels "
                                         "(line 1, column 10)";
    // The depth counts inside a value that is only tested for truth, too: object, list, site and
    // the list in "enabled" make four levels, and the inner object is the fifth.
    QTest::newRow("enabled nested too deep")
        << QByteArray("{\"websites\": [{\"url\": \"https://a\", \"enabled\": [{}]}]}")
        << "the file is nested deeper than 4 levels (line 1, column 48)";
    // The refusal names the fifth bracket, so the depth has to be checked while reading. A parser
    // that first went down through all the brackets could run out of stack.
    QTest::newRow("a million brackets")
        << QByteArray(1000000, '[') << "the file is nested deeper than 4 levels (line 1, column 5)";
    // One blank less than 64 MiB plus the two braces makes 64 MiB and one byte. Without the size
    // rule the file would read as an empty object and give another message.
    QTest::newRow("one byte over the size limit") << QByteArray(64 * 1024 * 1024 - 1, ' ') + "{}"
                                                  << "the file is larger than 64 MiB";
    // The byte 0xFF never occurs in UTF-8. The expected text names no position, so whatever
    // follows it in the message is left open.
    QTest::newRow("ill-formed UTF-8")
        << QByteArray("{\"websites\": [{\"url\": \"https://a\xff\", \"enabled\": 1}]}")
        << "the file is not valid JSON";
    // A file saved by another editor: the reader would only see a stray byte.
    const QByteArray document = "{\"websites\": []}";
    // Two widths, two byte orders and with or without a mark give eight rows. The width in bytes
    // yields the name in the message: 8 * 2 is UTF-16 and 8 * 4 is UTF-32.
    for (const int width : {2, 4}) {
        const QString message =
            QStringLiteral("the file is UTF-%1; it must be UTF-8").arg(8 * width);
        for (const bool big_endian : {false, true}) {
            for (const bool mark : {true, false}) {
                const QByteArray name = "UTF-" + QByteArray::number(8 * width) +
                                        (big_endian ? " BE" : " LE") +
                                        (mark ? " with its mark" : " without a mark");
                QTest::newRow(name.constData())
                    << widened(document, width, big_endian, mark) << message;
            }
        }
    }
    // The shortest case without a mark: the file is just the two bytes 31 00, so the encoding has
    // to be recognised from a single character.
    QTest::newRow("UTF-16 of one character")
        << widened("1", 2, false, false) << "the file is UTF-16; it must be UTF-8";
    QTest::newRow("top level list") << QByteArray("[]") << "the file does not hold a JSON object";
    QTest::newRow("top level string")
        << QByteArray("\"x\"") << "the file does not hold a JSON object";
    // A key the program does not know is passed over, so a misspelt one would
    // empty the list unseen.
    QTest::newRow("keys in another case")
        << QByteArray("{\"Websites\": [{\"url\": \"https://a\", \"enabled\": 1}],"
                      " \"Settings\": {\"interval_minutes\": 3}}")
        << "the key \"Websites\" should be \"websites\"";
    QTest::newRow("settings in capitals")
        << QByteArray("{\"websites\": [], \"SETTINGS\": {\"interval_minutes\": 3}}")
        << "the key \"SETTINGS\" should be \"settings\"";
    // The right key being present does not excuse the misspelt one; otherwise the empty list would
    // be taken and the site beside it lost.
    QTest::newRow("beside the right spelling")
        << QByteArray("{\"websites\": [], \"webSites\": [{\"url\": \"https://a\", "
                      "\"enabled\": 1}]}")
        << "the key \"webSites\" should be \"websites\"";
    QTest::newRow("empty object") << QByteArray("{}") << "the file holds no websites or settings";
    // "sites" and "websites " with a blank at its end differ from the known keys in more than
    // case, so they count as unknown. Nothing is left to import, and the file is refused like an
    // empty object.
    QTest::newRow("only unknown keys")
        << QByteArray("{\"sites\": [{\"url\": \"https://a\", \"enabled\": 1}],"
                      " \"websites \": []}")
        << "the file holds no websites or settings";
    // Stricter than for "settings", where null and 0 mean that there are none. For "websites" an
    // empty object and an empty text still pass as no sites; see websites_that_hold_no_sites_data.
    QTest::newRow("websites null")
        << QByteArray("{\"websites\": null}") << "\"websites\" must be a list";
    QTest::newRow("websites number")
        << QByteArray("{\"websites\": 0}") << "\"websites\" must be a list";
    QTest::newRow("websites text")
        << QByteArray("{\"websites\": \"https://a\"}") << "\"websites\" must be a list";
    QTest::newRow("websites non-empty object")
        << QByteArray("{\"websites\": {\"url\": \"https://a\", \"enabled\": true}}")
        << "\"websites\" must be a list";
    QTest::newRow("element not an object")
        << QByteArray("{\"websites\": [{\"url\": \"https://a\", \"enabled\": 1}, \"https://b\"]}")
        << "websites[1] must be an object with \"url\" and \"enabled\"";
    QTest::newRow("element without url")
        << QByteArray("{\"websites\": [{\"enabled\": true}]}") << "websites[0]: \"url\" is missing";
    QTest::newRow("element without enabled")
        << QByteArray("{\"websites\": [{\"url\": \"https://a\"}]}")
        << "websites[0]: \"enabled\" is missing";
    QTest::newRow("url a number")
        << QByteArray("{\"websites\": [{\"url\": \"https://a\", \"enabled\": 1},"
                      " {\"url\": \"https://b\", \"enabled\": 1}, {\"url\": 7, \"enabled\": 1}]}")
        << "websites[2]: \"url\" must be a text";
    QTest::newRow("url null") << QByteArray("{\"websites\": [{\"url\": null, \"enabled\": 1}]}")
                              << "websites[0]: \"url\" must be a text";
    // The two entries disagree on "enabled", so neither could be dropped without choosing for the
    // user; the whole file is refused.
    QTest::newRow("duplicate url")
        << QByteArray("{\"websites\": [{\"url\": \"https://x\", \"enabled\": 1},"
                      " {\"url\": \"https://y\", \"enabled\": 0},"
                      " {\"url\": \"https://x\", \"enabled\": 0}]}")
        << "the address https://x is listed twice";
    // Values that count as true but are no object are refused. Their empty or false counterparts
    // ask for no settings; see settings_that_ask_for_no_row_data.
    QTest::newRow("settings true")
        << QByteArray("{\"settings\": true}") << "\"settings\" must be an object";
    QTest::newRow("settings list")
        << QByteArray("{\"settings\": [1]}") << "\"settings\" must be an object";
    QTest::newRow("settings text")
        << QByteArray("{\"settings\": \"x\"}") << "\"settings\" must be an object";
    // A double ends near 1.8e308, so 1e400 fails while the number is being read, before the check
    // that would name the setting.
    QTest::newRow("number beyond a double")
        << QByteArray("{\"settings\": {\"interval_minutes\": 1e400}}")
        << "the file holds a number too large to read";
}

void TestJsonIo::import_refuses()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, message);
    const QString error = import_error(file);
    // Only the start is compared, so a message may go on with more detail. On failure the actual
    // text is printed, and it is empty if the file was accepted.
    QVERIFY2(error.startsWith(message), qPrintable(error));
}

void TestJsonIo::websites_that_hold_no_sites_data()
{
    QTest::addColumn<QByteArray>("file");
    // Leaving out "websites" is allowed here because "settings" is present; a file with neither is
    // refused.
    QTest::newRow("absent") << QByteArray("{\"settings\": {}}");
    QTest::newRow("empty list") << QByteArray("{\"websites\": []}");
    QTest::newRow("empty object") << QByteArray("{\"websites\": {}}");
    QTest::newRow("empty text") << QByteArray("{\"websites\": \"\"}");
}

void TestJsonIo::websites_that_hold_no_sites()
{
    QFETCH(QByteArray, file);
    QVERIFY(parse(file).websites.empty());
}

// The values are raw JSON, pasted into a site by the test. False, null, zero and whatever is empty
// read as disabled, the rest as enabled.
void TestJsonIo::enabled_follows_truthiness_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("null") << QByteArray("null") << false;
    QTest::newRow("0") << QByteArray("0") << false;
    QTest::newRow("0.0") << QByteArray("0.0") << false;
    QTest::newRow("empty text") << QByteArray("\"\"") << false;
    QTest::newRow("empty list") << QByteArray("[]") << false;
    QTest::newRow("empty object") << QByteArray("{}") << false;
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("-1") << QByteArray("-1") << true;
    QTest::newRow("0.5") << QByteArray("0.5") << true;
    // A text counts by its length, not its meaning, so "no", "false" and "0" all enable the site.
    QTest::newRow("text no") << QByteArray("\"no\"") << true;
    QTest::newRow("text false") << QByteArray("\"false\"") << true;
    QTest::newRow("text 0") << QByteArray("\"0\"") << true;
    // A list counts as true for having an element, even if that element is itself false.
    QTest::newRow("list [0]") << QByteArray("[0]") << true;
    QTest::newRow("object") << QByteArray("{\"a\": null}") << true;
}

void TestJsonIo::enabled_follows_truthiness()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, enabled);
    const ImportPlan plan =
        parse("{\"websites\": [{\"url\": \"https://a\", \"enabled\": " + value + "}]}");
    // QCOMPARE leaves the test on a mismatch, so the index below is not reached with an empty
    // list.
    QCOMPARE(plan.websites.size(), std::size_t(1));
    QCOMPARE(plan.websites[0].enabled, enabled);
}

void TestJsonIo::import_keeps_order_and_text()
{
    // Member order inside an element and unknown members do not matter; URLs
    // are taken exactly, case and blanks included.
    const ImportPlan plan = parse(QByteArray("{\"extra\": 1, \"websites\": ["
                                             "{\"enabled\": true, \"url\": \"https://B/\"},"
                                             "{\"url\": \" https://b/ \", \"enabled\": false},"
                                             "{\"url\": \"https://caf\\u00e9/\\ud83d\\ude00\","
                                             " \"enabled\": true, \"note\": [1]}]}"));
    QCOMPARE(plan.websites.size(), std::size_t(3));
    QCOMPARE(plan.websites[0].url, QStringLiteral("https://B/"));
    QCOMPARE(plan.websites[1].url, QStringLiteral(" https://b/ "));
    QCOMPARE(plan.websites[1].enabled, false);
    QCOMPARE(plan.websites[2].url, QString::fromUtf8("https://café/\xF0\x9F\x98\x80"));
}

void TestJsonIo::settings_that_ask_for_no_row_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("absent") << QByteArray("{\"websites\": []}");
    // An empty object still counts as holding "settings", so the file is not refused as having
    // nothing to import, though it asks for no change.
    QTest::newRow("empty object") << QByteArray("{\"settings\": {}}");
    QTest::newRow("null") << QByteArray("{\"settings\": null}");
    QTest::newRow("false") << QByteArray("{\"settings\": false}");
    QTest::newRow("0") << QByteArray("{\"settings\": 0}");
    QTest::newRow("empty text") << QByteArray("{\"settings\": \"\"}");
    QTest::newRow("empty list") << QByteArray("{\"settings\": []}");
}

void TestJsonIo::settings_that_ask_for_no_row()
{
    QFETCH(QByteArray, file);
    QVERIFY(!parse(file).settings.has_value());
}

// The rule is about the value, not its spelling: a whole number within qint64 is taken from an
// integer, a real or a text. Everything else is refused rather than rounded or clamped.
void TestJsonIo::setting_types_data()
{
    QTest::addColumn<QByteArray>("value");
    // Empty: refused, with a message naming the setting.
    QTest::addColumn<std::optional<qint64>>("expected");

    const auto refused = std::optional<qint64>();
    QTest::newRow("15") << QByteArray("15") << std::optional<qint64>(15);
    QTest::newRow("0") << QByteArray("0") << std::optional<qint64>(0);
    QTest::newRow("-3") << QByteArray("-3") << std::optional<qint64>(-3);
    QTest::newRow("15.0") << QByteArray("15.0") << std::optional<qint64>(15);
    // 1.5 times 10 is 15, so a fraction in the spelling does not matter as long as the value is
    // whole.
    QTest::newRow("1.5e1") << QByteArray("1.5e1") << std::optional<qint64>(15);
    QTest::newRow("text 15") << QByteArray("\"15\"") << std::optional<qint64>(15);
    // The doubled backslash leaves a JSON escape in the file, so the text is a blank, 15 and a
    // line break. White space around the number is dropped, while "15 a" below is refused.
    QTest::newRow("text with blanks") << QByteArray("\" 15\\n\"") << std::optional<qint64>(15);
    QTest::newRow("text +15") << QByteArray("\"+15\"") << std::optional<qint64>(15);
    QTest::newRow("text 15.0") << QByteArray("\"15.0\"") << std::optional<qint64>(15);
    QTest::newRow("text 1e3") << QByteArray("\"1e3\"") << std::optional<qint64>(1000);
    // Must be read as an integer: the nearest double is 2^63, which is already out of range.
    QTest::newRow("largest") << QByteArray("9223372036854775807")
                             << std::optional<qint64>(std::numeric_limits<qint64>::max());
    QTest::newRow("smallest") << QByteArray("-9223372036854775808")
                              << std::optional<qint64>(std::numeric_limits<qint64>::min());
    QTest::newRow("text largest") << QByteArray("\"9223372036854775807\"")
                                  << std::optional<qint64>(std::numeric_limits<qint64>::max());

    QTest::newRow("1.5") << QByteArray("1.5") << refused;
    QTest::newRow("text 1.5") << QByteArray("\"1.5\"") << refused;
    QTest::newRow("text abc") << QByteArray("\"abc\"") << refused;
    QTest::newRow("text 15 a") << QByteArray("\"15 a\"") << refused;
    QTest::newRow("text hex") << QByteArray("\"0x10\"") << refused;
    QTest::newRow("empty text") << QByteArray("\"\"") << refused;
    QTest::newRow("text 1e") << QByteArray("\"1e\"") << refused;
    QTest::newRow("text dot") << QByteArray("\".\"") << refused;
    // Unlike the flags, a number does not follow truthiness: null is not 0 and true is not 1.
    QTest::newRow("null") << QByteArray("null") << refused;
    QTest::newRow("list") << QByteArray("[]") << refused;
    QTest::newRow("object") << QByteArray("{}") << refused;
    QTest::newRow("true") << QByteArray("true") << refused;
    QTest::newRow("false") << QByteArray("false") << refused;
    // One more than the largest qint64; wrapping around would turn it into the smallest.
    QTest::newRow("2^63") << QByteArray("9223372036854775808") << refused;
    // Does not fit an unsigned 64-bit integer either, so a reader may hand it over as a real; it
    // has to be refused all the same.
    QTest::newRow("2^64") << QByteArray("18446744073709551616") << refused;
    // 2^63 is exact as a double, and the largest qint64 converted to double rounds up to the same
    // value. A range check that allowed equality would let this through.
    QTest::newRow("2^63 as a real") << QByteArray("9.223372036854775808e18") << refused;
    QTest::newRow("text 2^63") << QByteArray("\"9223372036854775808\"") << refused;
}

void TestJsonIo::setting_types()
{
    QFETCH(QByteArray, value);
    QFETCH(std::optional<qint64>, expected);

    // Each of the four numbers goes through the same rule.
    const char *const keys[] = {"beep_duration", "beep_frequency", "interval_minutes",
                                "timeout_seconds"};
    for (const char *key : keys) {
        const QByteArray file = QByteArray("{\"settings\": {\"") + key + "\": " + value + "}}";
        if (!expected) {
            // The message has to name the key at fault, so a refusal for some other reason does
            // not pass.
            const QString error = import_error(file);
            QVERIFY2(error.startsWith(QStringLiteral("settings: \"%1\" must be a whole number")
                                          .arg(QLatin1String(key))),
                     qPrintable(error));
            continue;
        }
        const ImportPlan plan = parse(file);
        QVERIFY(plan.settings.has_value());
        // Refers into the plan, which therefore has to outlive it within this pass of the loop.
        const ImportedSettings &s = *plan.settings;
        const QByteArray name(key);
        // Only the key under test may be set. With "beep_duration" given as 15, that member holds
        // 15 and the other three stay empty, so a value stored under the wrong key fails.
        QCOMPARE(s.beep_duration, name == "beep_duration" ? expected : std::nullopt);
        QCOMPARE(s.beep_frequency, name == "beep_frequency" ? expected : std::nullopt);
        QCOMPARE(s.interval_minutes, name == "interval_minutes" ? expected : std::nullopt);
        QCOMPARE(s.timeout_seconds, name == "timeout_seconds" ? expected : std::nullopt);
        QVERIFY(!s.sound_enabled.has_value());
    }
}

void TestJsonIo::sound_enabled_follows_truthiness_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("sound");
    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("0") << QByteArray("0") << false;
    // A null is a given value that reads as off; it does not mean that the setting is absent and
    // the current one should stay.
    QTest::newRow("null") << QByteArray("null") << false;
    QTest::newRow("empty text") << QByteArray("\"\"") << false;
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("1") << QByteArray("1") << true;
    QTest::newRow("text off") << QByteArray("\"off\"") << true;
}

void TestJsonIo::sound_enabled_follows_truthiness()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, sound);
    const ImportPlan plan = parse("{\"settings\": {\"sound_enabled\": " + value + "}}");
    QVERIFY(plan.settings.has_value());
    // Compared as an optional, so that a flag given as false is told apart from one that was not
    // given.
    QCOMPARE(plan.settings->sound_enabled, std::optional<bool>(sound));
}

void TestJsonIo::absent_settings_follow_current()
{
    const ImportPlan plan = parse("{\"settings\": {\"interval_minutes\": 2}}");
    QVERIFY(plan.settings.has_value());
    const Settings current = sample_settings();
    // The imported 2 replaces the current 5 minutes; the four members the file leaves out come
    // from the current settings.
    const Settings resolved = korvane::json_io::resolve_settings(*plan.settings, current);
    QCOMPARE(resolved.interval_minutes, qint64(2));
    QCOMPARE(resolved.beep_duration, current.beep_duration);
    QCOMPARE(resolved.beep_frequency, current.beep_frequency);
    QCOMPARE(resolved.timeout_seconds, current.timeout_seconds);
    QCOMPARE(resolved.sound_enabled, current.sound_enabled);

    // Each value differs from the one in sample_settings(), the flag included, so a member still
    // taken from the current settings shows up.
    ImportedSettings all;
    all.beep_duration = 1;
    all.beep_frequency = 2;
    all.interval_minutes = 3;
    all.timeout_seconds = 4;
    all.sound_enabled = true;
    const Settings taken = korvane::json_io::resolve_settings(all, current);
    QCOMPARE(taken.beep_duration, qint64(1));
    QCOMPARE(taken.beep_frequency, qint64(2));
    QCOMPARE(taken.interval_minutes, qint64(3));
    QCOMPARE(taken.timeout_seconds, qint64(4));
    QCOMPARE(taken.sound_enabled, true);
}

void TestJsonIo::byte_order_mark_is_accepted()
{
    // The three bytes EF BB BF are the UTF-8 form of the mark. They must be skipped before
    // parsing, as JSON itself has no place for them.
    const ImportPlan plan =
        parse("\xEF\xBB\xBF{\"websites\": [{\"url\": \"https://caf\xC3\xA9/\", \"enabled\": 0}]}");
    QCOMPARE(plan.websites.size(), std::size_t(1));
    QCOMPARE(plan.websites[0].url, QString::fromUtf8("https://café/"));
    QCOMPARE(plan.websites[0].enabled, false);

    // Only at the very start.
    QVERIFY(import_error(" \xEF\xBB\xBF{}").startsWith("the file is not valid JSON"));
}

void TestJsonIo::limits_leave_real_files_alone()
{
    // As deep as the layout goes, with a flag and an unknown member holding a
    // list: four levels.
    const ImportPlan plan =
        parse("{\"websites\": [{\"url\": \"https://a\", \"enabled\": [0],"
              " \"note\": {\"b\": 1}}], \"settings\": {\"sound_enabled\": {\"c\": 1}}}"
              "\n \r\n\t");
    // The object, the list, the site and the value of "enabled" or "note" make exactly four
    // levels. White space after the document is not the trailing text that import_refuses_data
    // expects to be refused.
    QCOMPARE(plan.websites.size(), std::size_t(1));
    QCOMPARE(plan.websites[0].enabled, true);
    QVERIFY(plan.settings && plan.settings->sound_enabled == std::optional<bool>(true));

    // The same key in different objects is no repetition.
    QCOMPARE(parse("{\"websites\": [{\"url\": \"https://a\", \"enabled\": 1},"
                   " {\"url\": \"https://b\", \"enabled\": 1}]}")
                 .websites.size(),
             std::size_t(2));

    // Exactly the limit is read.
    QByteArray largest = "{\"websites\": []}";
    // The document has 16 bytes, so 67108848 blanks bring it to exactly 67108864, which is 64 MiB.
    // One byte more is the refused case.
    largest += QByteArray(64 * 1024 * 1024 - largest.size(), ' ');
    QVERIFY(parse(largest).websites.empty());
}

void TestJsonIo::only_regular_files_are_read()
{
#ifndef Q_OS_UNIX
    QSKIP("needs POSIX named pipes, devices and links");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("export.json"));
    const QByteArray text = "{\"websites\": []}";
    {
        // The inner scope closes the file, so the bytes are on disk before it is read back.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(text) == text.size());
    }
    const QString pipe = dir.filePath(QStringLiteral("pipe.json"));
    // Opening a pipe for reading normally waits for a writer, and there is none here. A reader
    // that did not guard against this would hang the test instead of failing it.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString to_file = dir.filePath(QStringLiteral("to-file.json"));
    const QString to_pipe = dir.filePath(QStringLiteral("to-pipe.json"));
    QVERIFY(QFile::link(file, to_file));
    QVERIFY(QFile::link(pipe, to_pipe));

    // Turns both outcomes into text, so contents and refusals are compared the same way. The bound
    // is one byte past the import's limit, which lets an oversized file be told from one that just
    // fits.
    const auto read = [](const QString &path) {
        try {
            return QString::fromUtf8(
                korvane::file_io::read_file(path, korvane::json_io::max_import_bytes + 1));
        } catch (const korvane::file_io::FileError &error) {
            return QStringLiteral("refused: ") + QString::fromUtf8(error.what());
        }
    };
    QCOMPARE(read(file), QString::fromUtf8(text));
    QCOMPARE(read(to_file), QString::fromUtf8(text));
    // A link is judged by what it leads to, so the one to the pipe is refused and the one to the
    // file was read. The message shows the path as it was asked for, not the link's target.
    // /dev/zero would never come to an end.
    for (const QString &path : {pipe, to_pipe, dir.path(), QStringLiteral("/dev/zero")})
        QCOMPARE(read(path), QStringLiteral("refused: %1 is not a regular file").arg(path));
    // A missing file gets a message of its own, not the one about regular files. The reason after
    // the colon is left open.
    const QString missing = dir.filePath(QStringLiteral("missing.json"));
    QVERIFY(read(missing).startsWith(QStringLiteral("refused: %1 cannot be read: ").arg(missing)));

    // A file past the limit is read no further than needed to refuse it.
    {
        // Opening for writing drops the earlier text, and resize() then sets the length without
        // the test having to write that much data.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly) &&
                out.resize(korvane::json_io::max_import_bytes + 4096));
    }
    // read_file does not fail on a long file; it stops at the bound it was given. The extra byte
    // is what lets the import see that the limit was passed.
    QCOMPARE(korvane::file_io::read_file(file, korvane::json_io::max_import_bytes + 1).size(),
             korvane::json_io::max_import_bytes + 1);
#endif
}

void TestJsonIo::export_then_import_round_trips()
{
    Snapshot snapshot;
    // The order is not alphabetical, the flags are mixed, and quotes, a backslash and a surrogate
    // pair have to be escaped and read back unchanged.
    snapshot.websites = {{QString::fromUtf8("https://例え.jp/\xF0\x9F\x98\x80"), false},
                         {QStringLiteral("https://a.example/\"q\"\\"), true},
                         {QStringLiteral("http://127.0.0.1:9/z"), false}};
    Settings s = sample_settings();
    // The lower end of the range; the golden export covers the upper one.
    s.beep_frequency = std::numeric_limits<qint64>::min();
    snapshot.settings = s;

    const ImportPlan plan = parse(bytes(korvane::json_io::export_text(snapshot, "\r\n")));
    // Checked before the loop, which uses one index for both lists; a lost or added site ends the
    // test here.
    QCOMPARE(plan.websites.size(), snapshot.websites.size());
    for (std::size_t i = 0; i < plan.websites.size(); ++i) {
        QCOMPARE(plan.websites[i].url, snapshot.websites[i].url);
        QCOMPARE(plan.websites[i].enabled, snapshot.websites[i].enabled);
    }
    QVERIFY(plan.settings.has_value());
    // The fallback is a default Settings rather than s. With s, a member missing from the export
    // would be filled in with the right value and the loss would go unseen.
    const Settings back = korvane::json_io::resolve_settings(*plan.settings, Settings{});
    QCOMPARE(back.beep_duration, s.beep_duration);
    QCOMPARE(back.beep_frequency, s.beep_frequency);
    QCOMPARE(back.interval_minutes, s.interval_minutes);
    QCOMPARE(back.timeout_seconds, s.timeout_seconds);
    QCOMPARE(back.sound_enabled, s.sound_enabled);
}

// The test class is declared in a .cpp file, so the code that moc generates for Q_OBJECT has to be
// included here, after the class.
KORVANE_TEST_MAIN(TestJsonIo)
#include "test_json_io.moc"
