#include "storage/json_io.h"

#include "storage/json_reader.h"

#include <QCoreApplication>
#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <set>
#include <string_view>

namespace korvane::json_io {

namespace {

using ordered_json = nlohmann::ordered_json;
using json = nlohmann::json;

constexpr const char *key_websites = "websites";
constexpr const char *key_settings = "settings";

// The store's five settings in the order the file lists them.
constexpr const char *key_beep_duration = "beep_duration";
constexpr const char *key_beep_frequency = "beep_frequency";
constexpr const char *key_interval_minutes = "interval_minutes";
constexpr const char *key_sound_enabled = "sound_enabled";
constexpr const char *key_timeout_seconds = "timeout_seconds";

std::string utf8(const QString &text)
{
    // The explicit length keeps a NUL inside the text; building from the pointer alone would stop
    // there.
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Flags in a file are read loosely, as earlier versions read them: false,
// null, zero, "" and empty containers are false, everything else is true.
bool truthy(const json &value)
{
    switch (value.type()) {
    case json::value_t::null:
        return false;
    case json::value_t::boolean:
        return value.get<bool>();
    case json::value_t::number_integer:
        return value.get<std::int64_t>() != 0;
    case json::value_t::number_unsigned:
        return value.get<std::uint64_t>() != 0;
    case json::value_t::number_float:
        return value.get<double>() != 0.0;
    case json::value_t::string:
        // Only the length counts, so the texts "0" and "false" are both true.
        return !value.get_ref<const std::string &>().empty();
    case json::value_t::array:
    case json::value_t::object:
        return !value.empty();
    case json::value_t::binary:
    case json::value_t::discarded:
        break;
    }
    return true;
}

// 2^63: the first double that no longer fits in qint64.
constexpr double int64_limit = 9223372036854775808.0;

std::optional<qint64> whole_double(double value)
{
    if (!std::isfinite(value) || std::trunc(value) != value)
        return std::nullopt;
    // Converting a double outside the range of qint64 is undefined, so this test must come before
    // the cast. The bounds differ because -2^63 itself fits while 2^63 does not.
    if (value < -int64_limit || value >= int64_limit)
        return std::nullopt;
    return static_cast<qint64>(value);
}

bool is_sqlite_space(char c)
{
    // Written out because std::isspace depends on the locale and is undefined for negative char
    // values.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Text the store's INTEGER columns would turn into a whole number: blanks
// around a decimal literal (sign, digits, a point, an exponent) whose value
// is whole and fits in 64 bits. Anything else the store would keep as text.
std::optional<qint64> whole_text(const std::string &text)
{
    // Works in three steps: trim the blanks, check the shape by hand, then convert. " 1.5e1 " is
    // trimmed to "1.5e1", passes the shape check and converts to 15.0, giving 15; "1.5" has a
    // valid shape too, but whole_double turns it down.
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && is_sqlite_space(text[begin]))
        ++begin;
    while (end > begin && is_sqlite_space(text[end - 1]))
        --end;

    std::size_t i = begin;
    if (i < end && (text[i] == '+' || text[i] == '-'))
        ++i;
    // Counts digits on both sides of the point, so "5." and ".5" have a valid shape while "." and
    // "+" do not.
    std::size_t digits = 0;
    while (i < end && is_digit(text[i])) {
        ++i;
        ++digits;
    }
    // Stays true only without a point or exponent. Such text is converted as an integer, because a
    // double would round 9007199254740993 to a neighbour.
    bool integer_form = true;
    if (i < end && text[i] == '.') {
        integer_form = false;
        ++i;
        while (i < end && is_digit(text[i])) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        integer_form = false;
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-'))
            ++i;
        // Counted apart from the digits before it, as "1e" must fail although it already has one
        // digit.
        std::size_t exponent_digits = 0;
        while (i < end && is_digit(text[i])) {
            ++i;
            ++exponent_digits;
        }
        if (exponent_digits == 0)
            return std::nullopt;
    }
    // The scan stops at the first character that does not fit, so "12abc" and "1 2" end up here.
    if (i != end)
        return std::nullopt;

    const QByteArray literal(text.data() + begin, static_cast<int>(end - begin));
    bool ok = false;
    if (integer_form) {
        const qint64 value = literal.toLongLong(&ok);
        if (ok)
            return value;
        // Too long for 64 bits: the store keeps it as a real, not a whole number.
        return std::nullopt;
    }
    // QByteArray converts in the C locale, so the point is the decimal sign whatever the user's
    // settings. An overflow such as "1e999" clears ok.
    const double value = literal.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return whole_double(value);
}

QString quoted(const char *key)
{
    return QStringLiteral("\"%1\"").arg(QLatin1String(key));
}

// The attribute lets setting_number end its branches with a call to this instead of a return.
[[noreturn]] void fail(const QString &message)
{
    throw ImportError(message.toStdString());
}

qint64 setting_number(const json &value, const char *key)
{
    const QString not_whole =
        QCoreApplication::translate("korvane::json_io", "settings: %1 must be a whole number")
            .arg(quoted(key));
    const QString out_of_range =
        QCoreApplication::translate("korvane::json_io",
                                    "settings: %1 must be a whole number from %2 to %3")
            .arg(quoted(key))
            .arg(std::numeric_limits<qint64>::min())
            .arg(std::numeric_limits<qint64>::max());
    switch (value.type()) {
    case json::value_t::number_integer:
        return value.get<std::int64_t>();
    case json::value_t::number_unsigned: {
        const std::uint64_t number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            fail(out_of_range);
        return static_cast<qint64>(number);
    }
    case json::value_t::number_float: {
        // 15.0 is stored as 15; 1.5 would stay a fraction.
        const double number = value.get<double>();
        if (!std::isfinite(number) || std::trunc(number) != number)
            fail(not_whole);
        if (const auto whole = whole_double(number))
            return *whole;
        fail(out_of_range);
    }
    case json::value_t::string:
        if (const auto whole = whole_text(value.get_ref<const std::string &>()))
            return *whole;
        fail(not_whole);
    default:
        fail(not_whole);
    }
}

std::optional<qint64> optional_setting(const json &settings, const char *key)
{
    const auto it = settings.find(key);
    if (it == settings.end())
        return std::nullopt;
    return setting_number(*it, key);
}

// The width in bits of a UTF-16 or UTF-32 file's characters, told by its
// byte order mark or, since JSON opens with ASCII, by the NUL bytes beside
// its first character; 0 for anything else. Read as UTF-8 such a file is
// only "not valid JSON" at its first byte.
int wide_encoding_bits(std::string_view text)
{
    using namespace std::string_view_literals;
    const auto starts = [&](std::string_view mark) { return text.substr(0, mark.size()) == mark; };
    const auto nul = [&](std::size_t i) { return i < text.size() && text[i] == '\0'; };
    const auto other = [&](std::size_t i) { return i < text.size() && text[i] != '\0'; };
    if (starts("\x00\x00\xFE\xFF"sv) || starts("\xFF\xFE\x00\x00"sv) ||
        (nul(0) && nul(1) && nul(2) && other(3)) || (other(0) && nul(1) && nul(2) && nul(3)))
        return 32;
    if (starts("\xFE\xFF"sv) || starts("\xFF\xFE"sv) || (nul(0) && other(1)) ||
        (other(0) && nul(1)))
        return 16;
    return 0;
}

json parse_document(const QByteArray &file_bytes)
{
    if (file_bytes.size() > max_import_bytes)
        fail(QCoreApplication::translate("korvane::json_io", "the file is larger than %1 MiB")
                 .arg(max_import_bytes / (1024 * 1024)));
    // Read in place: a copy would cost as much as the file.
    std::string_view text(file_bytes.constData(), static_cast<std::size_t>(file_bytes.size()));
    if (const int bits = wide_encoding_bits(text))
        fail(QCoreApplication::translate("korvane::json_io", "the file is UTF-%1; it must be UTF-8")
                 .arg(bits));
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    return read_document(text);
}

bool same_but_for_case(const std::string &key, std::string_view known)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return key != known && key.size() == known.size() &&
           std::equal(key.begin(), key.end(), known.begin(),
                      [&](char a, char b) { return lower(a) == lower(b); });
}

// Unknown top-level keys are passed over, as earlier versions did; a known
// key spelt in another case, or a file with neither, would then end in the
// built-in sites in place of the user's list.
void check_top_level_keys(const json &document)
{
    for (const char *known : {key_websites, key_settings}) {
        for (auto it = document.begin(); it != document.end(); ++it) {
            if (same_but_for_case(it.key(), known))
                fail(QCoreApplication::translate("korvane::json_io", "the key \"%1\" should be %2")
                         .arg(QLatin1String(it.key().c_str()), quoted(known)));
        }
    }
    if (!document.contains(key_websites) && !document.contains(key_settings))
        fail(QCoreApplication::translate("korvane::json_io",
                                         "the file holds no websites or settings"));
}

std::vector<store::Site> parse_websites(const json &document)
{
    std::vector<store::Site> sites;
    const auto it = document.find(key_websites);
    if (it == document.end())
        return sites;
    const json &list = *it;
    // An empty object or text holds no sites, as earlier versions read it.
    if (list.is_object() && list.empty())
        return sites;
    if (list.is_string() && list.get_ref<const std::string &>().empty())
        return sites;
    if (!list.is_array())
        fail(QCoreApplication::translate("korvane::json_io", "\"websites\" must be a list"));

    std::set<std::string> seen;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json &element = list[i];
        const QString where = QStringLiteral("websites[%1]").arg(i);
        if (!element.is_object())
            fail(QCoreApplication::translate("korvane::json_io",
                                             "%1 must be an object with \"url\" and \"enabled\"")
                     .arg(where));
        const auto url = element.find("url");
        if (url == element.end())
            fail(QCoreApplication::translate("korvane::json_io", "%1: \"url\" is missing")
                     .arg(where));
        const auto enabled = element.find("enabled");
        if (enabled == element.end())
            fail(QCoreApplication::translate("korvane::json_io", "%1: \"enabled\" is missing")
                     .arg(where));
        if (!url->is_string())
            fail(QCoreApplication::translate("korvane::json_io", "%1: \"url\" must be a text")
                     .arg(where));
        const std::string &address = url->get_ref<const std::string &>();
        // A request would end the address at the NUL, so two entries could
        // name the same site.
        if (address.find('\0') != std::string::npos)
            fail(
                QCoreApplication::translate("korvane::json_io", "%1: \"url\" holds a NUL character")
                    .arg(where));
        if (!seen.insert(address).second)
            fail(QCoreApplication::translate("korvane::json_io", "the address %1 is listed twice")
                     .arg(url_for_message(
                         store::utf8_text(address.data(), qsizetype(address.size())))));
        sites.push_back(
            {store::utf8_text(address.data(), qsizetype(address.size())), truthy(*enabled)});
    }
    return sites;
}

std::optional<ImportedSettings> parse_settings(const json &document)
{
    const auto it = document.find(key_settings);
    if (it == document.end() || !truthy(*it))
        return std::nullopt;
    const json &settings = *it;
    if (!settings.is_object())
        fail(QCoreApplication::translate("korvane::json_io", "\"settings\" must be an object"));

    ImportedSettings imported;
    imported.beep_duration = optional_setting(settings, key_beep_duration);
    imported.beep_frequency = optional_setting(settings, key_beep_frequency);
    imported.interval_minutes = optional_setting(settings, key_interval_minutes);
    imported.timeout_seconds = optional_setting(settings, key_timeout_seconds);
    const auto sound = settings.find(key_sound_enabled);
    if (sound != settings.end())
        imported.sound_enabled = truthy(*sound);
    return imported;
}

} // namespace

std::string export_text(const Snapshot &snapshot, const char *newline)
{
    ordered_json root = ordered_json::object();
    ordered_json sites = ordered_json::array();
    for (const store::Site &site : snapshot.websites) {
        ordered_json entry = ordered_json::object();
        entry["url"] = utf8(site.url);
        entry["enabled"] = site.enabled;
        sites.push_back(std::move(entry));
    }
    root[key_websites] = std::move(sites);

    ordered_json settings = ordered_json::object();
    if (snapshot.settings) {
        const store::Settings &s = *snapshot.settings;
        settings[key_beep_duration] = s.beep_duration;
        settings[key_beep_frequency] = s.beep_frequency;
        settings[key_interval_minutes] = s.interval_minutes;
        settings[key_sound_enabled] = s.sound_enabled;
        settings[key_timeout_seconds] = s.timeout_seconds;
    }
    root[key_settings] = std::move(settings);

    // ensure_ascii writes \u with lower-case digits and surrogate pairs; a
    // string cannot hold a raw line break, so every '\n' is layout.
    std::string text = root.dump(4, ' ', true, ordered_json::error_handler_t::replace);
    const std::string line_break(newline);
    if (line_break == "\n")
        return text;
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text) {
        if (c == '\n')
            out += line_break;
        else
            out += c;
    }
    return out;
}

ImportPlan parse_import(const QByteArray &file_bytes)
{
    const json document = parse_document(file_bytes);
    if (!document.is_object())
        fail(QCoreApplication::translate("korvane::json_io",
                                         "the file does not hold a JSON object"));
    check_top_level_keys(document);
    ImportPlan plan;
    plan.websites = parse_websites(document);
    plan.settings = parse_settings(document);
    return plan;
}

QString url_for_message(const QString &url)
{
    // The password runs from the first ":" of the part after the scheme
    // (unless a "/", "?" or "#" comes first: then it is a path) to the last
    // "@" before the query, or failing that to the last "@" of all. Masking
    // too much of an odd URL is harmless; showing a password is not.
    const int separator = url.indexOf(QLatin1String("://"));
    // Without a scheme the search starts at the first character.
    int from = separator < 0 ? 0 : separator + 3;
    if (from < url.size() && url.at(from) == QLatin1Char('[')) {
        // An IPv6 literal holds colons of its own.
        const int close = url.indexOf(QLatin1Char(']'), from);
        if (close < 0)
            return url;
        from = close;
    }
    int colon = -1;
    for (int i = from; i < url.size() && colon < 0; ++i) {
        const QChar c = url.at(i);
        if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#'))
            return url;
        if (c == QLatin1Char(':'))
            colon = i;
    }
    if (colon < 0)
        return url;
    int query = url.size();
    for (const QLatin1Char mark : {QLatin1Char('?'), QLatin1Char('#')}) {
        const int at = url.indexOf(mark, colon);
        if (at >= 0)
            query = qMin(query, at);
    }
    int at = url.lastIndexOf(QLatin1Char('@'), query - 1);
    if (at <= colon)
        at = url.lastIndexOf(QLatin1Char('@'));
    if (at <= colon)
        return url;
    return url.left(colon + 1) + QStringLiteral("***") + url.mid(at);
}

store::Settings resolve_settings(const ImportedSettings &imported, const store::Settings &current)
{
    store::Settings resolved;
    // value_or tests presence, not truth: an imported 0 or false replaces the current value.
    // Ranges are not checked here.
    resolved.beep_duration = imported.beep_duration.value_or(current.beep_duration);
    resolved.beep_frequency = imported.beep_frequency.value_or(current.beep_frequency);
    resolved.interval_minutes = imported.interval_minutes.value_or(current.interval_minutes);
    resolved.timeout_seconds = imported.timeout_seconds.value_or(current.timeout_seconds);
    resolved.sound_enabled = imported.sound_enabled.value_or(current.sound_enabled);
    return resolved;
}

} // namespace korvane::json_io
