#include "app/build_config.h"
#include "app/korvane_gui.h"

#include <QDir>
#include <QLabel>

namespace store = korvane::store;

void KorvaneGUI::init_db()
{
    db_path = store::store_file(korvane::build::store_home());
    db = store::open_store(db_path);
}

QStringList KorvaneGUI::load_websites()
{
    QStringList sites;
    QHash<QString, bool> enabled;
    store::in_transaction(db.get(), [&] {
        for (const store::Site &site : store::read_websites(db.get())) {
            sites.append(site.url);
            enabled.insert(site.url, site.enabled);
        }
        if (!sites.isEmpty())
            return;
        for (const QString &url : default_websites) {
            store::insert_website(db.get(), url, true); // already stored: passed over
            enabled.insert(url, true);
        }
        sites = default_websites;
    });
    // Only what was committed reaches the window.
    website_enabled = enabled;
    return sites;
}

void KorvaneGUI::load_settings()
{
    std::optional<store::Settings> stored;
    store::in_transaction(db.get(), [&] { stored = store::read_settings(db.get()); });
    if (stored)
        set_settings(*stored);
    else
        save_settings();
}

// Defined here, the one place that uses it.
template <typename Write> bool KorvaneGUI::commit_or_report(Write &&write)
{
    try {
        store::in_transaction(db.get(), write);
        return true;
    } catch (const store::StoreError &) {
        // Without a window this is still the start, which such a failure ends.
        if (!status_label)
            throw;
        // The edit stays in the window; the user is told it was not kept,
        // since it would otherwise be lost silently at the next start.
        status_label->setText(QStringLiteral("Could not save changes"));
        return false;
    }
}

bool KorvaneGUI::save_settings()
{
    const store::Settings settings = current_settings();
    return commit_or_report([&] { store::write_settings(db.get(), settings); });
}

bool KorvaneGUI::save_websites()
{
    std::vector<store::Site> sites;
    sites.reserve(static_cast<std::size_t>(websites.size()));
    for (const QString &url : websites)
        sites.push_back({url, website_enabled.value(url, true)});
    return commit_or_report([&] { store::replace_websites(db.get(), sites); });
}

store::Settings KorvaneGUI::current_settings() const
{
    store::Settings settings;
    settings.beep_duration = beep_duration;
    settings.beep_frequency = beep_frequency;
    settings.interval_minutes = interval_minutes;
    settings.timeout_seconds = timeout_seconds;
    settings.sound_enabled = sound_enabled;
    return settings;
}

void KorvaneGUI::set_settings(const store::Settings &settings)
{
    beep_duration = settings.beep_duration;
    beep_frequency = settings.beep_frequency;
    interval_minutes = settings.interval_minutes;
    timeout_seconds = settings.timeout_seconds;
    sound_enabled = settings.sound_enabled;
}
