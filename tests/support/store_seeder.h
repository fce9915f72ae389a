#pragma once

#include "config/build_config.h"

// Writes the store the next window opens: these sites and settings (none:
// the settings table stays empty, as in a store from before settings were
// kept), in one transaction, through the store's own functions.

#include "storage/store.h"

#include <QDir>
#include <QString>

#include <optional>
#include <vector>

namespace korvane::testing {

inline void seed_store_file(const QString &file, const std::vector<store::Site> &sites,
                            const std::optional<store::Settings> &settings)
{
    store::Database db = store::open_store(file);
    store::in_transaction(db.get(), [&] {
        store::replace_websites(db.get(), sites);
        if (settings)
            store::write_settings(db.get(), *settings);
    });
}

// The same for the store under the test's HOME.
inline void seed_home_store(const std::vector<store::Site> &sites, const store::Settings &settings)
{
    seed_store_file(store::store_file(build::store_home()), sites, settings);
}

} // namespace korvane::testing
