// A typed setting against a reference reading of the same grammar: blanks
// around, an optional sign, ASCII digits, and a value inside qint64.
#include "fuzz/fuzz_support.h"
#include "ui/text_format.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using korvane::fuzz::visible;

// The same white space as the input's trimming (Unicode spaces count).
QString strip_blanks(const QString &text)
{
    int begin = 0;
    int end = text.size();
    while (begin < end && text[begin].isSpace())
        ++begin;
    while (end > begin && text[end - 1].isSpace())
        --end;
    return text.mid(begin, end - begin);
}

std::optional<qint64> reference(const QString &text)
{
    const QString core = strip_blanks(text);
    std::string ascii;
    for (const QChar c : core) {
        if (c.unicode() >= 0x80)
            return std::nullopt;
        ascii += static_cast<char>(c.unicode());
    }
    std::size_t i = 0;
    if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-'))
        ++i;
    if (i == ascii.size())
        return std::nullopt;
    for (std::size_t j = i; j < ascii.size(); ++j) {
        if (ascii[j] < '0' || ascii[j] > '9')
            return std::nullopt;
    }
    errno = 0;
    char *end = nullptr;
    const long long value = std::strtoll(ascii.c_str(), &end, 10);
    if (errno == ERANGE || end != ascii.c_str() + ascii.size())
        return std::nullopt;
    return static_cast<qint64>(value);
}

QByteArray describe(const QString &text, const std::optional<qint64> &got,
                    const std::optional<qint64> &want)
{
    auto shown = [](const std::optional<qint64> &v) {
        return v ? QByteArray::number(*v) : QByteArray("refused");
    };
    return "input \"" + visible(text) + "\": parse_whole_number gave " + shown(got) +
           ", reference " + shown(want);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = korvane::fuzz::text_of(data, size);
    const std::optional<qint64> got = korvane::text::parse_whole_number(text);
    const std::optional<qint64> want = reference(text);
    REQUIRE(got == want, describe(text, got, want));

    if (got) {
        // What is accepted reads back the same from its plain decimal form.
        const QString decimal = QString::number(*got);
        REQUIRE(korvane::text::parse_whole_number(decimal) == got,
                describe(decimal, korvane::text::parse_whole_number(decimal), got));
    }
    return 0;
}
