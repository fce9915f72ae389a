#pragma once

#include <QObject>
#include <QUrl>

// Helpers shared by the window tests: a seeded store, a window that has
// handled its first worker's result (so only the test feeds results after
// that), the widgets of a row, and a look into the store through the probe.

#include "config/build_config.h"
#include "gui/main_window.h"
#include "gui/site_rows.h"
#include "monitor/korvane_thread.h"
#include "monitor/manual_check_thread.h"
#include "storage/store.h"
#include "tests/support/deliver_result.h"
#include "tests/support/first_result.h"
#include "tests/support/monitor_workers.h"
#include "tests/support/store_probe.h"
#include "tests/support/store_seeder.h"
#include "tests/support/window_view.h"
#include "tests/support/window_widgets.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

// Records the URLs the window hands to the desktop, instead of a browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QStringList opened;
public slots:
    void open(const QUrl &url) { opened.append(url.toString()); }
};

namespace ui_test {

namespace store = korvane::store;

// A loopback URL on a port where nothing listens: a sweep of it ends at once.
inline QString refused(const char *path)
{
    return QStringLiteral("http://127.0.0.1:9/") + QLatin1String(path);
}

inline store::Settings quiet_settings()
{
    store::Settings settings;
    settings.sound_enabled = false;
    return settings;
}

inline void seed_store(const std::vector<store::Site> &sites,
                       const store::Settings &settings = quiet_settings())
{
    QDir(store::store_folder(korvane::build::store_home())).removeRecursively();
    korvane::testing::seed_home_store(sites, settings);
}

inline QString home_store_file()
{
    return store::store_file(korvane::build::store_home());
}

// A stored flag or sound switch: 0 or 1, stored as a whole number. Anything
// else fails the running test, instead of being read the lenient way the
// program reads it.
inline bool stored_bit(const QVariant &value, const QString &what)
{
    if (value.userType() != QMetaType::LongLong ||
        (value.toLongLong() != 0 && value.toLongLong() != 1))
        QTest::qFail(
            qPrintable(QStringLiteral("%1 is stored as %2 (%3), not 0 or 1")
                           .arg(what, value.toString(), QString::fromLatin1(value.typeName()))),
            __FILE__, __LINE__);
    return value.toLongLong() == 1;
}

inline QStringList stored_urls()
{
    korvane::testing::Probe probe(home_store_file());
    const QStringList urls = probe.urls();
    korvane::testing::read_or_fail(probe);
    return urls;
}

inline QHash<QString, bool> stored_flags()
{
    korvane::testing::Probe probe(home_store_file());
    QHash<QString, bool> flags;
    for (const korvane::testing::StoredSite &site : probe.websites()) {
        const QString url = site.url.toString();
        flags.insert(url, stored_bit(site.enabled, QStringLiteral("the flag of ") + url));
    }
    korvane::testing::read_or_fail(probe);
    return flags;
}

// Row 1 of the settings; a missing row, or one that is not five whole
// numbers, fails the running test.
inline store::Settings stored_settings()
{
    korvane::testing::Probe probe(home_store_file());
    const QVariantList row = probe.settings();
    if (!korvane::testing::read_or_fail(probe))
        return {};
    bool whole = row.size() == 5;
    for (const QVariant &value : row)
        whole = whole && value.userType() == QMetaType::LongLong;
    if (!whole) {
        QTest::qFail(qPrintable(QStringLiteral("the stored settings are not five whole numbers: ") +
                                korvane::testing::row_text(row)),
                     __FILE__, __LINE__);
        return {};
    }
    store::Settings settings;
    settings.beep_duration = row[0].toLongLong();
    settings.beep_frequency = row[1].toLongLong();
    settings.interval_minutes = row[2].toLongLong();
    settings.sound_enabled = stored_bit(row[3], QStringLiteral("the sound switch"));
    settings.timeout_seconds = row[4].toLongLong();
    return settings;
}

using korvane::testing::click;
using korvane::testing::item_text;
using korvane::testing::list_rows;
using korvane::testing::rows_of;
using korvane::testing::trigger;
using korvane::testing::wait_first_result;
using korvane::testing::widget;

// The window on the store as seeded, with its first result handled and the
// two repeating timers held, so that the test drives the ticks itself.
inline std::unique_ptr<KorvaneGUI> open_quiet_window()
{
    auto gui = std::make_unique<KorvaneGUI>();
    if (!wait_first_result(*gui))
        return nullptr;
    korvane::testing::view::banner(*gui).list_flasher().stop();
    gui->session().countdown_timer()->stop();
    return gui;
}

// The same window shown and active, for a test that drives it from the
// keyboard; monitoring paused if asked, so that no later result rebuilds the
// rows while the test is at work.
inline std::unique_ptr<KorvaneGUI> open_active_window(bool paused)
{
    auto gui = open_quiet_window();
    if (!gui)
        return nullptr;
    if (paused)
        click(*gui, "pause_button");
    gui->show();
    gui->activateWindow();
    if (!QTest::qWaitForWindowActive(gui.get()))
        return nullptr;
    return gui;
}

using korvane::testing::deliver_result;
using korvane::testing::worker_number;
using korvane::testing::worker_objects;

// True once worker `old` has ended and been disposed of, and a new worker
// runs in its place.
inline bool worker_replaced(KorvaneGUI &gui, int old)
{
    return QTest::qWaitFor(
        [&] {
            const std::optional<korvane::MonitorWorker> worker = gui.session().monitor_worker();
            return worker && worker->number > old && worker->running && worker_objects(gui) == 1;
        },
        5000);
}

// True when, after a moment for any restart to show, `old` is still the worker.
inline bool worker_kept(KorvaneGUI &gui, int old)
{
    QTest::qWait(50);
    const std::optional<korvane::MonitorWorker> worker = gui.session().monitor_worker();
    return old > 0 && worker && worker->number == old && !gui.session().restart_pending() &&
           worker->running;
}

// The countdown label shows `seconds` as the session tells them at a tick.
inline void show_countdown(KorvaneGUI &gui, qint64 seconds)
{
    emit gui.session().countdown_changed(seconds);
}

// The row's widget, made at once for a row far from the view, which has
// only its item until it comes near.
inline QWidget *row_widget(KorvaneGUI &gui, int row)
{
    return rows_of(gui).widget(row);
}

inline QLabel *site_label(KorvaneGUI &gui, int row)
{
    QWidget *widget = row_widget(gui, row);
    return widget ? widget->findChild<QLabel *>(QStringLiteral("site_label")) : nullptr;
}

inline QLabel *status_dot(KorvaneGUI &gui, int row)
{
    QWidget *widget = row_widget(gui, row);
    return widget ? widget->findChild<QLabel *>(QStringLiteral("status_indicator")) : nullptr;
}

inline QCheckBox *row_checkbox(KorvaneGUI &gui, int row)
{
    QWidget *widget = row_widget(gui, row);
    return widget ? widget->findChild<QCheckBox *>() : nullptr;
}

inline QPushButton *remove_button(KorvaneGUI &gui, int row)
{
    QWidget *widget = row_widget(gui, row);
    return widget ? widget->findChild<QPushButton *>() : nullptr;
}

} // namespace ui_test
