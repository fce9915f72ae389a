#include "gui/main_window.h"

#include "config/build_config.h"
#include "gui/first_frame.h"
#include "gui/site_rows.h"
#include "gui/status_banner.h"
#include "gui/status_labels.h"
#include "gui/tray_icon.h"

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

    // Before the labels it gives interfaces to are made.
    korvane::install_status_label_accessibles();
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
    connect(session_, &korvane::MonitorSession::import_ended, this, &KorvaneGUI::show_import_ended);
    connect(session_, &korvane::MonitorSession::reset_ended, this, &KorvaneGUI::show_reset_ended);
    connect(session_, &korvane::MonitorSession::settings_changed, this,
            &KorvaneGUI::update_sound_button);
    connect(session_, &korvane::MonitorSession::site_added, site_rows,
            &korvane::SiteRows::show_added);
    connect(session_, &korvane::MonitorSession::site_removed, site_rows,
            &korvane::SiteRows::show_removed);
    connect(site_rows, &korvane::SiteRows::remove_clicked, this, &KorvaneGUI::remove_website);
    connect(site_rows, &korvane::SiteRows::check_changed, this,
            &KorvaneGUI::toggle_website_enabled);
    connect(session_, &korvane::MonitorSession::result_arrived, this, &KorvaneGUI::update_status);
    connect(session_, &korvane::MonitorSession::manual_check_started, this,
            &KorvaneGUI::show_check_started);
    connect(session_, &korvane::MonitorSession::manual_check_finished, this,
            &KorvaneGUI::show_check_finished);
    connect(session_, &korvane::MonitorSession::countdown_changed, this,
            &KorvaneGUI::show_countdown);
    // The workers' ends close the window again once a close has begun.
    connect(session_, &korvane::MonitorSession::idle_for_close, this, &QWidget::close);
    // The worker and the countdown are there from the start; the first
    // sweep (whose worker loads libcurl and its TLS libraries) and the tray
    // (D-Bus round trips) wait for the window's first frame.
    session_->start(true);

    status_banner_->start();

    korvane::after_first_frame(*this, [this] {
        session_->begin_first_sweep();
        // The tray, where the desktop has one: its pause is the PAUSE button's.
        if (auto *tray = korvane::TrayIcon::attach(*this, [this] { toggle_pause(); }))
            connect(status_banner_, &korvane::StatusBanner::notice_elsewhere, tray,
                    &korvane::TrayIcon::show_notice);
    });
}

KorvaneGUI::~KorvaneGUI()
{
    // Normally closeEvent has already let both workers end. A window destroyed
    // without being closed must still not destroy a running thread: the
    // session, going with the window, waits for them after this.
    session_->begin_close();
    // The rows watch the list's viewport and the focus; they go before the
    // widgets they watch are torn down.
    delete site_rows;
    site_rows = nullptr;
}

void KorvaneGUI::closeEvent(QCloseEvent *event)
{
    // Asked once, before the close begins; the workers' ends close again.
    if (!session_->closing() && !may_close_with_unsaved_changes()) {
        event->ignore();
        return;
    }
    // The window stays, responsive, until the workers have ended; the
    // session's idle_for_close closes it again then.
    if (!session_->begin_close()) {
        event->ignore();
        return;
    }
    session_->close_store();
    event->accept();
}
