#include "gui/main_window.h"

#include "app/build_config.h"
#include "gui/site_rows.h"
#include "gui/tray_icon.h"
#include "monitor/korvane_thread.h"
#include "monitor/manual_check_thread.h"

#include <QCloseEvent>
#include <QTimer>

KorvaneGUI::KorvaneGUI(QWidget *parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Korvane"));
    setGeometry(10, 35, 900, 950);

    // First: everything below shows its state.
    session_ = new korvane::MonitorSession(korvane::store::store_file(korvane::build::store_home()),
                                           korvane::build::default_websites(), this);

    init_ui();
    connect(session_, &korvane::MonitorSession::save_failed, this, &KorvaneGUI::on_save_failed);
    connect(session_, &korvane::MonitorSession::save_caught_up, this,
            &KorvaneGUI::on_save_caught_up);
    connect(session_, &korvane::MonitorSession::lock_warning_changed, this,
            [this](bool without_lock) {
                if (!without_lock)
                    on_lock_taken();
            });
    connect(session_, &korvane::MonitorSession::sites_replaced, this,
            &KorvaneGUI::show_replaced_store);
    connect(session_, &korvane::MonitorSession::settings_changed, this,
            &KorvaneGUI::update_sound_button);
    connect(session_, &korvane::MonitorSession::site_added, site_rows,
            &korvane::SiteRows::show_added);
    connect(session_, &korvane::MonitorSession::site_removed, site_rows,
            &korvane::SiteRows::show_removed);
    start_monitoring();

    list_flash_timer = new QTimer(this);
    connect(list_flash_timer, &QTimer::timeout, this, &KorvaneGUI::toggle_list_flash);
    list_flash_timer->start(500);

    alert_flash_timer = new QTimer(this);
    alert_flash_timer->setInterval(500);
    connect(alert_flash_timer, &QTimer::timeout, this, &KorvaneGUI::toggle_alert_flash);

    countdown_timer = new QTimer(this);
    connect(countdown_timer, &QTimer::timeout, this, &KorvaneGUI::update_countdown);
    countdown_timer->start(1000);

    tray_icon = korvane::TrayIcon::attach(*this);
}

KorvaneGUI::~KorvaneGUI()
{
    // Normally closeEvent has already let both workers end. A window destroyed
    // without being closed must still not destroy a running thread.
    closing = true;
    if (manual_check_thread) {
        manual_check_thread->cancel();
        manual_check_thread->wait();
    }
    if (monitor_thread) {
        monitor_thread->abandon();
        monitor_thread->wait();
    }
    // The rows watch the list's viewport and the focus; they go before the
    // widgets they watch are torn down.
    delete site_rows;
    site_rows = nullptr;
}

void KorvaneGUI::start_monitoring()
{
    if (closing)
        return;
    const korvane::store::Settings &settings = session_->settings();
    auto *worker = new KorvaneThread(session_->enabled_urls(), settings.interval_minutes,
                                     settings.timeout_seconds, this);
    worker->paused = session_->paused();
    connect(worker, &KorvaneThread::status_updated, this, &KorvaneGUI::update_status,
            Qt::QueuedConnection);
    connect(
        worker, &QThread::finished, this, [this, worker] { on_monitor_finished(worker); },
        Qt::QueuedConnection);
    worker->start();
    monitor_thread = worker;

    countdown_seconds = korvane::store::interval_seconds(settings.interval_minutes);
    update_monitor_indicator();
}

void KorvaneGUI::restart_monitoring()
{
    if (closing)
        return;
    if (!monitor_thread) {
        start_monitoring();
        return;
    }
    // The old worker may be in the middle of a sweep that lasts a minute; the
    // window goes on meanwhile and the new worker starts once the old one has
    // ended, so two workers never sweep at the same time. Restarts asked for
    // during that wait all end in this one new worker.
    restart_pending = true;
    monitor_thread->request_stop();
}

void KorvaneGUI::on_monitor_finished(KorvaneThread *worker)
{
    worker->wait(); // run() has returned; this only joins the thread
    worker->deleteLater();
    if (worker != monitor_thread)
        return;
    monitor_thread = nullptr;
    if (closing) {
        finish_close_if_idle();
        return;
    }
    if (restart_pending) {
        restart_pending = false;
        start_monitoring();
    }
}

void KorvaneGUI::finish_close_if_idle()
{
    if (monitor_thread || (manual_check_thread && manual_check_thread->isRunning()))
        return;
    close();
}

void KorvaneGUI::closeEvent(QCloseEvent *event)
{
    // Asked once, before the close begins; the workers' ends close again.
    if (!closing && !may_close_with_unsaved_changes()) {
        event->ignore();
        return;
    }
    closing = true;
    restart_pending = false;
    // No result could be shown any more: both workers abandon the request
    // under way, so the window goes within a moment whatever a server does.
    if (manual_check_thread)
        manual_check_thread->cancel();
    if (monitor_thread)
        monitor_thread->abandon();

    // The window stays, responsive, until the workers have ended; the
    // finished handlers close it again then.
    if (monitor_thread || (manual_check_thread && manual_check_thread->isRunning())) {
        event->ignore();
        return;
    }
    session_->close_store();
    event->accept();
}
