#include "app/build_config.h"
#include "app/korvane_gui.h"

#include <QLabel>
#include <QMessageBox>

#include <cstdio>
#include <utility>

namespace store = korvane::store;

namespace {

QString save_warning()
{
    return QStringLiteral("Could not save changes");
}

// Without the lock only copies that ask this one first are kept out; one
// started elsewhere on the same store could write over this one's edits.
QString lock_warning()
{
    return QStringLiteral("Could not lock the database");
}

} // namespace

void KorvaneGUI::init_db()
{
    db_path = store::store_file(korvane::build::store_home());
    QStringList notes;
    db = store::open_store(db_path, &notes);
    // Told once a start, here where the store is opened; the program keeps
    // no log, and a box each start would be too much for a lasting state.
    for (const QString &note : notes)
        std::fprintf(stderr, "korvane: %s\n", qPrintable(note));
    if (const std::optional<store::FileId> opened = store::file_id(db_path))
        db_file_id = *opened;
}

QStringList KorvaneGUI::read_websites_or_defaults(QHash<QString, bool> &enabled)
{
    QStringList sites;
    enabled.clear();
    for (const store::Site &site : store::read_websites(db.get())) {
        sites.append(site.url);
        enabled.insert(site.url, site.enabled);
    }
    if (!sites.isEmpty())
        return sites;
    for (const QString &url : default_websites) {
        store::insert_website(db.get(), url, true); // already stored: passed over
        enabled.insert(url, true);
    }
    return default_websites;
}

QStringList KorvaneGUI::load_websites()
{
    QStringList sites;
    QHash<QString, bool> enabled;
    store::in_transaction(db.get(), [&] { sites = read_websites_or_defaults(enabled); });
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

void KorvaneGUI::check_store_file() const
{
    store::check_same_file(db_path, db_file_id);
}

// Defined here, the one place that uses it.
template <typename Write> bool KorvaneGUI::commit_or_report(Write &&write)
{
    try {
        check_store_file();
        store::in_transaction(db.get(), write);
    } catch (const store::StoreError &error) {
        // Without a window this is still the start, which such a failure ends.
        if (!status_label)
            throw;
        // The edit stays in the window; the user is told it was not kept,
        // since it would otherwise be lost silently at the next start.
        store_behind = true;
        save_failure = QString::fromUtf8(error.what());
        status_label->setText(save_warning());
        return false;
    }
    store_caught_up();
    return true;
}

void KorvaneGUI::store_caught_up()
{
    // A save is when the lock matters most: it is tried again.
    const bool unlocked = runs_without_lock();
    if (!store_behind)
        return;
    store_behind = false;
    save_failure.clear();
    if (status_label && status_label->text() == save_warning())
        status_label->setText(unlocked ? lock_warning() : QString());
}

bool KorvaneGUI::runs_without_lock()
{
    if (take_store_lock && take_store_lock()) {
        take_store_lock = nullptr;
        if (status_label && status_label->text() == lock_warning())
            status_label->clear();
    }
    return bool(take_store_lock);
}

bool KorvaneGUI::save_state(bool sites, bool settings)
{
    std::vector<store::Site> list;
    if (sites) {
        list.reserve(static_cast<std::size_t>(websites.size()));
        for (const QString &url : qAsConst(websites))
            list.push_back({url, website_enabled.value(url, true)});
    }
    const store::Settings values = current_settings();
    return commit_or_report([&] {
        if (sites)
            store::replace_websites(db.get(), list);
        if (settings)
            store::write_settings(db.get(), values);
    });
}

// While an earlier save is missing from the store, each save writes
// everything, so the first that gets through leaves nothing behind.
bool KorvaneGUI::save_settings()
{
    return save_state(store_behind, true);
}

bool KorvaneGUI::save_websites()
{
    return save_state(true, store_behind);
}

void KorvaneGUI::keep_save_warning()
{
    // Each result tries the lock again, so the warning goes soon after the
    // disk has room for it, whether or not anything is saved meanwhile.
    const bool unlocked = runs_without_lock();
    if (!status_label)
        return;
    if (store_behind)
        status_label->setText(save_warning());
    else if (unlocked)
        status_label->setText(lock_warning());
}

void KorvaneGUI::run_without_lock(std::function<bool()> take_lock)
{
    take_store_lock = std::move(take_lock);
    keep_save_warning();
}

bool KorvaneGUI::may_close_with_unsaved_changes()
{
    if (!store_behind || !db)
        return true;
    // One more try: the store may take the changes by now.
    if (save_websites())
        return true;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Unsaved Changes"),
                    QStringLiteral("Your latest changes could not be saved: %1\n\nQuit anyway "
                                   "and lose them?")
                        .arg(save_failure),
                    QMessageBox::Yes | QMessageBox::No, this);
    // The reason holds a path, which is no markup.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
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

void KorvaneGUI::replace_store(const store::Settings &settings,
                               const std::function<void()> &insert_sites)
{
    // One transaction: a failure rolls every delete and insert back, so no
    // later commit can store half of it.
    QStringList sites;
    QHash<QString, bool> enabled;
    check_store_file();
    store::in_transaction(db.get(), [&] {
        store::delete_websites(db.get());
        store::delete_settings(db.get());
        insert_sites();
        store::write_settings(db.get(), settings);
        // No sites: the built-in defaults.
        sites = read_websites_or_defaults(enabled);
    });
    show_replaced_store(settings, sites, enabled);
}

void KorvaneGUI::show_replaced_store(const store::Settings &settings, const QStringList &sites,
                                     const QHash<QString, bool> &enabled)
{
    set_settings(settings);
    websites = sites;
    website_enabled = enabled;
    store_caught_up();
    update_website_list();
    restart_monitoring();

    show_settings_in_inputs();
    update_sound_button();
}
