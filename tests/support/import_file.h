#pragma once

// Writes a file an import reads: these sites and settings in the layout the
// export writes (none: the file has no settings).

#include "storage/json_io.h"
#include "tests/support/store_probe.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace korvane::testing {

inline bool write_import_file(const QString &path, const std::vector<store::Site> &sites,
                              const std::optional<store::Settings> &settings = std::nullopt)
{
    json_io::Snapshot snapshot;
    snapshot.websites = sites;
    snapshot.settings = settings;
    return write_file(path, QByteArray::fromStdString(json_io::export_text(snapshot)));
}

// The sites of `urls`, each enabled.
inline std::vector<store::Site> enabled_sites(const QStringList &urls)
{
    std::vector<store::Site> sites;
    for (const QString &url : urls)
        sites.push_back({url, true});
    return sites;
}

} // namespace korvane::testing
