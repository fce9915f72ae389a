#pragma once

#include "monitor/site_check.h"
#include "storage/store.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class KorvaneThread;
class ManualCheckThread;
class QTimer;

namespace korvane {

class StoreJob;

// What the last result found at a listed site.
enum class Outcome : char { unchecked, available, unavailable };

// What the periodic worker under way was made with: its own copies, which
// never change (a change of the list or the settings makes a new worker).
struct MonitorWorker {
    // Counts the workers of a session from 1: a new number is a new worker.
    int number = 0;
    QStringList urls;
    qint64 interval_minutes = 0;
    qint64 timeout_seconds = 0;
    // As the worker sees it.
    bool paused = false;
    // False once its loop has ended (it is disposed of just after).
    bool running = false;
};

// The monitor's state without any widget: the sites in their order, each
// with its flag, the settings, the store connection they are saved through,
// the last result, whether monitoring is paused, the seconds to the next
// check and the workers that sweep. It changes through its commands and
// tells its views what changed; the views (the window, the tests) never
// write it directly.
//
// Once started, the session keeps one periodic worker sweeping the enabled
// sites, and makes a new one after every command that changes what or how
// it monitors (the list, a flag, the settings, an import, a reset).
//
// An import or a reset parses and writes on a thread of its own; until it
// has ended the commands that change or read the store are refused with
// nothing changed, and the list and the settings are the old ones.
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
    // Counts the lists the session has held: another list (an import, a
    // reset) has a new number, an edit of one site keeps it. A view tells
    // another list from the one it shows without comparing every site.
    int list_number() const { return lists_taken_; }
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
    // The last result at the site at `index` in the list: matched once, as
    // the result or the list changes, so that the views read it by place.
    Outcome outcome(int index) const;
    // The listed sites, enabled now, that the last result found unavailable,
    // in list order.
    QStringList failing_sites() const;
    bool paused() const { return paused_; }

    // True while the store lags behind because a save was refused; the
    // refusal's text.
    bool store_behind() const { return store_behind_; }
    const QString &save_failure() const { return save_failure_; }

    // --- the workers
    // Starts the periodic worker and the countdown's ticks, once; until then
    // no command starts a worker. With `hold_first_sweep` the first worker is
    // made (monitor_worker shows it) but begins its sweep only at
    // begin_first_sweep: a view lets it begin once it has drawn its first
    // frame, the worker's loading of libcurl no longer in its way.
    void start(bool hold_first_sweep = false);
    // Lets a held first worker begin; nothing otherwise.
    void begin_first_sweep();
    // The periodic worker, while there is one.
    std::optional<MonitorWorker> monitor_worker() const;
    // A new worker waits for the old one's sweep to end.
    bool restart_pending() const { return restart_pending_; }
    // One sweep at once on a worker of its own, beside the periodic one: not
    // while paused, closing, or while one is under way. `manual_check_started`
    // comes first, then, when it has ended, the result and
    // `manual_check_finished`. False when nothing started.
    bool check_now();
    bool checking_now() const;
    // No result could be shown any more: both workers abandon the request
    // under way and no worker starts after this. True when none runs, else
    // `idle_for_close` follows once both have ended.
    bool begin_close();
    bool closing() const { return closing_; }

    // --- the countdown to the next check
    qint64 countdown_seconds() const { return countdown_; }
    // One second less (none while paused), starting again from the interval
    // after the last; told through `countdown_changed`. The timer below calls
    // it every second once started.
    void tick_countdown();
    // The countdown's timer, for a view's test that drives the ticks itself.
    QTimer *countdown_timer() const { return countdown_timer_; }

    // An import or a reset is under way.
    bool replacing() const { return store_job_ != nullptr; }

    // `url` is already normalised. Appends it, enabled, and stores the list:
    // false (and nothing changed) when it is empty or listed already.
    bool add_site(const QString &url);
    // These return false when the store refused the save (the change is kept)
    // or, with nothing changed, when `index` is not in the list. Every
    // command that stores returns false, with nothing changed, while an
    // import or a reset is under way.
    bool remove_site(int index);
    bool set_enabled(int index, bool enabled);
    bool apply_settings(const store::Settings &settings);
    bool set_sound_enabled(bool enabled);
    // Takes settings into memory without saving them or restarting the
    // worker: the next save of the settings stores them (an apply stopped by
    // a bad value keeps those read before it).
    void keep_unsaved_settings(const store::Settings &settings);
    // One more try to store everything (asked when the program is to quit):
    // true when the store holds the state (false while an import or a reset
    // is under way).
    bool save_all();

    // Import replaces the stored sites and settings with a file's, reset with
    // the built-in ones, in one transaction, on a thread of their own: they
    // return at once (false, with nothing started, while one is under way or
    // the window closes). When it has ended the state follows the store
    // (`sites_replaced`), or, on failure, store and state stay as they were;
    // `import_ended` or `reset_ended` tells which.
    bool import_file(const QString &path);
    bool reset();
    // Writes the store to a JSON file; throws on failure, when `path` names
    // the store itself, and while an import or a reset is under way.
    void export_file(const QString &path) const;
    // Closes the store; nothing is saved after this.
    void close_store();

    // A sweep's outcome (from a worker or the manual check); the countdown
    // starts again from the interval.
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
    // A manual check is about to start; its views show it before the sweep.
    void manual_check_started();
    // The manual check's result has been taken (`result_arrived` came first).
    void manual_check_finished(const QStringList &available, const QStringList &unavailable);
    // After `begin_close`, both workers have ended.
    void idle_for_close();
    void countdown_changed(qint64 seconds);
    // An import or a reset has ended: `failure` is empty when it replaced
    // the state (`sites_replaced` came first), else why nothing changed.
    void import_ended(const QString &failure);
    void reset_ended(const QString &failure);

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
    // The settings and the sites an import or a reset stored, as read back.
    struct Replacement {
        store::Settings settings;
        std::vector<store::Site> sites;
        // The sites' outcomes in the last result of when the job began, and
        // which result that was.
        std::vector<Outcome> outcomes;
        int result_number = 0;
    };
    // On the job's thread: replaces the store's sites (those `insert_sites`
    // writes) and settings in one transaction and reads back what it wrote.
    Replacement replace_store(const store::Settings &settings,
                              const std::function<void()> &insert_sites);
    // Starts `work` on the job's thread; `ended` is told how it went.
    bool start_replace(std::function<Replacement()> work,
                       void (MonitorSession::*ended)(const QString &));
    void take_replacement(StoreJob *job, void (MonitorSession::*ended)(const QString &));
    // The last result matched against the list, each site's outcome by place.
    void match_result();
    Outcome outcome_of(const QString &url) const;
    bool keep_and_save_settings(const store::Settings &settings);

    // A new periodic worker on the state of this moment, once the old one has
    // ended.
    void restart();
    void start_worker();
    void on_monitor_finished(KorvaneThread *worker);
    void on_manual_check_complete(const QStringList &available, const QStringList &unavailable);
    void finish_close_if_idle();

    QStringList default_sites_;
    QString store_path_;
    store::Database db_;
    // The file the store was opened on, to notice it deleted or replaced.
    store::FileId file_id_;
    std::vector<store::Site> sites_;
    int lists_taken_ = 0;
    store::Settings settings_;
    bool store_behind_ = false;
    QString save_failure_;
    std::function<bool()> take_lock_;
    // Until the constructor has finished, a refused save ends the start.
    bool started_ = false;
    CheckResult last_result_;
    // Counts the results taken: a new number is a new result.
    int results_taken_ = 0;
    // In step with sites_.
    std::vector<Outcome> outcomes_;
    // The import or reset under way, and what it stored (written on its
    // thread, read once it has ended).
    StoreJob *store_job_ = nullptr;
    Replacement replacement_;
    bool paused_ = false;

    // Set by start(): from then on the commands restart the worker.
    bool monitoring_ = false;
    KorvaneThread *monitor_thread_ = nullptr;
    int workers_made_ = 0;
    // A restart asked for while the old worker is still ending; the new worker
    // starts from the old one's finished signal, with the state of that moment.
    bool restart_pending_ = false;
    // Set by start(true) until begin_first_sweep: the workers made meanwhile
    // are not started, so a restart or a close just drops the one there is.
    bool first_sweep_held_ = false;
    // Drops a worker that was held and never started (it has no finished
    // signal to wait for).
    void drop_held_worker();
    QPointer<ManualCheckThread> manual_check_thread_;
    // Once set, no worker is started any more.
    bool closing_ = false;
    // The built-in interval until the first worker starts: the window shows
    // it until the first tick.
    qint64 countdown_ = store::interval_seconds(store::Settings{}.interval_minutes);
    QTimer *countdown_timer_ = nullptr;
};

} // namespace korvane
