// The monitor's state on its own, without any widget: what each command
// changes, tells and stores, refused saves and their catching up, import,
// export, reset and the start, the last result and the pause; the workers
// it runs against the loopback test server, their restarts, the manual
// check, the close and the countdown.
#include "monitor/korvane_thread.h"
#include "monitor/manual_check_thread.h"
#include "session/monitor_session.h"
#include "tests/support/import_file.h"
#include "tests/support/store_probe.h"
#include "tests/support/store_seeder.h"
#include "tests/support/test_http_server.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <memory>

using korvane::MonitorSession;
using korvane::MonitorWorker;
using korvane::testing::Probe;
using korvane::testing::settings_row;
using korvane::testing::TestHttpServer;
namespace store = korvane::store;

namespace {

// Loopback addresses, so no case leaves the machine. Several cases depend on them refusing at
// once: a sweep over all three then ends immediately with three unavailable sites.
const QStringList defaults{QStringLiteral("http://127.0.0.1:9/one"),
                           QStringLiteral("http://127.0.0.1:9/two"),
                           QStringLiteral("http://127.0.0.1:9/three")};

// "url|flag" of every stored site, in list order.
QStringList stored_sites(Probe &probe)
{
    // Read through the probe's own connection, so it shows what has reached the file and not what
    // the session holds in memory. Ordering by id makes a comparison check the list's order as
    // well.
    return probe.text_rows(QStringLiteral("SELECT url, enabled FROM websites ORDER BY id"));
}

// The same of the session's own list.
QStringList held_sites(const MonitorSession &session)
{
    QStringList list;
    // Gives the same "url|1" or "url|0" form as stored_sites(), so one expected list can be
    // compared with both the memory and the file.
    for (const store::Site &site : session.sites())
        list.append(site.url + (site.enabled ? "|1" : "|0"));
    return list;
}

// The URLs of "url|flag" entries whose flag is set.
QStringList enabled_of(const QStringList &sites)
{
    QStringList urls;
    for (const QString &site : sites) {
        if (site.endsWith("|1"))
            urls.append(site.left(site.size() - 2));
    }
    return urls;
}

// Builds an expected list from bare URLs, with all of them enabled unless another flag is passed.
QStringList with_flags(const QStringList &urls, const QString &flag = QStringLiteral("1"))
{
    QStringList list;
    for (const QString &url : urls)
        list.append(url + '|' + flag);
    return list;
}

// Settings with this interval and request timeout, the tone off.
store::Settings timing(qint64 interval_minutes, qint64 timeout_seconds)
{
    // Fields not set here keep their built-in values. An interval of 0 makes a worker sweep again
    // almost at once, which the pause case uses.
    store::Settings settings;
    settings.interval_minutes = interval_minutes;
    settings.timeout_seconds = timeout_seconds;
    settings.sound_enabled = false;
    return settings;
}

// Zero stands for no worker. The first worker is number 1 and each replacement counts one up, so
// cases recognise a restart by its number.
int worker_number(const MonitorSession &session)
{
    const std::optional<MonitorWorker> worker = session.monitor_worker();
    return worker ? worker->number : 0;
}

// Lets the session run until its import or reset has ended: false when it
// has not within a while.
bool replace_ended(const MonitorSession &session)
{
    // Waiting this way keeps the event loop running, which the session needs in order to hear that
    // its worker has ended. A plain sleep here would wait in vain.
    return QTest::qWaitFor([&] { return !session.replacing(); }, 30000);
}

// Counts the thread objects the session still owns, which can differ from the current worker: a
// replaced one exists until it has been deleted. Cases poll this to see that old workers are
// really gone.
int worker_objects(const MonitorSession &session)
{
    return session.findChildren<KorvaneThread *>().size();
}

} // namespace

// Each case gets a fresh directory and store path from init(), then builds a session with start()
// or monitoring(). The first leaves the workers idle and suits the cases about state and storage;
// the second sweeps at once. A Probe on the same file then shows what was really stored.
class TestMonitorSession : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    // The store's path inside the current directory, used by the session and by the probes that
    // look over its shoulder.
    QString file;

    // Only constructs the session, which already opens the store and throws when it cannot be
    // used. No worker runs until the session's own start() is called.
    std::unique_ptr<MonitorSession> start()
    {
        return std::make_unique<MonitorSession>(file, defaults);
    }

    // A session on these sites and settings, its workers started.
    std::unique_ptr<MonitorSession> monitoring(const QStringList &urls,
                                               const store::Settings &settings)
    {
        std::vector<store::Site> sites;
        for (const QString &url : urls)
            sites.push_back({url, true});
        // Seeded before the session exists, so that it loads these sites and settings and not the
        // defaults.
        korvane::testing::seed_store_file(file, sites, settings);
        auto session = start();
        session->start();
        return session;
    }

private slots:
    void init()
    {
        // Replacing the pointer removes the previous case's directory. By then that case's session
        // and probes, being local to it, have closed their connections.
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid());
        file = store::store_file(home->path());
    }

    void start_takes_the_store_data()
    {
        QTest::addColumn<bool>("seeded");
        QTest::addColumn<QStringList>("sites");
        QTest::addColumn<QVariantList>("settings");
        // Nothing is seeded for this row, so the constructor alone has to fill the store; the
        // defaults are then expected in the file and not just in memory.
        QTest::newRow("empty store: the defaults and the built-in settings")
            << false << with_flags(defaults) << settings_row(store::Settings{});
        // "b" stands before "a" so that a list sorted by URL would fail. The expected row has the
        // sound flag fourth and the struct's fourth value last, so {3, 440, 30, 4, false} is
        // written as (3, 440, 30, 0, 4).
        QTest::newRow("stored list and settings")
            << true << QStringList{"http://127.0.0.1:9/b|0", "http://127.0.0.1:9/a|1"}
            << settings_row(3, 440, 30, 0, 4);
    }
    void start_takes_the_store()
    {
        QFETCH(bool, seeded);
        QFETCH(QStringList, sites);
        QFETCH(QVariantList, settings);
        if (seeded)
            korvane::testing::seed_store_file(
                file, {{"http://127.0.0.1:9/b", false}, {"http://127.0.0.1:9/a", true}},
                store::Settings{3, 440, 30, 4, false});

        auto session = start();
        QCOMPARE(held_sites(*session), sites);
        QCOMPARE(settings_row(session->settings()), settings);
        QCOMPARE(session->store_path(), file);
        QVERIFY(session->store_open());
        QVERIFY(!session->store_behind());
        Probe probe(file);
        QCOMPARE(stored_sites(probe), sites);
        QCOMPARE(probe.settings(), settings);
    }

    void start_on_a_store_it_cannot_use_throws_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("not a database") << "garbage";
        QTest::newRow("the missing settings refused") << "refused";
    }
    void start_on_a_store_it_cannot_use_throws()
    {
        QFETCH(QString, fault);
        if (fault == "garbage") {
            // Plain text in the place of the database file.
            QVERIFY(korvane::testing::write_file(file, "[websites]\nhttp://127.0.0.1:9/a\n"));
        } else {
            // Sites but no settings are seeded, so the session has to insert the missing settings
            // itself. The trigger refuses that insert, which makes the start fail on a store that
            // opens well.
            korvane::testing::seed_store_file(file, {{"http://127.0.0.1:9/a", true}}, std::nullopt);
            Probe probe(file);
            QVERIFY(probe.exec("CREATE TRIGGER refuse BEFORE INSERT ON settings "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        }
        const QByteArray before = korvane::testing::file_bytes(file);
        QVERIFY_EXCEPTION_THROWN(start(), store::StoreError);
        // A file that is not a store must be left byte for byte as it was, not replaced by a fresh
        // one.
        if (fault == "garbage")
            QCOMPARE(korvane::testing::file_bytes(file), before);
    }

    void commands_tell_and_store_data()
    {
        QTest::addColumn<QString>("command");
        // For remove and disable the index is both the argument passed and the number the signal
        // must carry. For add it is only the latter: the new site lands behind the three defaults,
        // at 3.
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("done");
        // Empty for a refused command. No spy has that name, so all three must then stay silent.
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QStringList>("sites");
        const QString added = "http://127.0.0.1:9/added";
        QTest::newRow("add") << "add " + added << 3 << true << "added"
                             << (with_flags(defaults) << added + "|1");
        QTest::newRow("add one listed")
            << "add " + defaults[1] << -1 << false << "" << with_flags(defaults);
        // The trailing space matters: it lets the command match "add " below, and what follows it
        // is the empty URL to be refused.
        QTest::newRow("add nothing")
            << QStringLiteral("add ") << -1 << false << "" << with_flags(defaults);
        QTest::newRow("remove the middle one")
            << "remove" << 1 << true << "removed"
            << QStringList{defaults[0] + "|1", defaults[2] + "|1"};
        // The three defaults have the indexes 0 to 2, so 3 is the first one outside the list, as
        // -1 is on the other side.
        QTest::newRow("remove past the end")
            << "remove" << 3 << false << "" << with_flags(defaults);
        QTest::newRow("disable the last one")
            << "disable" << 2 << true << "changed"
            << QStringList{defaults[0] + "|1", defaults[1] + "|1", defaults[2] + "|0"};
        QTest::newRow("disable before the start")
            << "disable" << -1 << false << "" << with_flags(defaults);
    }
    void commands_tell_and_store()
    {
        QFETCH(QString, command);
        QFETCH(int, index);
        QFETCH(bool, done);
        QFETCH(QString, signal);
        QFETCH(QStringList, sites);
        auto session = start();
        QSignalSpy added(session.get(), &MonitorSession::site_added);
        QSignalSpy removed(session.get(), &MonitorSession::site_removed);
        QSignalSpy changed(session.get(), &MonitorSession::site_changed);
        QSignalSpy failed(session.get(), &MonitorSession::save_failed);

        bool result = false;
        if (command.startsWith("add "))
            result = session->add_site(command.mid(4));
        else if (command == "remove")
            result = session->remove_site(index);
        else
            result = session->set_enabled(index, false);

        QCOMPARE(result, done);
        const QList<QPair<QString, QSignalSpy *>> spies{
            {"added", &added}, {"removed", &removed}, {"changed", &changed}};
        // Looks at all three signals, so a command that sends the right one and another one
        // besides fails too.
        for (const auto &[name, spy] : spies) {
            QCOMPARE(spy->count(), name == signal ? 1 : 0);
            if (name == signal)
                QCOMPARE(spy->at(0).at(0).toInt(), index);
        }
        QCOMPARE(failed.count(), 0);
        QCOMPARE(held_sites(*session), sites);
        Probe probe(file);
        // Read without returning to the event loop, so the command must have written the store
        // before it returned.
        QCOMPARE(stored_sites(probe), sites);
        QCOMPARE(session->enabled_urls(), enabled_of(sites));
    }

    void settings_commands_tell_and_store()
    {
        auto session = start();
        QSignalSpy changed(session.get(), &MonitorSession::settings_changed);
        Probe probe(file);

        // The probe stays open through the whole case and reads the file anew after each command.
        QVERIFY(session->apply_settings({7, 880, 2, 3, true}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(probe.settings(), settings_row(7, 880, 2, 1, 3));

        QVERIFY(session->set_sound_enabled(false));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(settings_row(session->settings()), settings_row(7, 880, 2, 0, 3));
        QCOMPARE(probe.settings(), settings_row(7, 880, 2, 0, 3));

        // Kept but not stored, not even by a save of the sites, until the next
        // save of the settings stores them with its own change.
        session->keep_unsaved_settings({9, 100, 4, 5, false});
        // The change is told like any other, yet the file must still hold the earlier row.
        QCOMPARE(changed.count(), 3);
        QCOMPARE(probe.settings(), settings_row(7, 880, 2, 0, 3));
        QVERIFY(session->set_enabled(0, false));
        QCOMPARE(probe.settings(), settings_row(7, 880, 2, 0, 3));
        // The sound command writes the whole settings row: the kept values reach the file together
        // with the flag it has just turned on.
        QVERIFY(session->set_sound_enabled(true));
        QCOMPARE(probe.settings(), settings_row(9, 100, 4, 1, 5));
    }

    void refused_save_is_kept_and_caught_up_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("store locked") << "locked";
        QTest::newRow("store read-only") << "read-only";
        QTest::newRow("store file replaced") << "replaced";
    }
    void refused_save_is_kept_and_caught_up()
    {
        QFETCH(QString, fault);
#ifdef Q_OS_WIN
        if (fault == "replaced")
            QSKIP("Windows replaces no file that a program holds open");
#endif
        auto session = start();
        // Shortens the wait for a locked database to 200 ms, so the refused saves fail quickly.
        QCOMPARE(sqlite3_busy_timeout(session->connection(), 200), SQLITE_OK);
        QSignalSpy failed(session.get(), &MonitorSession::save_failed);
        QSignalSpy caught_up(session.get(), &MonitorSession::save_caught_up);
        QSignalSpy added(session.get(), &MonitorSession::site_added);
        Probe probe(file);
        const QStringList sites_before = probe.site_rows();
        QByteArray replacement;
        if (fault == "locked") {
            // An exclusive transaction on the probe's connection keeps the session from writing
            // until the rollback further down.
            QVERIFY(probe.exec("BEGIN EXCLUSIVE"));
        } else if (fault == "read-only") {
            // This setting belongs to one connection, so the session's writes fail while the file
            // itself stays writable and the probe unaffected.
            QCOMPARE(sqlite3_exec(session->connection(), "PRAGMA query_only = 1", nullptr, nullptr,
                                  nullptr),
                     SQLITE_OK);
        } else {
            // Makes a valid store elsewhere and moves it to the session's path. The session still
            // holds the old, now removed file open, so a save that looked only at its open
            // connection would appear to work.
            const QString other = home->filePath("other.db");
            store::open_store(other).reset();
            replacement = korvane::testing::file_bytes(other);
            QVERIFY(QFile::remove(file));
            QVERIFY(QFile::rename(other, file));
        }

        // Both edits are kept and told, each refusal once.
        const QString url = "http://127.0.0.1:9/added";
        // The two results differ on purpose of the check: add_site() returns true because the list
        // did change, although the save was refused, while set_sound_enabled() returns false for
        // the same refusal.
        QVERIFY(session->add_site(url));
        QCOMPARE(added.count(), 1);
        QVERIFY(!session->set_sound_enabled(false));
        QCOMPARE(failed.count(), 2);
        QVERIFY(session->store_behind());
        QVERIFY(!session->save_failure().isEmpty());
        // The signal carries the reason, and the same text stays available from save_failure() for
        // as long as the store is behind.
        QCOMPARE(failed.at(1).at(0).toString(), session->save_failure());
        QCOMPARE(held_sites(*session), with_flags(defaults) << url + "|1");
        QVERIFY(!session->settings().sound_enabled);
        QCOMPARE(caught_up.count(), 0);

        if (fault == "replaced") {
            // Nothing reaches a file that is no longer the store, however
            // often it is tried.
            QVERIFY(!session->save_all());
            QCOMPARE(korvane::testing::file_bytes(file), replacement);
            QVERIFY(session->store_behind());
            return;
        }
        if (fault == "locked") {
            QVERIFY(probe.exec("ROLLBACK"));
        } else {
            QCOMPARE(sqlite3_exec(session->connection(), "PRAGMA query_only = 0", nullptr, nullptr,
                                  nullptr),
                     SQLITE_OK);
        }
        // The fault is gone but nothing has been retried yet, so the file must still hold the rows
        // from before it.
        QCOMPARE(probe.site_rows(), sites_before);

        // The next save, of the sites only, stores the settings as well.
        QVERIFY(session->set_enabled(0, false));
        QCOMPARE(caught_up.count(), 1);
        QVERIFY(!session->store_behind());
        QVERIFY(session->save_failure().isEmpty());
        // One save brings in everything missed: the site added during the fault, the flag changed
        // just now and, in the next check, the tone turned off in otherwise built-in settings.
        QCOMPARE(stored_sites(probe),
                 QStringList{defaults[0] + "|0"} << with_flags(defaults.mid(1)) << url + "|1");
        QCOMPARE(probe.settings(), settings_row(10, 1000, 15, 0, 10));
        // Caught up once: later saves tell nothing more.
        QVERIFY(session->save_all());
        QCOMPARE(caught_up.count(), 1);
    }

    void import_replaces_and_stores()
    {
        auto session = start();
        QSignalSpy replaced(session.get(), &MonitorSession::sites_replaced);
        const QString path = home->filePath("in.json");
        // The first site is disabled, so the import has to carry the flags over and leave that
        // site out of the enabled ones.
        const std::vector<store::Site> sites{{"http://127.0.0.1:9/x", false},
                                             {"http://127.0.0.1:9/y", true}};
        QVERIFY(
            korvane::testing::write_import_file(path, sites, store::Settings{5, 600, 9, 3, false}));

        QSignalSpy ended(session.get(), &MonitorSession::import_ended);
        // True means that the import was begun, not that it worked. The outcome comes later with
        // import_ended, whose text is empty on success.
        QVERIFY(session->import_file(path));
        QVERIFY(replace_ended(*session));
        QCOMPARE(replaced.count(), 1);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended[0][0].toString(), QString());
        const QStringList expected{"http://127.0.0.1:9/x|0", "http://127.0.0.1:9/y|1"};
        QCOMPARE(held_sites(*session), expected);
        QCOMPARE(session->enabled_urls(), QStringList{"http://127.0.0.1:9/y"});
        QCOMPARE(settings_row(session->settings()), settings_row(5, 600, 9, 0, 3));
        Probe probe(file);
        QCOMPARE(stored_sites(probe), expected);
        QCOMPARE(probe.settings(), settings_row(5, 600, 9, 0, 3));

        // An export of it imports as the same state.
        const QString out = home->filePath("out.json");
        session->export_file(out);
        // Changes the list after the export, so that importing the file again has something to
        // undo; otherwise an import that did nothing would pass.
        QVERIFY(session->add_site("http://127.0.0.1:9/z"));
        QVERIFY(session->import_file(out));
        QVERIFY(replace_ended(*session));
        QCOMPARE(replaced.count(), 2);
        QCOMPARE(held_sites(*session), expected);
        QCOMPARE(stored_sites(probe), expected);
    }

    void failed_import_changes_nothing_data()
    {
        QTest::addColumn<QByteArray>("contents");
        // Empty contents mean that no file is written at all.
        QTest::newRow("no such file") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("{\"websites\": [");
        // Well-formed JSON whose settings could be read, but with one URL listed twice. The whole
        // file must be refused, its settings included.
        QTest::newRow("a site twice")
            << QByteArray("{\"websites\": [{\"url\": \"http://127.0.0.1:9/x\", \"enabled\": true},"
                          " {\"url\": \"http://127.0.0.1:9/x\", \"enabled\": false}],"
                          " \"settings\": {\"beep_duration\": 1}}");
    }
    void failed_import_changes_nothing()
    {
        QFETCH(QByteArray, contents);
        auto session = start();
        // Moves the flags and settings away from the built-in ones, so that a failed import which
        // fell back to the defaults would be noticed.
        QVERIFY(session->set_enabled(1, false));
        QVERIFY(session->apply_settings({4, 500, 6, 7, false}));
        QSignalSpy replaced(session.get(), &MonitorSession::sites_replaced);
        Probe probe(file);
        const QStringList rows_before = probe.site_rows();
        const QVariantList settings_before = probe.settings();
        const QStringList held_before = held_sites(*session);
        const QString path = home->filePath("in.json");
        if (!contents.isEmpty())
            QVERIFY(korvane::testing::write_file(path, contents));

        QSignalSpy ended(session.get(), &MonitorSession::import_ended);
        // Still true, since the file's fault is found only after the import has begun. The failure
        // is then told by a text in import_ended.
        QVERIFY(session->import_file(path));
        QVERIFY(replace_ended(*session));
        QCOMPARE(ended.count(), 1);
        QVERIFY(!ended[0][0].toString().isEmpty());
        QCOMPARE(replaced.count(), 0);
        QCOMPARE(held_sites(*session), held_before);
        QCOMPARE(settings_row(session->settings()), settings_row(4, 500, 6, 0, 7));
        QCOMPARE(probe.site_rows(), rows_before);
        QCOMPARE(probe.settings(), settings_before);
    }

    // An import or a reset writes on a worker of its own, so the caller goes
    // on at once and hears of the replaced list later. Until it has ended,
    // the commands that change or read the store are refused and change
    // nothing: an edit made then would be lost under the new list.
    void replacing_runs_on_a_worker_and_commands_wait_data()
    {
        QTest::addColumn<bool>("importing");
        QTest::newRow("import") << true;
        QTest::newRow("reset") << false;
    }
    void replacing_runs_on_a_worker_and_commands_wait()
    {
        QFETCH(bool, importing);
        auto session = start();
        // Without an extra site a reset would give the list that was there already, and its effect
        // could not be seen.
        QVERIFY(session->add_site("http://127.0.0.1:9/extra"));
        QSignalSpy replaced(session.get(), &MonitorSession::sites_replaced);
        const QString path = home->filePath("in.json");
        QVERIFY(korvane::testing::write_import_file(
            path, korvane::testing::enabled_sites({"http://127.0.0.1:9/x"}),
            store::Settings{5, 600, 9, 3, false}));
        const QString other = home->filePath("other.json");
        // A second, different file for an import that is tried while the first one runs. Its site
        // must not turn up in the final list.
        QVERIFY(korvane::testing::write_import_file(
            other, korvane::testing::enabled_sites({"http://127.0.0.1:9/y"})));
        const QStringList before = held_sites(*session);
        const QStringList after =
            importing ? QStringList{"http://127.0.0.1:9/x|1"} : with_flags(defaults);

        if (importing)
            session->import_file(path);
        else
            session->reset();
        // The test has not gone back to the event loop since the call, so the old list must still
        // be in place, however fast the worker is.
        QCOMPARE(replaced.count(), 0);
        QCOMPARE(held_sites(*session), before);

        QVERIFY(!session->add_site("http://127.0.0.1:9/z"));
        QVERIFY(!session->remove_site(0));
        QVERIFY(!session->set_enabled(0, false));
        QVERIFY(!session->apply_settings({1, 2, 3, 4, false}));
        const QString out = home->filePath("out.json");
        // export_file() has no result to return, so it refuses by throwing. It must do so before
        // it creates the file.
        QVERIFY_EXCEPTION_THROWN(session->export_file(out), std::exception);
        QVERIFY(!QFile::exists(out));
        // Neither call may start or queue anything. The single replacement counted below, and a
        // list that matches the first request, show that both were dropped.
        session->import_file(other);
        session->reset();
        QCOMPARE(replaced.count(), 0);
        QCOMPARE(held_sites(*session), before);
        QCOMPARE(settings_row(session->settings()), settings_row(store::Settings{}));

        QTRY_COMPARE(replaced.count(), 1);
        QCOMPARE(held_sites(*session), after);
        Probe probe(file);
        QCOMPARE(stored_sites(probe), after);
        QCOMPARE(probe.settings(), settings_row(importing ? store::Settings{5, 600, 9, 3, false}
                                                          : store::Settings{}));
        // Once it has ended the commands go through again.
        QVERIFY(session->add_site("http://127.0.0.1:9/z"));
        QCOMPARE(stored_sites(probe), after + QStringList{"http://127.0.0.1:9/z|1"});
    }

    void export_over_the_store_is_refused()
    {
        auto session = start();
        const QByteArray before = korvane::testing::file_bytes(file);
        // The export target is the store's own path. Writing the JSON there would destroy the
        // database that the session has open, so the call must throw and leave the file as it was.
        QVERIFY_EXCEPTION_THROWN(session->export_file(file), std::exception);
        QCOMPARE(korvane::testing::file_bytes(file), before);
    }

    void reset_gives_the_defaults()
    {
        auto session = start();
        // Changes each part that a reset has to restore: a default is missing, a foreign site is
        // present, a flag is off and the settings differ.
        QVERIFY(session->remove_site(0));
        QVERIFY(session->add_site("http://127.0.0.1:9/extra"));
        QVERIFY(session->set_enabled(0, false));
        QVERIFY(session->apply_settings({1, 2, 3, 4, false}));
        QSignalSpy replaced(session.get(), &MonitorSession::sites_replaced);

        QSignalSpy ended(session.get(), &MonitorSession::reset_ended);
        QVERIFY(session->reset());
        QVERIFY(replace_ended(*session));
        QCOMPARE(replaced.count(), 1);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended[0][0].toString(), QString());
        QCOMPARE(held_sites(*session), with_flags(defaults));
        QCOMPARE(settings_row(session->settings()), settings_row(store::Settings{}));
        Probe probe(file);
        QCOMPARE(stored_sites(probe), with_flags(defaults));
        QCOMPARE(probe.settings(), settings_row(store::Settings{}));
    }

    // Each site's outcome is found at its place in the list, whether the
    // result is of this list in its order or of an older one; a site is
    // available when either list says so twice.
    void result_is_matched_to_the_list_data()
    {
        QTest::addColumn<QStringList>("available");
        QTest::addColumn<QStringList>("unavailable");
        // One letter per default site: "u" for available, "d" for unavailable and "-" for not
        // checked.
        QTest::addColumn<QString>("outcomes"); // one, two, three
        const QString gone = "http://127.0.0.1:9/gone";
        QTest::newRow("this list")
            << QStringList{defaults[0]} << QStringList{defaults[1], defaults[2]} << "u d d";
        // A result may name sites that have left the list: "gone" is ignored, and the second site,
        // which neither list names, stays unchecked.
        QTest::newRow("an older list")
            << QStringList{gone, defaults[2]} << QStringList{defaults[0]} << "d - u";
        QTest::newRow("another order")
            << QStringList{defaults[2], defaults[0]} << QStringList{} << "u - u";
        // The second site is in both lists and shows "u": available wins.
        QTest::newRow("in both lists")
            << QStringList{defaults[1]} << QStringList{defaults[1], defaults[0]} << "d u -";
        QTest::newRow("nothing") << QStringList{} << QStringList{} << "- - -";
    }
    void result_is_matched_to_the_list()
    {
        QFETCH(QStringList, available);
        QFETCH(QStringList, unavailable);
        QFETCH(QString, outcomes);
        const auto shown = [](const MonitorSession &session) {
            QStringList letters;
            for (int i = 0; i < int(session.sites().size()); ++i) {
                const korvane::Outcome outcome = session.outcome(i);
                letters.append(outcome == korvane::Outcome::available     ? "u"
                               : outcome == korvane::Outcome::unavailable ? "d"
                                                                          : "-");
            }
            return letters.join(' ');
        };
        auto session = start();
        // The third site is disabled to show that it keeps its outcome letter and yet does not
        // count as failing.
        QVERIFY(session->set_enabled(2, false));
        session->take_result({available, unavailable});
        QCOMPARE(shown(*session), outcomes);
        // One past the end of the list gives unchecked, not an error.
        QCOMPARE(session->outcome(3), korvane::Outcome::unchecked);
        // Failing: unavailable and enabled now, in list order.
        QStringList failing;
        // Stops before the third site because that one is disabled, so it must be missing from the
        // failing ones even in the row where it is "d".
        for (int i = 0; i < 2; ++i) {
            if (outcomes.split(' ')[i] == "d")
                failing.append(defaults[i]);
        }
        QCOMPARE(session->failing_sites(), failing);

        // The outcomes move with the list; a site added again shows what the
        // result found.
        QVERIFY(session->remove_site(0));
        // Cuts off the first letter and its space: "u d d" becomes "d d". The outcomes must follow
        // their sites and not stay at their old indexes.
        QCOMPARE(shown(*session), outcomes.mid(2));
        QVERIFY(session->add_site(defaults[0]));
        // The site comes back at the end of the list, so its letter moves there: "u d d" becomes
        // "d d u".
        QCOMPARE(shown(*session), outcomes.mid(2) + " " + outcomes.left(1));
    }

    void result_and_pause_are_held_and_told()
    {
        auto session = start();
        QSignalSpy results(session.get(), &MonitorSession::result_arrived);
        QSignalSpy pauses(session.get(), &MonitorSession::pause_changed);
        QVERIFY(session->last_result().available.isEmpty());
        QVERIFY(session->last_result().unavailable.isEmpty());

        // "gone" is not in the session's list, but the last result is kept as it was reported,
        // without being filtered.
        session->take_result({{defaults[0]}, {defaults[2], "http://127.0.0.1:9/gone"}});
        QCOMPARE(results.count(), 1);
        QCOMPARE(session->last_result().available, QStringList{defaults[0]});
        QCOMPARE(session->last_result().unavailable,
                 (QStringList{defaults[2], "http://127.0.0.1:9/gone"}));
        // The next one replaces it whole.
        session->take_result({{}, {defaults[1]}});
        QCOMPARE(results.count(), 2);
        QVERIFY(session->last_result().available.isEmpty());
        QCOMPARE(session->last_result().unavailable, QStringList{defaults[1]});

        // Told on a change only; nothing of it is stored.
        const QStringList rows_before = Probe(file).site_rows();
        QVERIFY(!session->paused());
        session->pause(true);
        session->pause(true);
        QVERIFY(session->paused());
        session->pause(false);
        // Three calls, two signals: the second pause(true) changes nothing and is not told.
        QCOMPARE(pauses.count(), 2);
        QCOMPARE(pauses.at(0).at(0).toBool(), true);
        QCOMPARE(pauses.at(1).at(0).toBool(), false);
        QCOMPARE(Probe(file).site_rows(), rows_before);
    }

    void a_worker_result_is_kept_and_told()
    {
        TestHttpServer server;
        const QString up = server.url("/200");
        const QString down = server.url("/404");
        auto session = start();
        QSignalSpy results(session.get(), &MonitorSession::result_arrived);
        // Built, not started: nothing sweeps, and a command starts nothing.
        QVERIFY(!session->monitor_worker());
        QVERIFY(session->add_site(up));
        QVERIFY(session->add_site(down));
        // A disabled default is in the list but must be missing from the worker's URLs below.
        QVERIFY(session->set_enabled(0, false));
        QVERIFY(!session->monitor_worker());
        QVERIFY(!session->countdown_timer()->isActive());
        QTest::qWait(100);
        QVERIFY(server.requests().isEmpty());

        QVERIFY(session->apply_settings(timing(2, 5)));
        session->start();
        const std::optional<MonitorWorker> worker = session->monitor_worker();
        QVERIFY(worker);
        QCOMPARE(worker->number, 1);
        // The worker takes the enabled sites in list order, here the two defaults left and then
        // the two that were added.
        QCOMPARE(worker->urls, (QStringList{defaults[1], defaults[2], up, down}));
        QCOMPARE(worker->interval_minutes, qint64(2));
        QCOMPARE(worker->timeout_seconds, qint64(5));
        QVERIFY(!worker->paused);
        QVERIFY(worker->running);
        QVERIFY(session->countdown_timer()->isActive());
        QCOMPARE(session->countdown_timer()->interval(), 1000);

        QTRY_COMPARE(results.count(), 1);
        QCOMPARE(session->last_result().available, QStringList{up});
        QCOMPARE(session->last_result().unavailable, (QStringList{defaults[1], defaults[2], down}));
        // The two defaults refuse on another port and leave no trace here, so two requests mean
        // exactly one sweep.
        QCOMPARE(server.requests(), (QStringList{"/200", "/404"}));
        // The worker then waits its interval: one result only.
        QTest::qWait(300);
        QCOMPARE(results.count(), 1);
        QCOMPARE(worker_number(*session), 1);
    }

    void commands_restart_the_worker_data()
    {
        QTest::addColumn<QString>("command");
        // For rows that do not restart, the URLs and interval are those the first worker was
        // given, and they must still be the same afterwards.
        QTest::addColumn<bool>("restarts");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<qint64>("interval");
        const QString added = "http://127.0.0.1:9/added";
        const QString imported = "http://127.0.0.1:9/imported";
        QTest::newRow("add") << "add" << true << (QStringList(defaults) << added) << qint64(15);
        QTest::newRow("add one listed") << "add listed" << false << defaults << qint64(15);
        QTest::newRow("remove") << "remove" << true << QStringList{defaults[0], defaults[2]}
                                << qint64(15);
        QTest::newRow("disable") << "disable" << true << QStringList{defaults[1], defaults[2]}
                                 << qint64(15);
        QTest::newRow("apply settings") << "apply" << true << defaults << qint64(3);
        QTest::newRow("import") << "import" << true << QStringList{imported} << qint64(4);
        QTest::newRow("reset") << "reset" << true << defaults << qint64(15);
        QTest::newRow("sound") << "sound" << false << defaults << qint64(15);
        // The command passes an interval of 5 minutes, but the running worker must keep its 15:
        // settings that are only kept do not reach it.
        QTest::newRow("settings kept unsaved") << "unsaved" << false << defaults << qint64(15);
        QTest::newRow("pause") << "pause" << false << defaults << qint64(15);
    }
    void commands_restart_the_worker()
    {
        QFETCH(QString, command);
        QFETCH(bool, restarts);
        QFETCH(QStringList, urls);
        QFETCH(qint64, interval);
        // The defaults refuse at once: every sweep ends straight away.
        auto session = monitoring(defaults, timing(15, 1));
        QSignalSpy results(session.get(), &MonitorSession::result_arrived);
        // Waits for the first sweep to end, so that the worker is idle in its interval and a
        // restart need not wait for requests.
        QTRY_COMPARE(results.count(), 1);

        if (command == "add")
            QVERIFY(session->add_site("http://127.0.0.1:9/added"));
        else if (command == "add listed")
            QVERIFY(!session->add_site(defaults[1]));
        else if (command == "remove")
            QVERIFY(session->remove_site(1));
        else if (command == "disable")
            QVERIFY(session->set_enabled(0, false));
        else if (command == "apply")
            QVERIFY(session->apply_settings(timing(3, 1)));
        else if (command == "import") {
            const QString path = home->filePath("import.json");
            QVERIFY(korvane::testing::write_import_file(
                path, korvane::testing::enabled_sites({"http://127.0.0.1:9/imported"}),
                timing(4, 1)));
            QVERIFY(session->import_file(path));
            QVERIFY(replace_ended(*session));
        } else if (command == "reset") {
            // Changes the interval to 3 minutes first, so that the 15 expected afterwards can only
            // come from the reset. This alone takes the session to worker 2, which is why the
            // count below starts from 2 for this row.
            QVERIFY(session->apply_settings(timing(3, 1)));
            QTRY_COMPARE(worker_number(*session), 2);
            QVERIFY(session->reset());
            QVERIFY(replace_ended(*session));
        } else if (command == "sound")
            QVERIFY(session->set_sound_enabled(true));
        else if (command == "unsaved")
            session->keep_unsaved_settings(timing(5, 1));
        else
            session->pause(true);

        const int before = command == "reset" ? 2 : 1;
        if (restarts) {
            QTRY_COMPARE(worker_number(*session), before + 1);
            // The replaced worker's object must go as well, not pile up beside the new one.
            QTRY_COMPARE(worker_objects(*session), 1);
        } else {
            // That no restart happens can only be seen by giving one the time to happen.
            QTest::qWait(200);
        }
        QCOMPARE(worker_number(*session), restarts ? before + 1 : before);
        QVERIFY(!session->restart_pending());
        QCOMPARE(session->monitor_worker()->urls, urls);
        QCOMPARE(session->monitor_worker()->interval_minutes, interval);
        QCOMPARE(session->monitor_worker()->paused, command == "pause");
    }

    void restart_during_a_slow_sweep_waits_for_the_old_worker()
    {
        TestHttpServer server;
        const QString hang = server.url("/hang");
        const QString up = server.url("/200");
        // With a timeout of one second the hanging request holds the first sweep for about that
        // long, and the commands below fall within it.
        auto session = monitoring({hang}, timing(15, 1));
        QSignalSpy results(session.get(), &MonitorSession::result_arrived);
        QTRY_COMPARE(server.requests().size(), 1); // the first sweep hangs

        // Three restarts asked for during the sweep: none waits for it.
        QElapsedTimer clock;
        clock.start();
        QVERIFY(session->add_site(up));
        QVERIFY(session->apply_settings(timing(7, 1)));
        session->pause(true);
        QVERIFY(clock.elapsed() < 200);
        QVERIFY(session->restart_pending());
        QCOMPARE(worker_number(*session), 1);
        // worker still describes what is really running: the old list, although the session has
        // the new site already.
        QCOMPARE(session->monitor_worker()->urls, QStringList{hang});

        // One new worker, once the old one's sweep has ended, on the state
        // of that moment.
        QTRY_VERIFY_WITH_TIMEOUT(worker_number(*session) == 2, 5000);
        QVERIFY(!session->restart_pending());
        // The new worker has the added site, the new interval and the pause together, so it was
        // built when the old one ended and not from the first of the commands.
        QCOMPARE(session->monitor_worker()->urls, (QStringList{hang, up}));
        QCOMPARE(session->monitor_worker()->interval_minutes, qint64(7));
        QVERIFY(session->monitor_worker()->paused);
        QTRY_COMPARE(worker_objects(*session), 1);
        // The old worker's last result was still taken.
        QCOMPARE(results.count(), 1);
        QCOMPARE(session->last_result().unavailable, QStringList{hang});
        QTest::qWait(300);
        QCOMPARE(worker_number(*session), 2);
        QCOMPARE(server.max_concurrent(), 1);
    }

    void pause_reaches_the_worker()
    {
        TestHttpServer server;
        // No wait between sweeps: a worker that is not paused asks again
        // every tenth of a second.
        auto session = monitoring({server.url("/200")}, timing(0, 1));
        // A second request proves that the worker really repeats its sweep, without which the
        // silence checked below would mean nothing.
        QTRY_VERIFY(server.requests().size() >= 2);
        session->pause(true);
        QVERIFY(session->monitor_worker()->paused);
        QTest::qWait(300); // a sweep under way ends
        const int asked = server.requests().size();
        // Long enough for several sweeps at this pace, so an unchanged count shows that the pause
        // holds.
        QTest::qWait(400);
        QCOMPARE(server.requests().size(), asked);

        // A new worker starts paused too, then resumes with the session.
        QVERIFY(session->apply_settings(timing(0, 2)));
        QTRY_COMPARE(worker_number(*session), 2);
        QVERIFY(session->monitor_worker()->paused);
        QTest::qWait(300);
        QCOMPARE(server.requests().size(), asked);
        session->pause(false);
        QVERIFY(!session->monitor_worker()->paused);
        QTRY_VERIFY(server.requests().size() > asked);
    }

    void check_now_sweeps_once_and_tells_its_end()
    {
        TestHttpServer server;
        const QString up = server.url("/200");
        const QString down = server.url("/503");
        auto session = monitoring({up, down}, timing(2, 5));
        QSignalSpy results(session.get(), &MonitorSession::result_arrived);
        QTRY_COMPARE(results.count(), 1);
        // With the timer stopped the countdown moves only by the ticks made here, so exact values
        // can be compared: 120 s for two minutes, less two ticks.
        session->countdown_timer()->stop();
        session->tick_countdown();
        session->tick_countdown();
        QCOMPARE(session->countdown_seconds(), qint64(118));
        QVERIFY(session->set_enabled(0, false));
        QTRY_COMPARE(worker_number(*session), 2);
        // Waits until the new worker has reported, so that no periodic request or result gets
        // mixed up with the manual check.
        QTRY_COMPARE(results.count(), 2);
        server.clear();
        // Takes the countdown down to 119, so that its return to 120 after the manual result can
        // be seen.
        session->tick_countdown();

        QStringList told;
        connect(session.get(), &MonitorSession::manual_check_started, this,
                [&] { told.append("started"); });
        connect(session.get(), &MonitorSession::result_arrived, this,
                [&] { told.append("result"); });
        QSignalSpy finished(session.get(), &MonitorSession::manual_check_finished);
        QVERIFY(session->check_now());
        // The start is told before check_now() returns, while the result needs the event loop.
        QCOMPARE(told, QStringList{"started"});
        QVERIFY(session->checking_now());
        // One at a time.
        QVERIFY(!session->check_now());
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(told, (QStringList{"started", "result"}));
        // The signal carries the available sites first and the unavailable ones second. The
        // disabled site is in neither, as it was not asked.
        QCOMPARE(finished.at(0).at(0).toStringList(), QStringList{});
        QCOMPARE(finished.at(0).at(1).toStringList(), QStringList{down});
        QCOMPARE(session->last_result().unavailable, QStringList{down});
        QCOMPARE(server.requests(), QStringList{"/503"});
        // The result set the countdown back to the interval; the periodic
        // worker was left alone.
        QCOMPARE(session->countdown_seconds(), qint64(120));
        QCOMPARE(worker_number(*session), 2);
        QTRY_VERIFY(!session->checking_now());
        // The thread object outlives its end for a moment and is deleted from the event loop,
        // hence the polling.
        QTRY_COMPARE(session->findChildren<ManualCheckThread *>().size(), 0);

        // Paused, nothing at all.
        session->pause(true);
        QVERIFY(!session->check_now());
        QCOMPARE(told, (QStringList{"started", "result"}));
        QTest::qWait(200);
        QCOMPARE(server.requests(), QStringList{"/503"});
        QCOMPARE(session->findChildren<ManualCheckThread *>().size(), 0);
    }

    void begin_close_ends_both_workers_though_a_server_hangs()
    {
        TestHttpServer server;
        const QString hang = server.url("/hang");
        // Requests that would each wait 30 s.
        auto session = monitoring({hang}, timing(15, 30));
        QTRY_COMPARE(server.requests().size(), 1);
        QVERIFY(session->check_now());
        // One request from the periodic worker and one from the manual check, both now hanging:
        // the close has to break off two threads.
        QTRY_COMPARE(server.requests().size(), 2);
        QSignalSpy idle(session.get(), &MonitorSession::idle_for_close);
        QSignalSpy results(session.get(), &MonitorSession::result_arrived);
        QSignalSpy finished(session.get(), &MonitorSession::manual_check_finished);

        QElapsedTimer clock;
        clock.start();
        // False means that workers are still ending, and idle_for_close follows once they have.
        // The call itself does not wait for them.
        QVERIFY(!session->begin_close());
        QVERIFY(session->closing());
        QTRY_COMPARE_WITH_TIMEOUT(idle.count(), 1, 5000);
        // Well below the 30 s that each request could still wait, so the requests must have been
        // abandoned and not waited out.
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!session->monitor_worker());
        QVERIFY(!session->checking_now());
        // Nothing is reported and nothing starts any more.
        QVERIFY(session->add_site(server.url("/200")));
        QVERIFY(!session->check_now());
        QTest::qWait(200);
        QVERIFY(!session->monitor_worker());
        // A sweep broken off by the close gives no result, as its sites would wrongly show as
        // unavailable.
        QCOMPARE(results.count(), 0);
        QCOMPARE(finished.count(), 0);
        QCOMPARE(idle.count(), 1);
        QCOMPARE(server.requests().size(), 2);
        QTRY_COMPARE(worker_objects(*session), 0);
        QTRY_COMPARE(session->findChildren<ManualCheckThread *>().size(), 0);
        // Idle already: true at once, and told no more.
        QVERIFY(session->begin_close());
        QTest::qWait(50);
        QCOMPARE(idle.count(), 1);
    }

    // A view drawing its first frame holds the first sweep: the worker is
    // made and shown with its sites, but requests nothing until the view
    // lets it begin; what happens meanwhile still gets one worker, or none.
    void held_first_sweep_begins_when_let_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << "nothing";
        QTest::newRow("a site added") << "add";
        QTest::newRow("paused") << "pause";
        QTest::newRow("closed") << "close";
    }
    void held_first_sweep_begins_when_let()
    {
        QFETCH(QString, meanwhile);
        TestHttpServer server;
        const QString up = server.url("/200");
        const QString added = server.url("/204");
        korvane::testing::seed_store_file(file, {{up, true}}, timing(15, 5));
        auto session = start();
        QSignalSpy results(session.get(), &MonitorSession::result_arrived);
        // The argument holds back the sweep: the worker exists and can be asked for its sites, but
        // its thread does not run yet. The countdown starts all the same.
        session->start(true);
        QVERIFY(session->monitor_worker());
        QCOMPARE(session->monitor_worker()->urls, QStringList{up});
        QVERIFY(!session->monitor_worker()->running);
        QVERIFY(session->countdown_timer()->isActive());

        QStringList swept{up};
        if (meanwhile == "add") {
            QVERIFY(session->add_site(added));
            swept.append(added);
        } else if (meanwhile == "pause") {
            session->pause(true);
        } else if (meanwhile == "close") {
            // True at once, unlike a close during a sweep: a held worker has not begun, so there
            // is nothing to wait for.
            QVERIFY(session->begin_close());
            QTRY_COMPARE(worker_objects(*session), 0);
        }
        QTest::qWait(100);
        QVERIFY(server.requests().isEmpty());
        if (meanwhile != "close")
            QVERIFY(!session->monitor_worker()->running);

        // Called in the closed row too, where it must not bring the discarded worker back.
        session->begin_first_sweep();
        if (meanwhile == "close") {
            QTest::qWait(200);
            QVERIFY(!session->monitor_worker());
            QVERIFY(server.requests().isEmpty());
            QCOMPARE(results.count(), 0);
            return;
        }
        // Paused, the worker runs and requests nothing.
        const int expected_results = meanwhile == "pause" ? 0 : 1;
        QTRY_VERIFY(session->monitor_worker()->running);
        QTRY_COMPARE(results.count(), expected_results);
        // An added site replaced the held worker by one that was never let
        // begin either.
        const int number = meanwhile == "add" ? 2 : 1;
        // The added site takes the number to 2 although worker 1 never ran, and just one worker
        // object may be left.
        QCOMPARE(worker_number(*session), number);
        QCOMPARE(worker_objects(*session), 1);
        QCOMPARE(session->monitor_worker()->urls, swept);
        QCOMPARE(session->monitor_worker()->paused, meanwhile == "pause");
        // One request for each site swept: one when nothing happened, two with the added site,
        // none when paused.
        QCOMPARE(int(server.requests().size()), expected_results * int(swept.size()));
        // Let again, nothing more starts.
        session->begin_first_sweep();
        QTest::qWait(200);
        QCOMPARE(worker_number(*session), number);
        QCOMPARE(results.count(), expected_results);
    }

    void countdown_resets_and_ticks()
    {
        auto session = start();
        QSignalSpy results(session.get(), &MonitorSession::result_arrived);
        QVERIFY(session->apply_settings(timing(2, 1)));
        // Until started, the built-in interval.
        QCOMPARE(session->countdown_seconds(), qint64(900));
        session->start();
        // Stopped so that no tick of its own falls between the calls to tick_countdown() and
        // shifts the numbers.
        session->countdown_timer()->stop();
        QCOMPARE(session->countdown_seconds(), qint64(120));
        QSignalSpy told(session.get(), &MonitorSession::countdown_changed);

        session->tick_countdown();
        session->tick_countdown();
        QCOMPARE(session->countdown_seconds(), qint64(118));
        // Paused: told every second, never less.
        session->pause(true);
        session->tick_countdown();
        QCOMPARE(session->countdown_seconds(), qint64(118));
        session->pause(false);
        // From 118 down to 1 takes 117 ticks. The next tick goes straight to the full interval, so
        // zero is not shown.
        for (int tick = 0; tick < 117; ++tick)
            session->tick_countdown();
        QCOMPARE(session->countdown_seconds(), qint64(1));
        // After the last second comes the whole interval.
        session->tick_countdown();
        QCOMPARE(session->countdown_seconds(), qint64(120));
        // Two ticks, one while paused, 117 down to one second and one that wraps round make 121
        // signals. The paused one at index 2 repeats 118.
        QCOMPARE(told.count(), 2 + 1 + 117 + 1);
        QCOMPARE(told.at(0).at(0).toLongLong(), qint64(119));
        QCOMPARE(told.at(2).at(0).toLongLong(), qint64(118));
        QCOMPARE(told.last().at(0).toLongLong(), qint64(120));

        // A result and a new worker each start it again.
        session->tick_countdown();
        session->take_result({{}, {}});
        QCOMPARE(session->countdown_seconds(), qint64(120));
        session->tick_countdown();
        QVERIFY(session->apply_settings(timing(3, 1)));
        QTRY_COMPARE(worker_number(*session), 2);
        // Three minutes from the new worker's settings, so the reset uses its interval and not the
        // old one.
        QCOMPARE(session->countdown_seconds(), qint64(180));
        // Both workers' results (the defaults refuse at once) and the one
        // taken above.
        QTRY_COMPARE(results.count(), 3);
        QCOMPARE(session->countdown_seconds(), qint64(180));

        // The timer ticks it once a second.
        session->countdown_timer()->start();
        const int before = told.count();
        QTRY_VERIFY_WITH_TIMEOUT(told.count() > before, 2500);
        QCOMPARE(session->countdown_seconds(), qint64(179));
    }

    void missing_lock_is_tried_until_taken()
    {
        auto session = start();
        QSignalSpy warning(session.get(), &MonitorSession::lock_warning_changed);
        int tries = 0;
        bool free = false;
        // The session keeps this callback and calls it whenever it tries for the lock; the
        // callback's result says whether the lock was taken. Here "free" decides that and "tries"
        // counts the calls.
        session->run_without_lock([&] {
            ++tries;
            return free;
        });
        QCOMPARE(warning.count(), 1);
        QCOMPARE(warning.at(0).at(0).toBool(), true);
        // True means that the lock is still missing and should be tried again, not that it was
        // taken; once the session has it, the same call returns false.
        QVERIFY(session->retry_lock());
        QVERIFY(session->runs_without_lock());

        // A save tries it too; once taken it is asked no more.
        free = true;
        // The save goes through either way; what it adds is an attempt at the lock, which now
        // succeeds and withdraws the warning.
        QVERIFY(session->set_enabled(0, false));
        QVERIFY(!session->runs_without_lock());
        QCOMPARE(warning.count(), 2);
        QCOMPARE(warning.at(1).at(0).toBool(), false);
        const int asked = tries;
        QVERIFY(!session->retry_lock());
        QVERIFY(session->save_all());
        // Neither the explicit retry nor the save may call the callback again once the lock is
        // held.
        QCOMPARE(tries, asked);
        QCOMPARE(warning.count(), 2);
    }
};

KORVANE_TEST_MAIN(TestMonitorSession)
#include "test_monitor_session.moc"
