#pragma once

#include "monitor/site_check.h"
#include "storage/store.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace korvane {

// The monitor's state without any widget: the sites in their order, each
// with its flag, the settings, the store connection they are saved through,
// the last result and whether monitoring is paused. It changes through its
// commands and tells its views what changed; the views (the window, the
// tests) never write it directly.
//
// Every command stores at once. A save the store refuses keeps the change in
// memory and is reported (the command returns false, `save_failed` is
// emitted); from then on every save writes the whole state, so the first
// that gets through leaves nothing behind (`save_caught_up`).
class MonitorSession : public QObject {
    Q_OBJECT

public:
    // Opens the store at `store_path`, reads its settings (storing the
    // built-in ones when it has none) and its sites (storing `default_sites`
    // into an empty list). Throws store::StoreError when the store cannot be
    // opened, read or written: that ends the start.
    MonitorSession(const QString &store_path, QStringList default_sites, QObject *parent = nullptr);
    ~MonitorSession() override;

    const std::vector<store::Site> &sites() const { return sites_; }
    const store::Settings &settings() const { return settings_; }
    // The listed sites whose flag is set, in list order: what is monitored.
    QStringList enabled_urls() const;
    // The index of `url` in the list, or -1.
    int index_of(const QString &url) const;
    const QStringList &default_sites() const { return default_sites_; }
    const QString &store_path() const { return store_path_; }
    // False once the store has been closed (at the window's close).
    bool store_open() const { return bool(db_); }
    // The open connection, for looking at the store's own settings (a test's
    // busy timeout); null once closed.
    sqlite3 *connection() const { return db_.get(); }

    // The last sweep's outcome as it was reported: it may name sites removed
    // since, which the views pass over.
    const CheckResult &last_result() const { return last_result_; }
    // The last result's failing sites that are still listed and enabled:
    // what the banner counts and the desktop is told.
    QStringList failing_urls() const;
    bool paused() const { return paused_; }

    // True while the store lags behind because a save was refused; the
    // refusal's text.
    bool store_behind() const { return store_behind_; }
    const QString &save_failure() const { return save_failure_; }

    // `url` is already normalised. Appends it, enabled, and stores the list:
    // false (and nothing changed) when it is empty or listed already.
    bool add_site(const QString &url);
    // These return false when the store refused the save (the change is kept)
    // or, with nothing changed, when `index` is not in the list.
    bool remove_site(int index);
    bool set_enabled(int index, bool enabled);
    bool apply_settings(const store::Settings &settings);
    bool set_sound_enabled(bool enabled);
    // Takes settings into memory without saving them: the next save of the
    // settings stores them (an apply stopped by a bad value keeps those read
    // before it).
    void keep_unsaved_settings(const store::Settings &settings);
    // One more try to store everything (asked when the program is to quit):
    // true when the store holds the state.
    bool save_all();

    // Import replaces the stored sites and settings with a file's, reset with
    // the built-in ones, in one transaction. Both throw, with the store and
    // the state as they were, on failure; then `sites_replaced` is emitted.
    void import_file(const QString &path);
    void reset();
    // Writes the store to a JSON file; throws on failure, and when `path`
    // names the store itself.
    void export_file(const QString &path) const;
    // Closes the store; nothing is saved after this.
    void close_store();

    // A sweep's outcome (from a worker or the manual check).
    void take_result(const CheckResult &result);
    void pause(bool paused);

    // The store's lock could not be written at start: `take_lock` tries
    // again, true once it holds it.
    void run_without_lock(std::function<bool()> take_lock);
    // Tries the missing lock again: true while this copy still runs
    // without it.
    bool retry_lock();
    bool runs_without_lock() const { return bool(take_lock_); }

signals:
    void site_added(int index);
    void site_removed(int index);
    // The flag of the site at `index` changed.
    void site_changed(int index);
    // The sites and the settings were replaced (import, reset).
    void sites_replaced();
    void settings_changed();
    void save_failed(const QString &reason);
    // The store holds the whole state again after refused saves.
    void save_caught_up();
    // True when the copy runs without the store's lock, false once taken.
    void lock_warning_changed(bool without_lock);
    void result_arrived();
    void pause_changed(bool paused);

private:
    // Runs one store write in a transaction: true when committed.
    template <typename Write> bool commit_or_report(Write &&write);
    // Writes the sites, the settings or both in one transaction.
    bool save_state(bool sites, bool settings);
    bool save_sites();
    bool save_settings();
    void store_caught_up();
    // The stored list, or the built-in defaults stored into an empty one;
    // to be run inside a transaction.
    std::vector<store::Site> read_sites_or_defaults();
    // Replaces the store's sites (those `insert_sites` writes) and settings
    // in one transaction, then takes what it wrote and read back.
    void replace_store(const store::Settings &settings, const std::function<void()> &insert_sites);

    QStringList default_sites_;
    QString store_path_;
    store::Database db_;
    // The file the store was opened on, to notice it deleted or replaced.
    store::FileId file_id_;
    std::vector<store::Site> sites_;
    store::Settings settings_;
    bool store_behind_ = false;
    QString save_failure_;
    std::function<bool()> take_lock_;
    // Until the constructor has finished, a refused save ends the start.
    bool started_ = false;
    CheckResult last_result_;
    bool paused_ = false;
};

} // namespace korvane
