#pragma once

#include "storage/store.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QVector>

class QCheckBox;
class QCloseEvent;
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
class ToneGenerator;
} // namespace korvane

// The one window and its controller. It owns every piece of the program's
// state, the store connection, the workers and the timers; everything here
// runs on the UI thread. The member functions live in the folder of their
// subsystem (app/, monitor/, storage/, ui/).
//
// The state is public so that the tests can look at it and drive it the way
// the handlers do.
class KorvaneGUI : public QMainWindow {
    Q_OBJECT

public:
    // Opens the store, builds the window and starts monitoring. Throws
    // korvane::store::StoreError when the store cannot be opened or read.
    explicit KorvaneGUI(QWidget *parent = nullptr);
    ~KorvaneGUI() override;

    // --- app/: monitoring and shutdown
    void start_monitoring();
    void restart_monitoring();
    QStringList enabled_sites() const;

    // --- storage/: the store (store_gui.cpp)
    void init_db();
    QStringList load_websites();
    void load_settings();
    bool save_settings();
    bool save_websites();
    korvane::store::Settings current_settings() const;
    void set_settings(const korvane::store::Settings &settings);

    // --- storage/: menu commands (import_export.cpp, reset_folder.cpp)
    void export_database();
    void import_database();
    void reset_database();
    void open_database_folder();

    // --- monitor/: manual check (manual_check.cpp)
    void manual_check();
    void on_manual_check_complete(const QStringList &available, const QStringList &unavailable);

    // --- ui/
    void init_ui();
    void create_menu_bar();
    void show_about();
    void update_website_list();
    void add_website();
    void remove_website(QListWidgetItem *item);
    void toggle_website_enabled(const QString &site, int state);
    void update_status(const QStringList &available, const QStringList &unavailable);
    void play_alert_sound();
    // The desktop's attention for a result: the window's urgency on
    // failures, and the desktop notification.
    void ask_for_attention(const QStringList &unavailable);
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
    // Gives the rows in view the looks they are due (dot, flasher colour);
    // rows out of view get theirs when they scroll into view.
    void update_rows_in_view();
    // Deletes rows thrown away by a rebuild, a hundred a pass.
    void delete_retired_rows();
    // On the link labels (site labels, footer): one keyboard stop each, the
    // link taken on arrival so Enter opens it, and Tab and Shift+Tab leave.
    // On the list's viewport and on rows waiting to be deleted as well.
    bool eventFilter(QObject *watched, QEvent *event) override;

    // --- fields, in the order they are first set
    QStringList default_websites;
    qint64 beep_duration = 10;
    qint64 beep_frequency = 1000;
    qint64 interval_minutes = 15;
    qint64 timeout_seconds = 10;
    bool sound_enabled = true;
    QStringList unavailable_sites;
    QStringList available_sites;
    bool monitoring_paused = false;
    bool flash_state = false;
    int alert_flash_count = 0;
    qint64 countdown_seconds = 900;
    QString db_path;
    korvane::store::Database db;
    QStringList websites;
    QHash<QString, bool> website_enabled;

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

    // --- app/: restart and close without blocking the window
    // A restart asked for while the old worker is still ending; the new worker
    // starts from the old one's finished signal, with the state of that moment.
    bool restart_pending = false;
    // Once set, no worker is started any more.
    bool closing = false;

    // --- ui/: state of the rows and the alerts
    korvane::ToneGenerator *tone = nullptr;
    korvane::DesktopNotifier *desktop_notifier = nullptr;
    // The row labels in list order, kept so the flasher need not search;
    // guarded, so a row whose label has gone is skipped.
    QVector<QPointer<QLabel>> site_labels;
    QVector<QPointer<QLabel>> status_dots;
    QVector<QPointer<QCheckBox>> row_checkboxes;
    // Rows the list flasher alternates: enabled sites of the last result that
    // failed. Recomputed with every update of the rows.
    QVector<int> failing_rows;
    // The list the rows show. A result, or one site added or removed, keeps
    // the rows; any other change of the list builds them again.
    QStringList row_websites;
    // The look each row's dot and site label is due (the label's flasher
    // style sheet, empty for none). Setting a style sheet is dear, so rows
    // out of view are given theirs when they come into view.
    QVector<QString> row_dot_looks;
    QVector<QString> row_flash_looks;
    // Rows thrown away by a rebuild, hidden and waiting to be deleted a few
    // at a time: deleting a thousand at once stalls the window.
    QVector<QPointer<QWidget>> retired_rows;
    QTimer *row_deletion_timer = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void on_monitor_finished(KorvaneThread *worker);
    void finish_close_if_idle();
    // Runs one store write in a transaction: true when committed; on failure
    // the status line says so and the edit stays in memory (during the
    // start, the failure is passed on instead).
    template <typename Write> bool commit_or_report(Write &&write);
};
