// The countdown text for every qint64 against 128-bit reference arithmetic:
// floor division, seconds 00 to 59, a minus sign counting towards the width.
#include "fuzz/fuzz_support.h"
#include "ui/text_format.h"

#include <QRegularExpression>

#include <cstring>
#include <string>

namespace {

using int128 = __int128;

// The remainder takes the sign of n, so each digit is made positive on its own and n is never
// negated. The loop body runs once even for 0, which gives "0".
std::string decimal(int128 n)
{
    const bool negative = n < 0;
    std::string digits;
    do {
        const int128 digit = n % 10;
        digits.insert(digits.begin(), static_cast<char>('0' + (digit < 0 ? -digit : digit)));
        n /= 10;
    } while (n != 0);
    return negative ? "-" + digits : digits;
}

// Pads by length, sign included: 5 becomes "05" while -5 stays "-5".
std::string two_wide(int128 n)
{
    const std::string text = decimal(n);
    return text.size() < 2 ? "0" + text : text;
}

// Expects only digits after an optional minus; the shape match in the caller makes sure of that.
int128 parse128(const QString &text)
{
    int128 value = 0;
    int i = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    for (; i < text.size(); ++i)
        value = value * 10 + (text[i].unicode() - '0');
    return text.startsWith(QLatin1Char('-')) ? -value : value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    qint64 seconds = 0;
    // Input shorter than eight bytes leaves the remaining bytes zero, and bytes past the eighth
    // are ignored.
    std::memcpy(&seconds, data, size < sizeof seconds ? size : sizeof seconds);

    const QString text = korvane::text::countdown_text(seconds);
    const int128 s = seconds;
    int128 minutes = s / 60;
    int128 rest = s % 60;
    // Division truncates towards zero, but the floor is wanted: -61 first gives -1 and -1, then -2
    // and 59, shown as "-2:59".
    if (rest < 0) {
        rest += 60;
        minutes -= 1;
    }
    const std::string want = "Next check: " + two_wide(minutes) + ":" + two_wide(rest);
    const QByteArray detail = "seconds " + QByteArray::number(seconds) + ": got \"" +
                              text.toUtf8() + "\", want \"" + QByteArray(want.c_str()) + "\"";
    REQUIRE(text.toStdString() == want, detail);

    // The shape on its own, and that it reads back to the same count.
    static const QRegularExpression shape(
        QStringLiteral("^Next check: (-?[0-9]{1,}):([0-5][0-9])$"));
    const QRegularExpressionMatch match = shape.match(text);
    REQUIRE(match.hasMatch(), detail);
    REQUIRE(match.captured(1).size() >= 2, detail);
    // For that example, -2 * 60 + 59 is -61 again.
    REQUIRE(parse128(match.captured(1)) * 60 + parse128(match.captured(2)) == s, detail);
    return 0;
}
