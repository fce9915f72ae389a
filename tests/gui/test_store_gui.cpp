/*
 * Runs the monitor's main window against a real SQLite file in a temporary home and checks that
 * window and store agree. Qt Test calls init() before every case and data row. A case may then
 * prepare the file with seed(), build the window with start(), and act through MonitorSession or
 * by clicking widgets. Results are read from two sides: the view helpers tell what the window
 * shows, and a Probe reads the same file over a second connection. That second connection also
 * serves to lock the store or plant triggers, so that saves fail and the recovery can be checked.
 */
#include "config/build_config.h"
#include "gui/main_window.h"
#include "storage/store.h"
#include "tests/support/deliver_result.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/store_probe.h"
#include "tests/support/test_main.h"
#include "tests/support/window_view.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

using namespace korvane;
using korvane::testing::click;
using korvane::testing::deliver_result;
using korvane::testing::mode_of;
using korvane::testing::Probe;
using korvane::testing::settings_row;
using korvane::testing::widget;
namespace view = korvane::testing::view;

namespace {

// Both texts are compared whole with the status label, so new wording in the window has to be
// repeated here.
const QString failure_text = QStringLiteral("Could not save changes");
const QString lock_text = QStringLiteral("Could not lock the database");

// The listed URLs whose check box is ticked, in list order.
QStringList ticked_urls(KorvaneGUI &gui)
{
    QStringList ticked;
    for (const QString &url : view::urls(gui)) {
        if (view::ticked(gui, url))
            ticked.append(url);
    }
    return ticked;
}

// What the four settings inputs and the sound button show.
QStringList shown_settings(const KorvaneGUI &gui)
{
    // The sound state goes last, after the four inputs, to match the order that settings_texts()
    // below builds.
    return view::settings_texts(gui) << (view::sound_on(gui) ? "on" : "off");
}

// Builds the list shown_settings() should return for these values: duration, frequency, interval,
// timeout, then sound. The stored row has another order, with sound before timeout, so the two
// kinds of list can't be compared directly.
QStringList settings_texts(const store::Settings &settings)
{
    return {QString::number(settings.beep_duration), QString::number(settings.beep_frequency),
            QString::number(settings.interval_minutes), QString::number(settings.timeout_seconds),
            settings.sound_enabled ? "on" : "off"};
}

// Joins each stored row into one string, such as a URL followed by "|0" for a disabled site, so
// that one comparison covers URLs, flags and order. A NULL turns into empty text.
QStringList urls_and_flags(Probe &probe)
{
    QStringList list;
    for (const testing::StoredSite &site : probe.websites())
        list.append(site.url.toString() + '|' + site.enabled.toString());
    return list;
}

bool exec_on(sqlite3 *db, const QByteArray &sql)
{
    return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace

// Every case starts the window on a home of its own.
class StoreGuiTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    // Path of the store inside the current home; init() sets it anew for every case.
    QString file;
    const QStringList defaults = build::default_websites();

    // The constructor opens the store and throws store::StoreError if it can't be used, so the
    // cases with a bad store expect start() itself to throw.
    std::unique_ptr<KorvaneGUI> start() { return std::make_unique<KorvaneGUI>(); }

    // A store written by hand, as an earlier version could have left it.
    bool seed(const QString &sql)
    {
        // The Probe is local, so its connection is gone before the case starts the window on the
        // file.
        Probe probe(file);
        return probe.exec(QString::fromLatin1(testing::hand_made_schema) + sql);
    }

private slots:
    void init()
    {
        // Assigning a new directory destroys the one of the case before, which removes its files.
        // use_home() has to come before start(), or the window would not work on the file that the
        // probes read.
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid());
        korvane::testing::use_home(home->path());
        file = home->filePath(".korvane/monitor.db");
    }

    void first_start_on_an_empty_home()
    {
        // Later checks count on six defaults: literal sizes, fixed indexes and the text about
        // seven unavailable sites. A changed list fails here first.
        QCOMPARE(defaults.size(), 6);
        auto gui = start();
        if (korvane::testing::has_mode_bits)
            QCOMPARE(mode_of(home->filePath(".korvane")), 0700);
        QCOMPARE(view::urls(*gui), defaults);
        QCOMPARE(view::ticks_in_order(*gui), view::all_ticked(6));

        // The window's store is this file: it holds what the window wrote.
        QVERIFY(QFileInfo(file).isFile());
        // Opened while the window is still alive, so the rows must be committed already and not
        // wait for the window to close.
        Probe probe(file);
        QCOMPARE(probe.table_info("websites"), testing::websites_columns);
        QCOMPARE(probe.table_info("settings"), testing::settings_columns);
        QStringList stored;
        for (const QString &url : defaults)
            stored.append(url + "|1");
        QCOMPARE(urls_and_flags(probe), stored);
        QCOMPARE(probe.settings(), settings_row(10, 1000, 15, 1, 10));
        // Exactly one row has to exist, because settings() alone would not tell of a second one.
        QCOMPARE(probe.rows("SELECT id FROM settings").size(), 1);
    }

    void empty_list_is_refilled_at_the_next_start()
    {
        // The site is inserted and deleted again to leave an empty table with a used id. SQLite
        // would start an emptied table at id 1 again unless the schema makes it remember ids, and
        // the check on the first id below rests on that.
        QVERIFY(seed("INSERT INTO settings VALUES (1, 3, 440, 30, 0, 4);"
                     "INSERT INTO websites (url, enabled) VALUES ('http://127.0.0.1:9/gone', 0);"
                     "DELETE FROM websites;"));
        auto gui = start();
        QCOMPARE(view::urls(*gui), defaults);
        QCOMPARE(view::ticks_in_order(*gui), view::all_ticked(6));
        // The stored settings stand.
        QCOMPARE(shown_settings(*gui), (QStringList{"3", "440", "30", "4", "off"}));

        Probe probe(file);
        const auto stored = probe.websites();
        QCOMPARE(stored.size(), 6);
        QVERIFY(stored.first().id > 1); // ids go on from the removed site
        QCOMPARE(probe.urls(), defaults);
        QCOMPARE(probe.settings(), settings_row(3, 440, 30, 0, 4));
    }

    void missing_settings_row_is_written_from_the_fields()
    {
        // One disabled site keeps the list from being refilled, so the missing settings row is the
        // only thing the start has to write.
        QVERIFY(seed("INSERT INTO websites (url, enabled) VALUES ('http://127.0.0.1:9/only', 0)"));
        auto gui = start();
        QCOMPARE(view::urls(*gui), QStringList{"http://127.0.0.1:9/only"});
        QCOMPARE(view::ticks_in_order(*gui), QList<bool>{false});
        QCOMPARE(shown_settings(*gui), settings_texts(store::Settings{}));
        Probe probe(file);
        QCOMPARE(probe.settings(), settings_row(10, 1000, 15, 1, 10));

        // Later it is the settings of the moment, not the built-in values.
        QVERIFY(gui->session().apply_settings({7, 880, 2, 3, false}));
        // The initialiser gives timeout before sound, and the row has them the other way round:
        // {7, 880, 2, 3, false} is stored as 7, 880, 2, 0, 3.
        QCOMPARE(probe.settings(), settings_row(7, 880, 2, 0, 3));
        QVERIFY(probe.exec("DELETE FROM settings"));
        // The window still holds them: the next change stores them again.
        click(*gui, "sound_button");
        // Sound was off after apply_settings(), so one click turns it on. The other four values
        // can only come from the window now, since the row they were stored in is deleted.
        QVERIFY(view::sound_on(*gui));
        QCOMPARE(probe.settings(), settings_row(7, 880, 2, 1, 3));
    }

    void values_of_the_wrong_kind_do_not_stop_the_start_data()
    {
        QTest::addColumn<QString>("sites");
        QTest::addColumn<QStringList>("expected");
        // Rows without a URL are left out of the list, whatever their flag, and a NULL flag reads
        // as disabled.
        QTest::newRow("NULL urls between sites")
            << "(NULL, 1), ('http://127.0.0.1:9/a', 0), (NULL, 0), ('http://127.0.0.1:9/b', NULL)"
            << QStringList{"http://127.0.0.1:9/a", "http://127.0.0.1:9/b"};
        // With no usable URL left, the list counts as empty and the defaults are filled in.
        QTest::newRow("only NULL urls") << "(NULL, 1), (NULL, 0)" << defaults;
    }

    void values_of_the_wrong_kind_do_not_stop_the_start()
    {
        QFETCH(QString, sites);
        QFETCH(QStringList, expected);
        // The values are text, a fraction, two NULLs and a blob, in column order. The first three
        // and the last fall back to the built-in values; the fourth is the sound flag, where NULL
        // has a meaning of its own.
        QVERIFY(seed("INSERT INTO settings VALUES (1, 'abc', 1.5, NULL, NULL, x'00');"
                     "INSERT INTO websites (url, enabled) VALUES " +
                     sites));
        auto gui = start();
        store::Settings builtin;
        builtin.sound_enabled = false; // NULL is off
        QCOMPARE(shown_settings(*gui), settings_texts(builtin));
        QCOMPARE(view::urls(*gui), expected);
        // Only the row with two real sites ends with both boxes unticked; the refilled defaults
        // are no part of this check.
        if (expected != defaults)
            QCOMPARE(view::ticks_in_order(*gui), (QList<bool>{false, false}));
        // Reading repairs nothing behind the user's back.
        QCOMPARE(Probe(file).settings().value(0), QVariant("abc"));
    }

    void save_keeps_the_list_order()
    {
        // The sites are added as c, a, b, so a store that sorted by URL or lost the order would
        // give a different list.
        auto gui = start();
        const QString a = "http://127.0.0.1:9/a", b = "http://127.0.0.1:9/b",
                      c = "http://127.0.0.1:9/c";
        MonitorSession &session = gui->session();
        // Removing index 0 until nothing is left works because an emptied list is refilled at a
        // start, not while the window runs.
        while (!session.sites().empty())
            QVERIFY(session.remove_site(0));
        for (const QString &url : {c, a, b})
            QVERIFY(session.add_site(url));
        // Index 1 is a, the second site added. Its flag has to change without moving the row.
        QVERIFY(session.set_enabled(1, false));
        Probe probe(file);
        QCOMPARE(urls_and_flags(probe), (QStringList{c + "|1", a + "|0", b + "|1"}));
    }

    void adding_again_gives_a_higher_id()
    {
        auto gui = start();
        const QString site = "http://127.0.0.1:9/again";
        // Opens a new Probe for every call and returns -1 if the site is not stored. The cast is
        // needed because both returns of the lambda must have the same type.
        auto id_of_site = [&] {
            for (const testing::StoredSite &stored : Probe(file).websites()) {
                if (stored.url.toString() == site)
                    return stored.id;
            }
            return qint64(-1);
        };
        MonitorSession &session = gui->session();
        // Into the middle of the list: the sites after it go and come back.
        const auto insert_at_2 = [&] {
            // add_site() appends, so a place in the middle is reached by removing everything from
            // index 2 on, adding the site, and adding the other four defaults again. Seven sites
            // result, with the new one third.
            const QStringList after = defaults.mid(2);
            while (session.sites().size() > 2)
                QVERIFY(session.remove_site(2));
            QVERIFY(session.add_site(site));
            for (const QString &url : after)
                QVERIFY(session.add_site(url));
        };
        insert_at_2();
        const qint64 first = id_of_site();
        QVERIFY(first > 0);

        // Leaves the six defaults in their old order, so insert_at_2() can run a second time from
        // the same state.
        QVERIFY(session.remove_site(session.index_of(site)));
        QCOMPARE(id_of_site(), qint64(-1));

        insert_at_2();
        // A removed id must not be given out again, even though the site returns to the same place
        // in the list.
        QVERIFY(id_of_site() > first);
        QStringList expected = defaults;
        expected.insert(2, site);
        QCOMPARE(Probe(file).urls(), expected);
    }

    void disabled_site_stays_disabled_after_a_restart()
    {
        auto gui = start();
        QVERIFY(gui->session().set_enabled(1, false));
        // The old window has to go first. A plain assignment would run start() before destroying
        // it, and two windows would have the same store open at once.
        gui.reset();

        gui = start();
        QCOMPARE(view::urls(*gui), defaults);
        QVERIFY(!view::ticked(*gui, defaults[1]));
        QStringList enabled = defaults;
        enabled.removeAt(1);
        QCOMPARE(ticked_urls(*gui), enabled);
    }

    void bad_store_file_stops_the_start_untouched_data()
    {
        QTest::addColumn<bool>("truncated");
        QTest::newRow("not a database") << false;
        QTest::newRow("truncated store") << true;
    }

    void bad_store_file_stops_the_start_untouched()
    {
        QFETCH(bool, truncated);
        // Plain text without an SQLite header, for the row where the file is no database at all.
        QByteArray bytes = "[websites]\nhttp://127.0.0.1:9/a\n";
        if (truncated) {
            QString sql;
            // Forty URLs of over 200 characters make the table outgrow a single page. Half of the
            // file then still begins with a proper header but lacks pages the header counts on,
            // which is a different failure from plain text.
            for (int i = 0; i < 40; ++i)
                sql += QStringLiteral(
                           "INSERT INTO websites (url) VALUES ('http://127.0.0.1:9/%1/%2');")
                           .arg(i)
                           .arg(QString(200, 'z'));
            QVERIFY(seed(sql));
            bytes = testing::file_bytes(file);
            bytes.truncate(bytes.size() / 2);
        }
        QVERIFY(testing::write_file(file, bytes));

        try {
            start();
            QFAIL("the window started on a bad store");
        } catch (const store::StoreError &error) {
            // The message has to name the file, with the separators of the platform, so that the
            // user can find it.
            QVERIFY2(QString(error.what()).contains(QDir::toNativeSeparators(file)), error.what());
        }
        // Compared byte by byte: a refused start must not repair, replace or recreate the file.
        QCOMPARE(testing::file_bytes(file), bytes);
    }

    void failed_save_keeps_the_edit_and_the_stored_rows_data()
    {
        // Tells which part is edited, the settings or the site list. The full store is tried with
        // sites only, as it takes a very long URL to run out of pages.
        QTest::addColumn<bool>("settings");
        QTest::addColumn<QString>("fault");
        QTest::newRow("settings, store locked") << true << "locked";
        QTest::newRow("settings, insert refused") << true << "refused";
        QTest::newRow("settings, read-only") << true << "read-only";
        QTest::newRow("sites, store locked") << false << "locked";
        QTest::newRow("sites, last insert refused") << false << "refused";
        QTest::newRow("sites, store full") << false << "full";
        QTest::newRow("sites, read-only") << false << "read-only";
    }

    void failed_save_keeps_the_edit_and_the_stored_rows()
    {
        QFETCH(bool, settings);
        QFETCH(QString, fault);
        auto gui = start();
        QVERIFY(widget<QLabel>(*gui, "status_label"));
        QVERIFY(sqlite3_busy_timeout(gui->session().connection(), 200) ==
                SQLITE_OK); // keeps the case short
        Probe probe(file);
        // Taken before the fault is set, as the state that has to survive the failed saves.
        const QStringList sites_before = probe.site_rows();
        const QVariantList settings_before = probe.settings();

        // The rows the edit should leave in the store once a save gets through.
        const QString added = "http://127.0.0.1:9/added";
        // Too long for the pages the full store has left.
        const QString bulky = QStringLiteral("http://127.0.0.1:9/bulky/") + QString(60000, 'q');
        QStringList edited_sites;
        // A settings edit leaves all flags at 1. A sites edit disables the first default, so its
        // entry ends in "|0", and the added sites follow at the end.
        for (const QString &url : defaults)
            edited_sites.append(url + '|' + (settings || url != defaults[0] ? '1' : '0'));
        if (!settings) {
            if (fault == "full")
                edited_sites.append(bulky + "|1");
            edited_sites.append(added + "|1");
        }

        const char *table = settings ? "settings" : "websites";
        if (fault == "locked") {
            // An exclusive transaction on the probe's connection keeps the window from writing
            // until the ROLLBACK below.
            QVERIFY(probe.exec("BEGIN EXCLUSIVE"));
        } else if (fault == "refused") {
            // For the sites, the refused one comes last: everything before it is done.
            const QString when = settings ? QString() : " WHEN NEW.url = '" + added + "'";
            // RAISE(ABORT) undoes just the failing statement and leaves the transaction open. Rows
            // written before it vanish only if the save rolls back as a whole, which the
            // comparison with sites_before checks.
            QVERIFY(probe.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON %1%2 "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                   .arg(table, when)));
        } else if (fault == "full") {
            // The limit is set to the present size, so the file can't grow by a single page and
            // the 60000 characters don't fit. Both this limit and query_only belong to a
            // connection, hence exec_on().
            const QByteArray pages = probe.rows("PRAGMA page_count")[0][0].toByteArray();
            QVERIFY(exec_on(gui->session().connection(), "PRAGMA max_page_count = " + pages));
        } else {
            QVERIFY(exec_on(gui->session().connection(), "PRAGMA query_only = 1"));
        }

        // The edit, through the session while the store refuses it; the
        // first command is refused, and each later one writes the whole state.
        widget<QLabel>(*gui, "status_label")->clear();
        MonitorSession &session = gui->session();
        if (settings) {
            QVERIFY(!session.apply_settings({77, 500, 3, 2, false}));
        } else {
            // add_site() returns true although the store refuses the write, so its result says
            // that the site joined the list. set_enabled() returns false when the change could not
            // be saved.
            if (fault == "full")
                QVERIFY(session.add_site(bulky));
            QVERIFY(session.add_site(added));
            QVERIFY(!session.set_enabled(0, false));
        }
        QVERIFY(session.store_behind());
        QCOMPARE(widget<QLabel>(*gui, "status_label")->text(), failure_text);

        // Each fault is lifted on the connection that set it. Nothing has been saved since, so the
        // store must still hold the old rows.
        if (fault == "locked")
            QVERIFY(probe.exec("ROLLBACK"));
        else if (fault == "refused")
            QVERIFY(probe.exec("DROP TRIGGER refuse"));
        else if (fault == "full")
            QVERIFY(exec_on(gui->session().connection(), "PRAGMA max_page_count = 1073741823"));
        else
            QVERIFY(exec_on(gui->session().connection(), "PRAGMA query_only = 0"));
        QCOMPARE(probe.site_rows(), sites_before);
        QCOMPARE(probe.settings(), settings_before);

        // The window kept the edit, and any later save writes the whole
        // state: the first that succeeds, of either part, stores all of it.
        QVERIFY(settings ? session.set_enabled(0, true)
                         : session.apply_settings(session.settings()));
        // The save that got through concerned the other part and changed no value itself:
        // set_enabled() after a settings edit, apply_settings() after a sites edit. What is new in
        // the store therefore comes from the edit that failed earlier.
        QCOMPARE(urls_and_flags(probe), edited_sites);
        QCOMPARE(probe.settings(),
                 settings ? settings_row(77, 500, 3, 0, 2) : settings_row(10, 1000, 15, 1, 10));
        QVERIFY(widget<QLabel>(*gui, "status_label")->text().isEmpty());
    }

    void warning_stays_while_the_store_lags_behind_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("store locked") << "locked";
        QTest::newRow("store file deleted") << "deleted";
        QTest::newRow("store file replaced") << "replaced";
    }
    void warning_stays_while_the_store_lags_behind()
    {
        QFETCH(QString, fault);
        auto gui = start();
        QVERIFY(sqlite3_busy_timeout(gui->session().connection(), 200) == SQLITE_OK);
        // Declared out here because the lock has to outlast the branch that takes it; it is
        // released near the end of the case.
        std::unique_ptr<Probe> lock;
        QByteArray replacement;
        if (fault == "locked") {
            lock = std::make_unique<Probe>(file);
            QVERIFY(lock->exec("BEGIN EXCLUSIVE"));
        } else if (fault == "deleted") {
#ifdef Q_OS_WIN
            QSKIP("Windows deletes and replaces no file that a program holds open");
#endif
            // On other systems an open file can be deleted, and writes to it would still succeed
            // without any file at the path. The window has to notice that its store is gone
            // instead of reporting such a save as done.
            QVERIFY(QFile::remove(file));
        } else {
#ifdef Q_OS_WIN
            QSKIP("Windows deletes and replaces no file that a program holds open");
#endif
            // Another store put in its place, as a restored backup would be.
            const QString other = home->filePath("other.db");
            // Makes a complete store of its own, released again before its bytes are read and it
            // is moved.
            store::Database db = store::open_store(other);
            db.reset();
            replacement = testing::file_bytes(other);
            // QFile::rename() refuses a target that exists, while the POSIX rename() replaces it.
            // The window's connection keeps the old file open, which no longer has a name.
            QVERIFY(::rename(QFile::encodeName(other).constData(),
                             QFile::encodeName(file).constData()) == 0);
        }

        const QString added = "http://127.0.0.1:9/added";
        // The edits go through the widgets here, because the case is about what the status label
        // shows after each click.
        widget<QLineEdit>(*gui, "site_input")->setText(added);
        click(*gui, "add_button");
        QCOMPARE(widget<QLabel>(*gui, "status_label")->text(), failure_text);
        click(*gui, "sound_button");
        QCOMPARE(widget<QLabel>(*gui, "status_label")->text(), failure_text);
        // Results do not wipe the warning while the edits are not stored.
        deliver_result(*gui, {defaults[0]}, {});
        QCOMPARE(widget<QLabel>(*gui, "status_label")->text(), failure_text);
        // The first list holds the sites found available, the second those found unavailable. Both
        // kinds of result have a text of their own, and neither may cover the warning.
        deliver_result(*gui, {}, {defaults[1]});
        QCOMPARE(widget<QLabel>(*gui, "status_label")->text(), failure_text);
        const QStringList with_added = QStringList(defaults) << added;
        QCOMPARE(view::urls(*gui), with_added);

        if (fault != "locked") {
            // Nothing went into a file that is no longer the store.
            if (fault == "deleted")
                QVERIFY(!QFileInfo::exists(file));
            else
                QCOMPARE(testing::file_bytes(file), replacement);
            return;
        }
        QVERIFY(lock->exec("ROLLBACK"));
        lock.reset();
        // The lock is free again, but a result saves nothing, so the store still lags behind and
        // the warning has to stay.
        deliver_result(*gui, {defaults[0]}, {});
        QCOMPARE(widget<QLabel>(*gui, "status_label")->text(), failure_text);
        // One more change, of the settings only, stores the sites as well.
        click(*gui, "sound_button");
        QVERIFY(widget<QLabel>(*gui, "status_label")->text().isEmpty());
        Probe probe(file);
        QCOMPARE(probe.urls(), with_added);
        QCOMPARE(view::urls(*gui), with_added);
        // Sound was clicked twice, off while the store was locked and on again now, so the row
        // ends with the values it began with.
        QCOMPARE(probe.settings(), settings_row(10, 1000, 15, 1, 10));
        // With the store up to date, a result may show its own text again.
        deliver_result(*gui, {defaults[0]}, {});
        QCOMPARE(widget<QLabel>(*gui, "status_label")->text(),
                 QStringLiteral("All sites available"));
    }

    void missing_lock_is_told_until_it_is_taken_data()
    {
        // What finds the lock free once it can be written again.
        QTest::addColumn<QString>("retry");
        QTest::newRow("a result") << "result";
        QTest::newRow("a save") << "save";
    }
    void missing_lock_is_told_until_it_is_taken()
    {
        QFETCH(QString, retry);
        auto gui = start();
        QVERIFY(sqlite3_busy_timeout(gui->session().connection(), 200) == SQLITE_OK);
        bool lock_free = false;
        // The window asks this function whether it can have the lock now. The flag is captured by
        // reference, so changing it below changes the next answer.
        gui->run_without_lock([&lock_free] { return lock_free; });
        QCOMPARE(widget<QLabel>(*gui, "status_label")->text(), lock_text);
        deliver_result(*gui, {defaults[0]}, {});
        QCOMPARE(widget<QLabel>(*gui, "status_label")->text(), lock_text);
        // Another text may pass; the next result brings the warning back.
        click(*gui, "pause_button");
        QCOMPARE(widget<QLabel>(*gui, "status_label")->text(), QStringLiteral("Monitoring paused"));
        deliver_result(*gui, {}, {defaults[1]});
        QCOMPARE(widget<QLabel>(*gui, "status_label")->text(), lock_text);
        // Resumes monitoring, so the steps below don't run in the paused state.
        click(*gui, "pause_button");

        // Changes that are not kept are told first; once they are, the lock's
        // warning is back.
        auto holder = std::make_unique<Probe>(file);
        QVERIFY(holder->exec("BEGIN EXCLUSIVE"));
        click(*gui, "sound_button");
        QCOMPARE(widget<QLabel>(*gui, "status_label")->text(), failure_text);
        deliver_result(*gui, {defaults[0]}, {});
        QCOMPARE(widget<QLabel>(*gui, "status_label")->text(), failure_text);
        QVERIFY(holder->exec("ROLLBACK"));
        holder.reset();
        click(*gui, "sound_button");
        QCOMPARE(widget<QLabel>(*gui, "status_label")->text(), lock_text);

        // From here the next question gets the lock. A result then shows its own text in place of
        // the warning, while a save has no text to show and leaves the label empty.
        lock_free = true;
        if (retry == "result") {
            deliver_result(*gui, {defaults[0]}, {});
            QCOMPARE(widget<QLabel>(*gui, "status_label")->text(),
                     QStringLiteral("All sites available"));
        } else {
            click(*gui, "sound_button");
            QVERIFY(widget<QLabel>(*gui, "status_label")->text().isEmpty());
        }
        // Held from now on: asked no more, and told no more.
        lock_free = false;
        // If the window still asked, it would now be told no and bring the warning back; the plain
        // result text shows that it doesn't.
        deliver_result(*gui, {}, {defaults[1]});
        QCOMPARE(widget<QLabel>(*gui, "status_label")->text(),
                 QStringLiteral("1 site(s) unavailable"));
        // A save that succeeds clears a warning, but must leave the text of a result alone.
        click(*gui, "sound_button");
        QCOMPARE(widget<QLabel>(*gui, "status_label")->text(),
                 QStringLiteral("1 site(s) unavailable"));
    }

    void closing_with_unsaved_changes_data()
    {
        QTest::addColumn<bool>("store_back");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        // No box is expected here, so the answer is a mere filler. In the third row the same value
        // stands for a box closed without a choice, which has to count as staying.
        QTest::newRow("store takes the changes again")
            << true << int(QMessageBox::NoButton) << true;
        QTest::newRow("still refused, stay") << false << int(QMessageBox::No) << false;
        QTest::newRow("still refused, box closed") << false << int(QMessageBox::NoButton) << false;
        QTest::newRow("still refused, quit anyway") << false << int(QMessageBox::Yes) << true;
    }
    void closing_with_unsaved_changes()
    {
        QFETCH(bool, store_back);
        QFETCH(int, answer);
        QFETCH(bool, closes);
        auto gui = start();
        QVERIFY(sqlite3_busy_timeout(gui->session().connection(), 200) == SQLITE_OK);
        auto lock = std::make_unique<Probe>(file);
        QVERIFY(lock->exec("BEGIN EXCLUSIVE"));
        // The lock makes this fail, so the window reaches close() with settings that the store
        // does not have.
        QVERIFY(!gui->session().apply_settings({5, 600, 9, 3, true}));
        if (store_back) {
            // Freed before close(), which has to try the save once more and ask the user only if
            // that fails too.
            QVERIFY(lock->exec("ROLLBACK"));
            lock.reset();
        }

        QStringList box_texts;
        {
            // The answer must be set before close(), since the box is opened and answered during
            // that call. The texts are copied out because the driver ends with this block.
            korvane::testing::DialogDriver dialogs;
            dialogs.answer = QMessageBox::StandardButton(answer);
            gui->show();
            gui->close();
            for (const auto &box : dialogs.boxes)
                box_texts.append(box.text);
        }

        QCOMPARE(box_texts.size(), store_back ? 0 : 1);
        if (!store_back)
            QVERIFY2(box_texts[0].contains("database is locked"), qPrintable(box_texts[0]));
        if (closes) {
            // Polled, because the window may be hidden only some time after close() returns.
            QTRY_VERIFY(!gui->isVisible());
        } else {
            // The window stays, and goes on monitoring: a site added now is
            // checked by a new worker and its result shown.
            QTest::qWait(100);
            QVERIFY(gui->isVisible());
            const QString added = "http://127.0.0.1:9/after-staying";
            widget<QLineEdit>(*gui, "site_input")->setText(added);
            click(*gui, "add_button");
            // Six defaults and the added site make seven.
            QTRY_COMPARE(widget<QLabel>(*gui, "status_display")->text(),
                         QStringLiteral("7 SITE(S) UNAVAILABLE"));
            QVERIFY(gui->isVisible());
        }
        // The exclusive lock has to go before the new Probe can read. Without a successful save
        // the row still holds the defaults, even when the user chose to quit.
        lock.reset();
        QCOMPARE(Probe(file).settings(),
                 store_back ? settings_row(5, 600, 9, 1, 3) : settings_row(10, 1000, 15, 1, 10));
    }

    void save_failure_while_starting_stops_the_start_data()
    {
        QTest::addColumn<QString>("sql");
        // There is no settings row, so the start has to write one, and the trigger refuses it.
        QTest::newRow("settings row refused")
            << "INSERT INTO websites (url) VALUES ('http://127.0.0.1:9/a');"
               "CREATE TRIGGER refuse BEFORE INSERT ON settings "
               "BEGIN SELECT RAISE(ABORT, 'refused'); END";
        // The settings exist but the list is empty, so the start refills it. The trigger refuses
        // the fourth default, at index 3, when three are already inserted.
        QTest::newRow("refill refused") << "INSERT INTO settings VALUES (1, 10, 1000, 15, 1, 10);"
                                           "CREATE TRIGGER refuse BEFORE INSERT ON websites "
                                           "WHEN NEW.url = '" +
                                               build::default_websites().value(3) +
                                               "' BEGIN SELECT RAISE(ABORT, 'refused'); END";
    }

    void save_failure_while_starting_stops_the_start()
    {
        QFETCH(QString, sql);
        QVERIFY(seed(sql));
        Probe probe(file);
        // Both are read before the start, to compare with what the failed start leaves behind.
        const QStringList sites_before = probe.site_rows();
        const QVariantList settings_before = probe.settings();
        try {
            start();
            QFAIL("the window started although the store refused a change");
        } catch (const store::StoreError &error) {
            QVERIFY2(QString(error.what()).contains(QDir::toNativeSeparators(file)), error.what());
        }
        // Not even the defaults before the refused one were kept.
        QCOMPARE(probe.site_rows(), sites_before);
        QCOMPARE(probe.settings(), settings_before);
    }
};

// A class with Q_OBJECT in a .cpp file needs its moc file included here, below the class, because
// the code in it refers to the full definition.
KORVANE_TEST_MAIN(StoreGuiTest)
#include "test_store_gui.moc"
