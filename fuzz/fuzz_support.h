#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Helpers shared by the fuzz targets. A broken property aborts, so libFuzzer
// keeps the input that broke it as a crash file.
namespace korvane::fuzz {

inline QString text_of(const std::uint8_t *data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), static_cast<int>(size));
}

// The text with every character outside printable ASCII as \uXXXX, so that a
// report shows exactly what was given.
inline QByteArray visible(const QString &text)
{
    QByteArray out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u >= 0x20 && u < 0x7f && u != '\\') {
            out += static_cast<char>(u);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        }
    }
    return out;
}

[[noreturn]] inline void property_failed(const char *file, int line, const char *property,
                                         const QByteArray &detail)
{
    std::fprintf(stderr, "%s:%d: property failed: %s\n  %s\n", file, line, property,
                 detail.constData());
    std::fflush(stderr);
    std::abort();
}

} // namespace korvane::fuzz

// REQUIRE(condition, detail): `detail` is a QByteArray built only on failure.
#define REQUIRE(condition, detail)                                                                 \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::korvane::fuzz::property_failed(__FILE__, __LINE__, #condition, (detail));            \
    } while (false)
