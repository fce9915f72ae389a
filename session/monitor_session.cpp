#include "session/monitor_session.h"

#include "monitor/korvane_thread.h"
#include "monitor/manual_check_thread.h"
#include "session/store_job.h"
#include "storage/file_io.h"
#include "storage/json_io.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QTimer>

#include <cstdio>
#include <optional>
#include <utility>

namespace korvane {

namespace {

// Each site's outcome in `result`, by place in `sites`.
std::vector<Outcome> matched(const std::vector<store::Site> &sites, const CheckResult &result)
{
    // A worker checks its list in list order and reports each URL once, in
    // order in either list: walking the list once with both lists matches
    // every URL at its place by comparing it with one site, no hashing.
    const QStringList &up = result.available;
    const QStringList &down = result.unavailable;
    std::vector<Outcome> outcomes(sites.size(), Outcome::unchecked);
    int next_up = 0;
    int next_down = 0;
    for (std::size_t i = 0; i < sites.size(); ++i) {
        const QString &url = sites[i].url;
        if (next_up < up.size() && up[next_up] == url) {
            outcomes[i] = Outcome::available;
            ++next_up;
        } else if (next_down < down.size() && down[next_down] == url) {
            outcomes[i] = Outcome::unavailable;
            ++next_down;
        }
    }
    if (next_up == up.size() && next_down == down.size())
        return outcomes;
    // Some URL is not at its place: a sweep of a list edited or replaced
    // since it began. Each URL of the result is looked up once; a site found
    // available stays so.
    QHash<QString, int> places;
    places.reserve(int(sites.size()));
    for (std::size_t i = 0; i < sites.size(); ++i)
        places.insert(sites[i].url, int(i));
    outcomes.assign(sites.size(), Outcome::unchecked);
    for (const QString &url : down) {
        const auto at = places.constFind(url);
        if (at != places.cend())
            outcomes[std::size_t(*at)] = Outcome::unavailable;
    }
    for (const QString &url : up) {
        const auto at = places.constFind(url);
        if (at != places.cend())
            outcomes[std::size_t(*at)] = Outcome::available;
    }
    return outcomes;
}

} // namespace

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
    outcomes_.assign(sites_.size(), Outcome::unchecked);
    started_ = true;

    countdown_timer_ = new QTimer(this);
    connect(countdown_timer_, &QTimer::timeout, this, &MonitorSession::tick_countdown);
}

MonitorSession::~MonitorSession()
{
    // Normally begin_close has already let both workers end. A session
    // destroyed without that must still not destroy a running thread.
    closing_ = true;
    if (store_job_)
        store_job_->wait();
    if (manual_check_thread_) {
        manual_check_thread_->cancel();
        manual_check_thread_->wait();
    }
    if (monitor_thread_) {
        monitor_thread_->abandon();
        monitor_thread_->wait();
    }
}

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
    if (replacing() || url.isEmpty() || index_of(url) >= 0)
        return false;
    sites_.push_back({url, true});
    // A site removed and added again shows what the last result found.
    outcomes_.push_back(outcome_of(url));
    save_sites();
    emit site_added(int(sites_.size()) - 1);
    restart();
    return true;
}

bool MonitorSession::remove_site(int index)
{
    if (replacing() || index < 0 || index >= int(sites_.size()))
        return false;
    sites_.erase(sites_.begin() + index);
    outcomes_.erase(outcomes_.begin() + index);
    const bool saved = save_sites();
    emit site_removed(index);
    restart();
    return saved;
}

bool MonitorSession::set_enabled(int index, bool enabled)
{
    if (replacing() || index < 0 || index >= int(sites_.size()))
        return false;
    sites_[std::size_t(index)].enabled = enabled;
    const bool saved = save_sites();
    emit site_changed(index);
    restart();
    return saved;
}

bool MonitorSession::apply_settings(const store::Settings &settings)
{
    if (replacing())
        return false;
    const bool saved = keep_and_save_settings(settings);
    // A refused save keeps the settings in memory: the worker follows them.
    restart();
    return saved;
}

bool MonitorSession::set_sound_enabled(bool enabled)
{
    if (replacing())
        return false;
    store::Settings settings = settings_;
    settings.sound_enabled = enabled;
    // The tone is the window's: the worker stays.
    return keep_and_save_settings(settings);
}

bool MonitorSession::keep_and_save_settings(const store::Settings &settings)
{
    keep_unsaved_settings(settings);
    return save_settings();
}

void MonitorSession::keep_unsaved_settings(const store::Settings &settings)
{
    settings_ = settings;
    emit settings_changed();
}

bool MonitorSession::save_all()
{
    return !replacing() && save_state(true, true);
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

MonitorSession::Replacement MonitorSession::replace_store(const store::Settings &settings,
                                                          const std::function<void()> &insert_sites)
{
    // One transaction: a failure rolls every delete and insert back, so no
    // later commit can store half of it.
    Replacement replacement;
    replacement.settings = settings;
    store::check_same_file(store_path_, file_id_);
    store::in_transaction(db_.get(), [&] {
        store::delete_websites(db_.get());
        store::delete_settings(db_.get());
        insert_sites();
        store::write_settings(db_.get(), settings);
        // No sites: the built-in defaults.
        replacement.sites = read_sites_or_defaults();
    });
    return replacement;
}

bool MonitorSession::start_replace(std::function<Replacement()> work,
                                   void (MonitorSession::*ended)(const QString &))
{
    if (replacing() || closing_ || !db_)
        return false;
    // The job alone uses the connection until it has ended: every command
    // that would touch the store is refused meanwhile.
    // The new list is matched to the last result there too; a result that
    // comes meanwhile is matched again once the job has ended.
    auto *job = new StoreJob(
        [this, work = std::move(work), result = last_result_, number = results_taken_] {
            replacement_ = work();
            replacement_.outcomes = matched(replacement_.sites, result);
            replacement_.result_number = number;
        },
        this);
    store_job_ = job;
    connect(
        job, &QThread::finished, this, [this, job, ended] { take_replacement(job, ended); },
        Qt::QueuedConnection);
    job->start();
    return true;
}

void MonitorSession::take_replacement(StoreJob *job, void (MonitorSession::*ended)(const QString &))
{
    job->wait(); // run() has returned; this only joins the thread
    job->deleteLater();
    store_job_ = nullptr;
    const QString failure = job->failure();
    if (failure.isEmpty()) {
        // Nothing can fail after the commit.
        settings_ = replacement_.settings;
        sites_ = std::move(replacement_.sites);
        ++lists_taken_;
        // A result that came during the job was matched against the old
        // list; the sites it names keep what it found.
        if (replacement_.result_number == results_taken_)
            outcomes_ = std::move(replacement_.outcomes);
        else
            match_result();
        store_caught_up();
        emit sites_replaced();
        restart();
    }
    replacement_ = Replacement{};
    emit(this->*ended)(failure);
    if (closing_)
        finish_close_if_idle();
}

bool MonitorSession::import_file(const QString &path)
{
    // The settings a file leaves out keep the values of this moment.
    return start_replace(
        [this, path, current = settings_] {
            // One byte past the limit is enough for parse_import to refuse the file.
            const json_io::ImportPlan plan =
                json_io::parse_import(file_io::read_file(path, json_io::max_import_bytes + 1));
            // All of the file or nothing: a site listed twice rolls it all back.
            const store::Settings settings =
                plan.settings ? json_io::resolve_settings(*plan.settings, current) : current;
            return replace_store(settings, [&] {
                store::SiteInserter inserter(db_.get());
                for (const store::Site &site : plan.websites) {
                    if (!inserter.insert(site.url, site.enabled))
                        throw json_io::ImportError(
                            QCoreApplication::translate("korvane::MonitorSession",
                                                        "the address %1 is listed twice")
                                .arg(json_io::url_for_message(site.url))
                                .toStdString());
                }
            });
        },
        &MonitorSession::import_ended);
}

bool MonitorSession::reset()
{
    // The tables emptied, replace_store stores the built-in defaults itself,
    // as at the first start.
    return start_replace([this] { return replace_store(store::Settings{}, [] {}); },
                         &MonitorSession::reset_ended);
}

void MonitorSession::export_file(const QString &path) const
{
    if (replacing())
        throw file_io::FileError(QCoreApplication::translate("korvane::MonitorSession",
                                                             "an import or a reset is under way"));
    // Written over the store, named by its path or through a link, the
    // export would destroy it.
    const std::optional<store::FileId> target = store::file_id(path);
    if (target && (*target == file_id_ || target == store::file_id(store_path_)))
        throw file_io::FileError(
            QCoreApplication::translate("korvane::MonitorSession",
                                        "%1 is the program's own store; choose another file")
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

Outcome MonitorSession::outcome(int index) const
{
    return index >= 0 && std::size_t(index) < outcomes_.size() ? outcomes_[std::size_t(index)]
                                                               : Outcome::unchecked;
}

QStringList MonitorSession::failing_sites() const
{
    QStringList failing;
    // Counted first: a list of thousands grows once.
    int count = 0;
    for (std::size_t i = 0; i < sites_.size(); ++i)
        count += outcomes_[i] == Outcome::unavailable && sites_[i].enabled ? 1 : 0;
    failing.reserve(count);
    for (std::size_t i = 0; i < sites_.size(); ++i) {
        if (outcomes_[i] == Outcome::unavailable && sites_[i].enabled)
            failing.append(sites_[i].url);
    }
    return failing;
}

Outcome MonitorSession::outcome_of(const QString &url) const
{
    if (last_result_.available.contains(url))
        return Outcome::available;
    return last_result_.unavailable.contains(url) ? Outcome::unavailable : Outcome::unchecked;
}

void MonitorSession::match_result()
{
    outcomes_ = matched(sites_, last_result_);
}

void MonitorSession::take_result(const CheckResult &result)
{
    last_result_ = result;
    ++results_taken_;
    match_result();
    countdown_ = store::interval_seconds(settings_.interval_minutes);
    emit result_arrived();
}

void MonitorSession::pause(bool paused)
{
    if (paused == paused_)
        return;
    paused_ = paused;
    if (monitor_thread_)
        monitor_thread_->paused = paused_;
    emit pause_changed(paused_);
}

void MonitorSession::start(bool hold_first_sweep)
{
    if (monitoring_)
        return;
    monitoring_ = true;
    first_sweep_held_ = hold_first_sweep;
    start_worker();
    countdown_timer_->start(1000);
}

void MonitorSession::begin_first_sweep()
{
    if (!first_sweep_held_)
        return;
    first_sweep_held_ = false;
    if (monitor_thread_ && !closing_)
        monitor_thread_->start();
}

void MonitorSession::drop_held_worker()
{
    delete monitor_thread_;
    monitor_thread_ = nullptr;
}

std::optional<MonitorWorker> MonitorSession::monitor_worker() const
{
    if (!monitor_thread_)
        return std::nullopt;
    return MonitorWorker{workers_made_,
                         monitor_thread_->websites,
                         monitor_thread_->interval_minutes,
                         monitor_thread_->timeout_seconds,
                         monitor_thread_->paused,
                         monitor_thread_->isRunning()};
}

void MonitorSession::start_worker()
{
    if (closing_)
        return;
    auto *worker = new KorvaneThread(enabled_urls(), settings_.interval_minutes,
                                     settings_.timeout_seconds, this);
    worker->paused = paused_;
    connect(
        worker, &KorvaneThread::status_updated, this,
        [this](const QStringList &available, const QStringList &unavailable) {
            take_result({available, unavailable});
        },
        Qt::QueuedConnection);
    connect(
        worker, &QThread::finished, this, [this, worker] { on_monitor_finished(worker); },
        Qt::QueuedConnection);
    if (!first_sweep_held_)
        worker->start();
    monitor_thread_ = worker;
    ++workers_made_;
    countdown_ = store::interval_seconds(settings_.interval_minutes);
}

void MonitorSession::restart()
{
    if (!monitoring_ || closing_)
        return;
    if (first_sweep_held_)
        drop_held_worker();
    if (!monitor_thread_) {
        start_worker();
        return;
    }
    // The old worker may be in the middle of a sweep that lasts a minute; the
    // views go on meanwhile and the new worker starts once the old one has
    // ended, so two workers never sweep at the same time. Restarts asked for
    // during that wait all end in this one new worker.
    restart_pending_ = true;
    monitor_thread_->request_stop();
}

void MonitorSession::on_monitor_finished(KorvaneThread *worker)
{
    worker->wait(); // run() has returned; this only joins the thread
    worker->deleteLater();
    if (worker != monitor_thread_)
        return;
    monitor_thread_ = nullptr;
    if (closing_) {
        finish_close_if_idle();
        return;
    }
    if (restart_pending_) {
        restart_pending_ = false;
        start_worker();
    }
}

bool MonitorSession::check_now()
{
    if (paused_ || closing_ || checking_now())
        return false;
    // The views may let pending events run here, a close among them.
    emit manual_check_started();
    if (closing_)
        return false;

    auto *worker = new ManualCheckThread(enabled_urls(), settings_.timeout_seconds, this);
    manual_check_thread_ = worker;
    connect(worker, &ManualCheckThread::check_completed, this,
            &MonitorSession::on_manual_check_complete, Qt::QueuedConnection);
    // The worker is disposed of once it has ended, never while it runs.
    connect(
        worker, &QThread::finished, this,
        [this, worker] {
            worker->wait();
            worker->deleteLater();
            if (closing_)
                finish_close_if_idle();
        },
        Qt::QueuedConnection);
    worker->start();
    return true;
}

bool MonitorSession::checking_now() const
{
    return manual_check_thread_ && manual_check_thread_->isRunning();
}

void MonitorSession::on_manual_check_complete(const QStringList &available,
                                              const QStringList &unavailable)
{
    if (closing_)
        return;
    take_result({available, unavailable});
    emit manual_check_finished(available, unavailable);
}

bool MonitorSession::begin_close()
{
    // An import or a reset under way is let finish: the store then holds
    // all of it or none.
    closing_ = true;
    restart_pending_ = false;
    // Both abandon the request under way, so the close comes within a moment
    // whatever a server does.
    if (manual_check_thread_)
        manual_check_thread_->cancel();
    if (first_sweep_held_) {
        first_sweep_held_ = false;
        drop_held_worker();
    }
    if (monitor_thread_)
        monitor_thread_->abandon();
    return !monitor_thread_ && !checking_now() && !replacing();
}

void MonitorSession::finish_close_if_idle()
{
    if (monitor_thread_ || checking_now() || replacing())
        return;
    emit idle_for_close();
}

void MonitorSession::tick_countdown()
{
    if (!paused_) {
        // Compared before subtracting, so the most negative count cannot wrap.
        if (countdown_ <= 1)
            countdown_ = store::interval_seconds(settings_.interval_minutes);
        else
            --countdown_;
    }
    emit countdown_changed(countdown_);
}

} // namespace korvane
