#include "session/monitor_session.h"

#include "storage/file_io.h"
#include "storage/json_io.h"

#include <QDir>

#include <cstdio>
#include <optional>
#include <utility>

namespace korvane {

MonitorSession::MonitorSession(const QString &store_path, QStringList default_sites,
                               QObject *parent)
    : QObject(parent)
    , default_sites_(std::move(default_sites))
    , store_path_(store_path)
{
    QStringList notes;
    db_ = store::open_store(store_path_, &notes);
    // Told once a start, here where the store is opened; the program keeps
    // no log, and a box each start would be too much for a lasting state.
    for (const QString &note : notes)
        std::fprintf(stderr, "korvane: %s\n", qPrintable(note));
    if (const std::optional<store::FileId> opened = store::file_id(store_path_))
        file_id_ = *opened;

    std::optional<store::Settings> stored;
    store::in_transaction(db_.get(), [&] { stored = store::read_settings(db_.get()); });
    if (stored)
        settings_ = *stored;
    else
        save_settings();

    std::vector<store::Site> sites;
    store::in_transaction(db_.get(), [&] { sites = read_sites_or_defaults(); });
    // Only what was committed is taken.
    sites_ = std::move(sites);
    started_ = true;
}

MonitorSession::~MonitorSession() = default;

QStringList MonitorSession::enabled_urls() const
{
    QStringList enabled;
    for (const store::Site &site : sites_) {
        if (site.enabled)
            enabled.append(site.url);
    }
    return enabled;
}

int MonitorSession::index_of(const QString &url) const
{
    for (std::size_t i = 0; i < sites_.size(); ++i) {
        if (sites_[i].url == url)
            return int(i);
    }
    return -1;
}

bool MonitorSession::add_site(const QString &url)
{
    if (url.isEmpty() || index_of(url) >= 0)
        return false;
    sites_.push_back({url, true});
    save_sites();
    emit site_added(int(sites_.size()) - 1);
    return true;
}

bool MonitorSession::remove_site(int index)
{
    if (index < 0 || index >= int(sites_.size()))
        return false;
    sites_.erase(sites_.begin() + index);
    const bool saved = save_sites();
    emit site_removed(index);
    return saved;
}

bool MonitorSession::set_enabled(int index, bool enabled)
{
    if (index < 0 || index >= int(sites_.size()))
        return false;
    sites_[std::size_t(index)].enabled = enabled;
    const bool saved = save_sites();
    emit site_changed(index);
    return saved;
}

bool MonitorSession::apply_settings(const store::Settings &settings)
{
    keep_unsaved_settings(settings);
    return save_settings();
}

bool MonitorSession::set_sound_enabled(bool enabled)
{
    store::Settings settings = settings_;
    settings.sound_enabled = enabled;
    return apply_settings(settings);
}

void MonitorSession::keep_unsaved_settings(const store::Settings &settings)
{
    settings_ = settings;
    emit settings_changed();
}

bool MonitorSession::save_all()
{
    return save_state(true, true);
}

// Defined here, the one place that uses it.
template <typename Write> bool MonitorSession::commit_or_report(Write &&write)
{
    try {
        store::check_same_file(store_path_, file_id_);
        store::in_transaction(db_.get(), write);
    } catch (const store::StoreError &error) {
        // During the start such a failure ends it.
        if (!started_)
            throw;
        // The change stays in memory; the views tell the user it was not
        // kept, since it would otherwise be lost silently at the next start.
        store_behind_ = true;
        save_failure_ = QString::fromUtf8(error.what());
        emit save_failed(save_failure_);
        return false;
    }
    store_caught_up();
    return true;
}

void MonitorSession::store_caught_up()
{
    // A save is when the lock matters most: it is tried again.
    retry_lock();
    if (!store_behind_)
        return;
    store_behind_ = false;
    save_failure_.clear();
    emit save_caught_up();
}

bool MonitorSession::save_state(bool sites, bool settings)
{
    return commit_or_report([&] {
        if (sites)
            store::replace_websites(db_.get(), sites_);
        if (settings)
            store::write_settings(db_.get(), settings_);
    });
}

// While an earlier save is missing from the store, each save writes
// everything, so the first that gets through leaves nothing behind.
bool MonitorSession::save_settings()
{
    return save_state(store_behind_, true);
}

bool MonitorSession::save_sites()
{
    return save_state(true, store_behind_);
}

bool MonitorSession::retry_lock()
{
    if (take_lock_ && take_lock_()) {
        take_lock_ = nullptr;
        emit lock_warning_changed(false);
    }
    return bool(take_lock_);
}

void MonitorSession::run_without_lock(std::function<bool()> take_lock)
{
    take_lock_ = std::move(take_lock);
    emit lock_warning_changed(bool(take_lock_));
}

std::vector<store::Site> MonitorSession::read_sites_or_defaults()
{
    std::vector<store::Site> sites = store::read_websites(db_.get());
    if (!sites.empty())
        return sites;
    store::SiteInserter inserter(db_.get());
    for (const QString &url : qAsConst(default_sites_)) {
        inserter.insert(url, true); // already stored: passed over
        sites.push_back({url, true});
    }
    return sites;
}

void MonitorSession::replace_store(const store::Settings &settings,
                                   const std::function<void()> &insert_sites)
{
    // One transaction: a failure rolls every delete and insert back, so no
    // later commit can store half of it.
    std::vector<store::Site> sites;
    store::check_same_file(store_path_, file_id_);
    store::in_transaction(db_.get(), [&] {
        store::delete_websites(db_.get());
        store::delete_settings(db_.get());
        insert_sites();
        store::write_settings(db_.get(), settings);
        // No sites: the built-in defaults.
        sites = read_sites_or_defaults();
    });
    // Nothing can fail after the commit.
    settings_ = settings;
    sites_ = std::move(sites);
    store_caught_up();
    emit sites_replaced();
}

void MonitorSession::import_file(const QString &path)
{
    // One byte past the limit is enough for parse_import to refuse the file.
    const json_io::ImportPlan plan =
        json_io::parse_import(file_io::read_file(path, json_io::max_import_bytes + 1));

    // All of the file or nothing: a site listed twice rolls it all back.
    const store::Settings settings =
        plan.settings ? json_io::resolve_settings(*plan.settings, settings_) : settings_;
    replace_store(settings, [&] {
        store::SiteInserter inserter(db_.get());
        for (const store::Site &site : plan.websites) {
            if (!inserter.insert(site.url, site.enabled))
                throw json_io::ImportError(QStringLiteral("the address %1 is listed twice")
                                               .arg(json_io::url_for_message(site.url))
                                               .toStdString());
        }
    });
}

void MonitorSession::reset()
{
    replace_store(store::Settings{}, [&] {
        store::SiteInserter inserter(db_.get());
        for (const QString &url : qAsConst(default_sites_))
            inserter.insert(url, true);
    });
}

void MonitorSession::export_file(const QString &path) const
{
    // Written over the store, named by its path or through a link, the
    // export would destroy it.
    const std::optional<store::FileId> target = store::file_id(path);
    if (target && (*target == file_id_ || target == store::file_id(store_path_)))
        throw file_io::FileError(
            QStringLiteral("%1 is the program's own store; choose another file")
                .arg(QDir::toNativeSeparators(path)));
    json_io::Snapshot snapshot;
    // Both tables from the same moment of the store.
    store::in_transaction(db_.get(), [&] {
        snapshot.websites = store::read_websites(db_.get());
        snapshot.settings = store::read_settings(db_.get());
    });
    file_io::write_file(path, json_io::export_text(snapshot));
}

void MonitorSession::close_store()
{
    db_.reset();
}

void MonitorSession::take_result(const CheckResult &result)
{
    last_result_ = result;
    emit result_arrived();
}

void MonitorSession::pause(bool paused)
{
    if (paused == paused_)
        return;
    paused_ = paused;
    emit pause_changed(paused_);
}

} // namespace korvane
