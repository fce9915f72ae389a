#pragma once

#include "session/monitor_session.h"
#include "storage/store.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>

class QCloseEvent;
class QShowEvent;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTimer;

namespace korvane {
class SiteRows;
class StatusBanner;
} // namespace korvane

// The one window and its controller. It owns the monitor's session (the
// sites, the settings and the store, changed only through the session's
// commands; the session also runs the workers and the countdown) and the
// flashers' timers; everything here runs on the UI thread. Its member
// functions live in the files of gui/ named after them.
//
// Its widgets and their handlers are its own: tests find the widgets by their
// object names and drive them as the user does.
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

    // The store's lock could not be written at start (a full disk, a
    // read-only folder): `take_lock` tries again, true once it holds it
    // (store_warnings.cpp).
    void run_without_lock(std::function<bool()> take_lock);

    // On the link labels (site labels, footer): one keyboard stop each, the
    // link taken on arrival so Enter opens it, and Tab and Shift+Tab leave.
    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // --- store_warnings.cpp: what the window says about the store
    // After a result: the warnings stay while the store lags behind or its
    // lock is missing.
    void keep_save_warning();
    // Asked when the window is to close: true when it may.
    bool may_close_with_unsaved_changes();
    // After an import or a reset: the list and the inputs follow the replaced
    // state.
    void show_replaced_store();
    // Shows the session's countdown (controls.cpp).
    void update_countdown_display();

    // --- manual_check.cpp: what the session tells of a manual check
    void show_check_started();
    void show_check_finished();
    // controls.cpp
    void show_countdown(qint64 seconds);

    // --- menu commands (commands.cpp, reset_folder.cpp)
    void export_database();
    void import_database();
    void reset_database();
    // How an import or a reset, which run beside the window, ended.
    void show_import_ended(const QString &failure);
    void show_reset_ended(const QString &failure);
    void open_database_folder();

    // --- the layout, the list and the controls
    void init_ui();
    void create_menu_bar();
    // The window's keys beside the menus' (shortcuts.cpp).
    void add_shortcuts();
    void show_about();
    void update_website_list();
    void add_website();
    void remove_website(int row);
    void toggle_website_enabled(const QString &site, int state);
    // A result as the session tells it (status_banner.cpp).
    void update_status();
    void toggle_pause();
    void update_monitor_indicator();
    void toggle_sound();
    void update_sound_button();
    void apply_settings();
    // Writes the four numeric settings into their inputs (after an import or
    // a reset has replaced them).
    void show_settings_in_inputs();
    // The status line's part of the store's reports.
    void on_save_failed();
    void on_save_caught_up();
    void on_lock_taken();

    // init_ui's sections, top to bottom (main_window_layout.cpp): each adds
    // its widgets to the column.
    struct Column;
    void add_title(Column &column);
    void add_entry_row(Column &column);
    void add_site_list(Column &column);
    void add_banner(Column &column);
    void add_control_row(Column &column);
    void add_sound_row(Column &column);
    void add_settings_row(Column &column);
    void add_footer(Column &column);

    korvane::MonitorSession *session_ = nullptr;
    // The banner with its flashers and the tone (built by init_ui).
    korvane::StatusBanner *status_banner_ = nullptr;
    // What the status line said before "Importing…" replaced it, for a
    // failed import to leave it as it was.
    QString status_before_import_;
    // Set once the first show has fitted the window to its screen.
    bool fitted_to_screen = false;

    // widgets (built by init_ui, owned by the window)
    QLineEdit *site_input = nullptr;
    QPushButton *add_button = nullptr;
    QListView *website_list = nullptr;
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
    // The site list's rows: one record each, with the widgets of the rows
    // in and near the view (built by init_ui, owned by the list).
    korvane::SiteRows *site_rows = nullptr;
};
