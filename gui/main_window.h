#pragma once

#include "session/monitor_session.h"
#include "storage/store.h"

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <functional>

class QCloseEvent;
class QShowEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;

class KorvaneThread;
class ManualCheckThread;

namespace korvane {
class DesktopNotifier;
class SiteRows;
class ToneGenerator;
class TrayIcon;
class WindowUrgency;
} // namespace korvane

// The one window and its controller. It owns the monitor's session (the
// sites, the settings and the store, changed only through the session's
// commands), the workers and the timers; everything here runs on the UI
// thread. Its member functions live in the files of gui/ named after them.
//
// The window's own state is public so that the tests can look at it and
// drive it the way the handlers do.
class KorvaneGUI : public QMainWindow {
    Q_OBJECT

public:
    // Opens the store (through the session), builds the window and starts
    // monitoring. Throws korvane::store::StoreError when the store cannot be
    // opened or read.
    explicit KorvaneGUI(QWidget *parent = nullptr);
    ~KorvaneGUI() override;

    // The monitor's state and its store, made first and owned by the window.
    korvane::MonitorSession &session() const { return *session_; }

    // --- main_window.cpp: monitoring and shutdown
    void start_monitoring();
    void restart_monitoring();

    // --- store_warnings.cpp: what the window says about the store
    // After a result: the warnings stay while the store lags behind or its
    // lock is missing.
    void keep_save_warning();
    // The store's lock could not be written at start (a full disk, a
    // read-only folder): `take_lock` tries again, true once it holds it.
    void run_without_lock(std::function<bool()> take_lock);
    // Asked when the window is to close: true when it may.
    bool may_close_with_unsaved_changes();
    // After an import or a reset: the list, the worker and the inputs follow
    // the replaced state.
    void show_replaced_store();

    // --- menu commands (commands.cpp, reset_folder.cpp)
    void export_database();
    void import_database();
    void reset_database();
    void open_database_folder();

    // --- manual_check.cpp
    void manual_check();
    void on_manual_check_complete(const QStringList &available, const QStringList &unavailable);

    // --- the layout, the list, the status and the controls
    void init_ui();
    void create_menu_bar();
    void show_about();
    void update_website_list();
    void add_website();
    void remove_website(QListWidgetItem *item);
    void toggle_website_enabled(const QString &site, int state);
    void update_status(const QStringList &available, const QStringList &unavailable);
    void play_alert_sound();
    // The window's tone, made on first use, the one place it is made.
    korvane::ToneGenerator &alert_tone();
    // The desktop's attention for a result's failing sites (those listed and
    // enabled): the window's urgency on failures, and the desktop notification.
    void ask_for_attention(const QStringList &failing);
    void toggle_alert_flash();
    void toggle_list_flash();
    void toggle_pause();
    void update_monitor_indicator();
    void toggle_sound();
    void update_sound_button();
    void apply_settings();
    void update_countdown();
    void update_countdown_display();
    // Writes the four numeric settings into their inputs (after an import or
    // a reset has replaced them).
    void show_settings_in_inputs();
    // On the link labels (site labels, footer): one keyboard stop each, the
    // link taken on arrival so Enter opens it, and Tab and Shift+Tab leave.
    bool eventFilter(QObject *watched, QEvent *event) override;

    // --- fields, in the order they are first set
    bool flash_state = false;
    int alert_flash_count = 0;
    // The countdown starts from the built-in interval, before the stored
    // settings are read; it shows the stored one from the first tick on.
    qint64 countdown_seconds =
        korvane::store::interval_seconds(korvane::store::Settings{}.interval_minutes);

    // widgets (built by init_ui, owned by the window)
    QLineEdit *site_input = nullptr;
    QPushButton *add_button = nullptr;
    QListWidget *website_list = nullptr;
    QLabel *status_display = nullptr;
    QPushButton *pause_button = nullptr;
    QLabel *monitor_indicator = nullptr;
    QLabel *countdown_label = nullptr;
    QLabel *status_label = nullptr;
    QPushButton *sound_button = nullptr;
    QPushButton *check_now_button = nullptr;
    QLineEdit *beep_duration_input = nullptr;
    QLineEdit *beep_frequency_input = nullptr;
    QLineEdit *interval_input = nullptr;
    QLineEdit *timeout_input = nullptr;

    KorvaneThread *monitor_thread = nullptr;
    QTimer *list_flash_timer = nullptr;
    QTimer *alert_flash_timer = nullptr;
    QTimer *countdown_timer = nullptr;
    QPointer<ManualCheckThread> manual_check_thread;

    // --- restart and close without blocking the window
    // A restart asked for while the old worker is still ending; the new worker
    // starts from the old one's finished signal, with the state of that moment.
    bool restart_pending = false;
    // Once set, no worker is started any more.
    bool closing = false;

    // --- state of the rows and the alerts
    korvane::ToneGenerator *tone = nullptr;
    // Set once the first show has fitted the window to its screen.
    bool fitted_to_screen = false;
    // The site list's rows: one record each, with the widgets of the rows
    // in and near the view (built by init_ui, owned by the list).
    korvane::SiteRows *site_rows = nullptr;
    korvane::DesktopNotifier *desktop_notifier = nullptr;
    korvane::WindowUrgency *window_urgency = nullptr;
    // Null where the desktop has no tray.
    korvane::TrayIcon *tray_icon = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void on_monitor_finished(KorvaneThread *worker);
    void finish_close_if_idle();
    // The status line's part of the store's reports.
    void on_save_failed();
    void on_save_caught_up();
    void on_lock_taken();

    korvane::MonitorSession *session_ = nullptr;
};
