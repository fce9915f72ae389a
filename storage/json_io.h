#pragma once

#include "storage/store.h"

#include <QByteArray>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The export file's layout and the rules for reading one back, apart from any
// window or store connection.
namespace korvane::json_io {

class ImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Snapshot {
    std::vector<store::Site> websites;
    std::optional<store::Settings> settings; // absent: no settings row
};

#ifdef Q_OS_WIN
inline constexpr const char *native_newline = "\r\n";
#else
inline constexpr const char *native_newline = "\n";
#endif

// The export text: pure ASCII, four-space indents, no line break at the end.
std::string export_text(const Snapshot &snapshot, const char *newline = native_newline);

// What an import file asks for. A settings member that is absent follows the
// current value of the window.
struct ImportedSettings {
    std::optional<qint64> beep_duration;
    std::optional<qint64> beep_frequency;
    std::optional<qint64> interval_minutes;
    std::optional<qint64> timeout_seconds;
    std::optional<bool> sound_enabled;
};

struct ImportPlan {
    std::vector<store::Site> websites;
    std::optional<ImportedSettings> settings; // absent: no settings row
};

// Bounds of an import file, far beyond what an export holds (100,000 sites
// of 42-character addresses take 11 MB). The layout nests three levels; a
// flag or an unknown member may hold one container more.
inline constexpr int max_import_bytes = 64 * 1024 * 1024;
inline constexpr int max_import_depth = 4;

// Reads a whole import file (UTF-8, a leading byte order mark allowed; a
// UTF-16 or UTF-32 file is refused by name). It must hold "websites" or
// "settings", spelt in lower case. Throws ImportError with a message a user
// can act on.
ImportPlan parse_import(const QByteArray &file_bytes);

// A URL as a message may quote it: a password in it ("user:secret@") is
// shown as "***", so that no message box or report repeats it.
QString url_for_message(const QString &url);

// Fills the absent members from `current`.
store::Settings resolve_settings(const ImportedSettings &imported, const store::Settings &current);

} // namespace korvane::json_io
