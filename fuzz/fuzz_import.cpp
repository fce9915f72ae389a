// An import file of any bytes: it is refused with a message, or it yields
// string URLs without duplicates and whole-number settings exactly as a
// reference reading of the import rules gives them; what it yields survives
// the store and an export followed by an import unchanged. Refused by the
// bounds as well: a file over the size limit, any NUL byte, nesting deeper
// than the depth limit, a key twice in one object, a NUL inside a URL, a
// top-level "websites" or "settings" in another case, a file with neither.
#include "fuzz/fuzz_support.h"
#include "storage/json_io.h"
#include "storage/store.h"

#include <QSet>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using json = nlohmann::json;
using korvane::fuzz::visible;
namespace json_io = korvane::json_io;
namespace store = korvane::store;

// What the rules say an import of the document must give, or nothing when it
// must be refused.
struct Expected {
    std::vector<store::Site> websites;
    // Empty when the file brings no settings, which differs from a settings object that names none
    // of the known keys.
    std::optional<json_io::ImportedSettings> settings;
};

// False for null, false, 0, 0.0 and an empty string, array or object. The texts "0" and "false"
// and the array [0] are all true.
bool truthy(const json &value)
{
    if (value.is_null())
        return false;
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_integer() || value.is_number_unsigned())
        return value != 0;
    if (value.is_number_float())
        return value.get<double>() != 0.0;
    // json::empty() is false for every string, even "", hence the separate look at the text.
    if (value.is_string() || value.is_array() || value.is_object())
        return !value.empty() && !(value.is_string() && value.get<std::string>().empty());
    return true;
}

// UTF-8 (already checked by the JSON reader) to UTF-16, keeping every
// character, a leading U+FEFF included: that is part of the text, not a mark.
QString decode_utf8(const std::string &bytes)
{
    QString out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // The lead byte tells how many continuation bytes follow, and the mask keeps its payload
        // bits: 0x1F, 0x0F or 0x07 for one, two or three. C3 A9 gives 3, then 3 * 64 + 0x29 =
        // 0xE9.
        const int more = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        char32_t code = more == 0 ? lead : lead & (0x3F >> more);
        for (int k = 1; k <= more && i + k < bytes.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
        i += more + 1;
        if (code >= 0x10000) {
            out += QChar(QChar::highSurrogate(code));
            out += QChar(QChar::lowSurrogate(code));
        } else {
            out += QChar(static_cast<ushort>(code));
        }
    }
    return out;
}

bool sqlite_blank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Looks at [from, to). An empty range passes, so both calls are guarded by a check that something
// is left.
bool all_digits(const std::string &s, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i) {
        if (s[i] < '0' || s[i] > '9')
            return false;
    }
    return true;
}

// A text setting: a decimal literal with blanks around whose value is whole
// and inside qint64, read the way the C library reads it.
std::optional<qint64> whole_from_text(std::string s)
{
    while (!s.empty() && sqlite_blank(s.back()))
        s.pop_back();
    std::size_t begin = 0;
    while (begin < s.size() && sqlite_blank(s[begin]))
        ++begin;
    s.erase(0, begin);

    std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    // Plain digits go through strtoll and not through a double, which would round 9007199254740993
    // to 9007199254740992. One past the qint64 maximum sets ERANGE and is refused.
    if (i < s.size() && all_digits(s, i, s.size())) {
        errno = 0;
        const long long value = std::strtoll(s.c_str(), nullptr, 10);
        if (errno == ERANGE)
            return std::nullopt;
        return static_cast<qint64>(value);
    }
    // mantissa: digits, optionally a point and digits, at least one digit in all
    const std::size_t int_begin = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    std::size_t digits = i - int_begin;
    if (i < s.size() && s[i] == '.') {
        const std::size_t frac_begin = ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        digits += i - frac_begin;
    }
    // Both "5." and ".5" have a digit and go on, while ".", "+" and an empty text stop here.
    if (digits == 0)
        return std::nullopt;
    // An exponent needs a digit of its own: "1e3" goes on, "1e" and "1e+" are refused.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (i == s.size() || !all_digits(s, i, s.size()))
            return std::nullopt;
        i = s.size();
    }
    // Anything left over is refused before strtod sees it, since strtod would also read
    // hexadecimal such as "0x10".
    if (i != s.size())
        return std::nullopt;
    // A literal beyond the range of a double is no whole number either: one
    // that underflows is a tiny fraction, not zero.
    errno = 0;
    const double value = std::strtod(s.c_str(), nullptr);
    if (errno == ERANGE || !std::isfinite(value) || std::trunc(value) != value)
        return std::nullopt;
    // -2^63 is exactly a double and fits. The qint64 maximum, 2^63 - 1, is not a double, so the
    // upper bound is 2^63 itself, excluded. Outside this range the cast below is undefined.
    if (value < -9223372036854775808.0 || value >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(value);
}

// nullopt inside: refused.
std::optional<qint64> whole_setting(const json &value)
{
    switch (value.type()) {
    case json::value_t::number_integer:
        return value.get<std::int64_t>();
    case json::value_t::number_unsigned:
        if (value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(value.get<std::uint64_t>());
    case json::value_t::number_float: {
        // 30.0 and 3e1 count as 30, and 30.5 is refused. Whole numbers too big for 64 bits arrive
        // as a double as well and fall to the range test.
        const double d = value.get<double>();
        if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 ||
            d >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    case json::value_t::string:
        return whole_from_text(value.get<std::string>());
    default:
        return std::nullopt;
    }
}

std::optional<Expected> expected_import(const QByteArray &bytes)
{
    if (bytes.size() > json_io::max_import_bytes || bytes.contains('\0'))
        return std::nullopt;
    std::string text = bytes.toStdString();
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    // Depth and repeated keys seen from the reader's events: the members
    // named in an object against the members it ends up with.
    bool out_of_bounds = false;
    std::vector<std::size_t> keys_named;
    const json::parser_callback_t watch = [&](int depth, json::parse_event_t event, json &parsed) {
        switch (event) {
        case json::parse_event_t::object_start:
            keys_named.push_back(0);
            [[fallthrough]];
        case json::parse_event_t::array_start:
            if (depth + 1 > json_io::max_import_depth)
                out_of_bounds = true;
            break;
        case json::parse_event_t::key:
            ++keys_named.back();
            break;
        case json::parse_event_t::object_end:
            if (parsed.size() != keys_named.back())
                out_of_bounds = true;
            keys_named.pop_back();
            break;
        default:
            break;
        }
        return true;
    };
    const json document = json::parse(text, watch, false);
    if (document.is_discarded() || !document.is_object() || out_of_bounds)
        return std::nullopt;
    // "websites" and "settings" only as written: another case of either is
    // refused, and so is a file with neither.
    for (const auto &member : document.items()) {
        std::string lowered = member.key();
        for (char &c : lowered)
            c = (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
        if ((lowered == "websites" || lowered == "settings") && lowered != member.key())
            return std::nullopt;
    }
    if (!document.contains("websites") && !document.contains("settings"))
        return std::nullopt;

    Expected expected;
    if (document.contains("websites")) {
        const json &list = document["websites"];
        const bool holds_none = (list.is_object() && list.empty()) ||
                                (list.is_string() && list.get<std::string>().empty());
        if (!holds_none) {
            if (!list.is_array())
                return std::nullopt;
            QSet<QString> seen;
            for (const json &element : list) {
                if (!element.is_object() || !element.contains("url") ||
                    !element.contains("enabled") || !element["url"].is_string())
                    return std::nullopt;
                if (element["url"].get<std::string>().find('\0') != std::string::npos)
                    return std::nullopt;
                const QString url = decode_utf8(element["url"].get<std::string>());
                if (seen.contains(url))
                    return std::nullopt;
                seen.insert(url);
                expected.websites.push_back({url, truthy(element["enabled"])});
            }
        }
    }
    if (document.contains("settings") && truthy(document["settings"])) {
        const json &settings = document["settings"];
        if (!settings.is_object())
            return std::nullopt;
        json_io::ImportedSettings imported;
        const std::pair<const char *, std::optional<qint64> *> numbers[] = {
            {"beep_duration", &imported.beep_duration},
            {"beep_frequency", &imported.beep_frequency},
            {"interval_minutes", &imported.interval_minutes},
            {"timeout_seconds", &imported.timeout_seconds}};
        for (const auto &[key, field] : numbers) {
            if (!settings.contains(key))
                continue;
            const std::optional<qint64> whole = whole_setting(settings[key]);
            if (!whole)
                return std::nullopt;
            *field = whole;
        }
        if (settings.contains("sound_enabled"))
            imported.sound_enabled = truthy(settings["sound_enabled"]);
        expected.settings = imported;
    }
    return expected;
}

bool same_sites(const std::vector<store::Site> &a, const std::vector<store::Site> &b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].url != b[i].url || a[i].enabled != b[i].enabled)
            return false;
    }
    return true;
}

bool same_settings(const store::Settings &a, const store::Settings &b)
{
    return a.beep_duration == b.beep_duration && a.beep_frequency == b.beep_frequency &&
           a.interval_minutes == b.interval_minutes && a.timeout_seconds == b.timeout_seconds &&
           a.sound_enabled == b.sound_enabled;
}

// An absent settings object equals only another absent one, and likewise an absent field differs
// from any number.
bool same_imported(const std::optional<json_io::ImportedSettings> &a,
                   const std::optional<json_io::ImportedSettings> &b)
{
    if (!a || !b)
        return !a && !b;
    return a->beep_duration == b->beep_duration && a->beep_frequency == b->beep_frequency &&
           a->interval_minutes == b->interval_minutes && a->timeout_seconds == b->timeout_seconds &&
           a->sound_enabled == b->sound_enabled;
}

// A site shows as its quoted URL, then + when enabled or - when not, so a failure can be read from
// one line.
QByteArray show_sites(const std::vector<store::Site> &sites)
{
    QByteArray out = QByteArray::number(qulonglong(sites.size())) + " sites:";
    for (const store::Site &site : sites)
        out += " \"" + visible(site.url) + (site.enabled ? "\"+" : "\"-");
    return out;
}

QByteArray show_settings(const std::optional<json_io::ImportedSettings> &s)
{
    if (!s)
        return "no settings row";
    auto one = [](const std::optional<qint64> &v) {
        return v ? QByteArray::number(*v) : QByteArray("absent");
    };
    return "settings " + one(s->beep_duration) + " " + one(s->beep_frequency) + " " +
           one(s->interval_minutes) + " " + one(s->timeout_seconds) + " sound " +
           (s->sound_enabled ? (*s->sound_enabled ? "on" : "off") : "absent");
}

// One store file for the whole run; each input replaces its content.
class ScratchStore {
public:
    ScratchStore()
        : db_(store::open_store(dir_.filePath(QStringLiteral("monitor.db"))))
    {
        // Durability is not under test here; speed is what lets the fuzzer
        // try many inputs.
        sqlite3_exec(db_.get(), "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY", nullptr,
                     nullptr, nullptr);
    }
    sqlite3 *get() const { return db_.get(); }

private:
    // Declared before db_: the folder must exist when the store is opened, and members are
    // destroyed in reverse order, so the store goes before its folder is removed.
    QTemporaryDir dir_;
    store::Database db_;
};

// Built on the first accepted input, then shared by all later ones.
ScratchStore &scratch_store()
{
    static ScratchStore instance;
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const std::optional<Expected> expected = expected_import(bytes);

    json_io::ImportPlan plan;
    try {
        plan = json_io::parse_import(bytes);
    } catch (const json_io::ImportError &error) {
        REQUIRE(error.what()[0] != '\0', QByteArray("an empty refusal"));
        REQUIRE(!expected, "refused (" + QByteArray(error.what()) + ") but the rules give " +
                               show_sites(expected->websites) + ", " +
                               show_settings(expected->settings));
        return 0;
    } catch (const std::exception &error) {
        REQUIRE(false, "an exception other than ImportError: " + QByteArray(error.what()));
    } catch (...) {
        REQUIRE(false, QByteArray("an exception of unknown type"));
    }

    const QByteArray got = show_sites(plan.websites) + ", " + show_settings(plan.settings);
    REQUIRE(expected, "accepted as " + got + " but the rules refuse it");
    REQUIRE(same_sites(plan.websites, expected->websites),
            "sites " + got + ", the rules give " + show_sites(expected->websites));
    REQUIRE(same_imported(plan.settings, expected->settings),
            "settings " + got + ", the rules give " + show_settings(expected->settings));
    QSet<QString> urls;
    for (const store::Site &site : plan.websites)
        urls.insert(site.url);
    REQUIRE(urls.size() == int(plan.websites.size()), "duplicate URLs in " + got);

    // What the store keeps is what was read: the same texts, flags and numbers.
    const store::Settings current;
    const store::Settings resolved =
        plan.settings ? json_io::resolve_settings(*plan.settings, current) : current;
    sqlite3 *db = scratch_store().get();
    try {
        store::in_transaction(db, [&] {
            store::delete_websites(db);
            store::delete_settings(db);
            store::SiteInserter inserter(db);
            for (const store::Site &site : plan.websites)
                REQUIRE(inserter.insert(site.url, site.enabled),
                        "the store refused a URL of " + got);
            store::write_settings(db, resolved);
        });
    } catch (const store::StoreError &error) {
        REQUIRE(false, "the store refused " + got + ": " + QByteArray(error.what()));
    }
    const std::vector<store::Site> stored = store::read_websites(db);
    const std::optional<store::Settings> stored_settings = store::read_settings(db);
    REQUIRE(same_sites(stored, plan.websites), "stored " + show_sites(stored) + " from " + got);
    REQUIRE(stored_settings && same_settings(*stored_settings, resolved),
            "the stored settings differ from " + got);

    // Export then import gives the same back, in a pure ASCII file.
    const std::string exported = json_io::export_text({stored, stored_settings});
    for (const char c : exported)
        REQUIRE(static_cast<unsigned char>(c) < 0x80, "a non-ASCII byte exported from " + got);
    json_io::ImportPlan again;
    try {
        again = json_io::parse_import(QByteArray::fromStdString(exported));
    } catch (const json_io::ImportError &error) {
        REQUIRE(false, "the export of " + got + " was refused: " + QByteArray(error.what()));
    }
    REQUIRE(same_sites(again.websites, plan.websites), "round trip lost sites of " + got);
    REQUIRE(again.settings &&
                same_settings(json_io::resolve_settings(*again.settings, {}), resolved),
            "round trip changed the settings of " + got);
    return 0;
}
