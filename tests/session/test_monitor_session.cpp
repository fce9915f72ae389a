// The monitor's state on its own, without any widget: what each command
// changes, tells and stores, refused saves and their catching up, import,
// export, reset and the start, the last result and the pause.
#include "session/monitor_session.h"
#include "tests/support/import_file.h"
#include "tests/support/store_probe.h"
#include "tests/support/store_seeder.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <memory>

using korvane::MonitorSession;
using korvane::testing::Probe;
using korvane::testing::settings_row;
namespace store = korvane::store;

namespace {

const QStringList defaults{QStringLiteral("http://127.0.0.1:9/one"),
                           QStringLiteral("http://127.0.0.1:9/two"),
                           QStringLiteral("http://127.0.0.1:9/three")};

// "url|flag" of every stored site, in list order.
QStringList stored_sites(Probe &probe)
{
    return probe.text_rows(QStringLiteral("SELECT url, enabled FROM websites ORDER BY id"));
}

// The same of the session's own list.
QStringList held_sites(const MonitorSession &session)
{
    QStringList list;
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

QStringList with_flags(const QStringList &urls, const QString &flag = QStringLiteral("1"))
{
    QStringList list;
    for (const QString &url : urls)
        list.append(url + '|' + flag);
    return list;
}

} // namespace

class TestMonitorSession : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home;
    QString file;

    std::unique_ptr<MonitorSession> start()
    {
        return std::make_unique<MonitorSession>(file, defaults);
    }

private slots:
    void init()
    {
        home = std::make_unique<QTemporaryDir>();
        QVERIFY(home->isValid());
        file = store::store_file(home->path());
    }

    void start_takes_the_store_data()
    {
        QTest::addColumn<bool>("seeded");
        QTest::addColumn<QStringList>("sites");
        QTest::addColumn<QVariantList>("settings");
        QTest::newRow("empty store: the defaults and the built-in settings")
            << false << with_flags(defaults) << settings_row(store::Settings{});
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
            QVERIFY(korvane::testing::write_file(file, "[websites]\nhttp://127.0.0.1:9/a\n"));
        } else {
            korvane::testing::seed_store_file(file, {{"http://127.0.0.1:9/a", true}}, std::nullopt);
            Probe probe(file);
            QVERIFY(probe.exec("CREATE TRIGGER refuse BEFORE INSERT ON settings "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        }
        const QByteArray before = korvane::testing::file_bytes(file);
        QVERIFY_EXCEPTION_THROWN(start(), store::StoreError);
        if (fault == "garbage")
            QCOMPARE(korvane::testing::file_bytes(file), before);
    }

    void commands_tell_and_store_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QStringList>("sites");
        const QString added = "http://127.0.0.1:9/added";
        QTest::newRow("add") << "add " + added << 3 << true << "added"
                             << (with_flags(defaults) << added + "|1");
        QTest::newRow("add one listed")
            << "add " + defaults[1] << -1 << false << "" << with_flags(defaults);
        QTest::newRow("add nothing")
            << QStringLiteral("add ") << -1 << false << "" << with_flags(defaults);
        QTest::newRow("remove the middle one")
            << "remove" << 1 << true << "removed"
            << QStringList{defaults[0] + "|1", defaults[2] + "|1"};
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
        for (const auto &[name, spy] : spies) {
            QCOMPARE(spy->count(), name == signal ? 1 : 0);
            if (name == signal)
                QCOMPARE(spy->at(0).at(0).toInt(), index);
        }
        QCOMPARE(failed.count(), 0);
        QCOMPARE(held_sites(*session), sites);
        Probe probe(file);
        QCOMPARE(stored_sites(probe), sites);
        QCOMPARE(session->enabled_urls(), enabled_of(sites));
    }

    void settings_commands_tell_and_store()
    {
        auto session = start();
        QSignalSpy changed(session.get(), &MonitorSession::settings_changed);
        Probe probe(file);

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
        QCOMPARE(changed.count(), 3);
        QCOMPARE(probe.settings(), settings_row(7, 880, 2, 0, 3));
        QVERIFY(session->set_enabled(0, false));
        QCOMPARE(probe.settings(), settings_row(7, 880, 2, 0, 3));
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
        QCOMPARE(sqlite3_busy_timeout(session->connection(), 200), SQLITE_OK);
        QSignalSpy failed(session.get(), &MonitorSession::save_failed);
        QSignalSpy caught_up(session.get(), &MonitorSession::save_caught_up);
        QSignalSpy added(session.get(), &MonitorSession::site_added);
        Probe probe(file);
        const QStringList sites_before = probe.site_rows();
        QByteArray replacement;
        if (fault == "locked") {
            QVERIFY(probe.exec("BEGIN EXCLUSIVE"));
        } else if (fault == "read-only") {
            QCOMPARE(sqlite3_exec(session->connection(), "PRAGMA query_only = 1", nullptr, nullptr,
                                  nullptr),
                     SQLITE_OK);
        } else {
            const QString other = home->filePath("other.db");
            store::open_store(other).reset();
            replacement = korvane::testing::file_bytes(other);
            QVERIFY(QFile::remove(file));
            QVERIFY(QFile::rename(other, file));
        }

        // Both edits are kept and told, each refusal once.
        const QString url = "http://127.0.0.1:9/added";
        QVERIFY(session->add_site(url));
        QCOMPARE(added.count(), 1);
        QVERIFY(!session->set_sound_enabled(false));
        QCOMPARE(failed.count(), 2);
        QVERIFY(session->store_behind());
        QVERIFY(!session->save_failure().isEmpty());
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
        QCOMPARE(probe.site_rows(), sites_before);

        // The next save, of the sites only, stores the settings as well.
        QVERIFY(session->set_enabled(0, false));
        QCOMPARE(caught_up.count(), 1);
        QVERIFY(!session->store_behind());
        QVERIFY(session->save_failure().isEmpty());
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
        const std::vector<store::Site> sites{{"http://127.0.0.1:9/x", false},
                                             {"http://127.0.0.1:9/y", true}};
        QVERIFY(
            korvane::testing::write_import_file(path, sites, store::Settings{5, 600, 9, 3, false}));

        session->import_file(path);
        QCOMPARE(replaced.count(), 1);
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
        QVERIFY(session->add_site("http://127.0.0.1:9/z"));
        session->import_file(out);
        QCOMPARE(replaced.count(), 2);
        QCOMPARE(held_sites(*session), expected);
        QCOMPARE(stored_sites(probe), expected);
    }

    void failed_import_changes_nothing_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("no such file") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("{\"websites\": [");
        QTest::newRow("a site twice")
            << QByteArray("{\"websites\": [{\"url\": \"http://127.0.0.1:9/x\", \"enabled\": true},"
                          " {\"url\": \"http://127.0.0.1:9/x\", \"enabled\": false}],"
                          " \"settings\": {\"beep_duration\": 1}}");
    }
    void failed_import_changes_nothing()
    {
        QFETCH(QByteArray, contents);
        auto session = start();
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

        QVERIFY_EXCEPTION_THROWN(session->import_file(path), std::exception);
        QCOMPARE(replaced.count(), 0);
        QCOMPARE(held_sites(*session), held_before);
        QCOMPARE(settings_row(session->settings()), settings_row(4, 500, 6, 0, 7));
        QCOMPARE(probe.site_rows(), rows_before);
        QCOMPARE(probe.settings(), settings_before);
    }

    void export_over_the_store_is_refused()
    {
        auto session = start();
        const QByteArray before = korvane::testing::file_bytes(file);
        QVERIFY_EXCEPTION_THROWN(session->export_file(file), std::exception);
        QCOMPARE(korvane::testing::file_bytes(file), before);
    }

    void reset_gives_the_defaults()
    {
        auto session = start();
        QVERIFY(session->remove_site(0));
        QVERIFY(session->add_site("http://127.0.0.1:9/extra"));
        QVERIFY(session->set_enabled(0, false));
        QVERIFY(session->apply_settings({1, 2, 3, 4, false}));
        QSignalSpy replaced(session.get(), &MonitorSession::sites_replaced);

        session->reset();
        QCOMPARE(replaced.count(), 1);
        QCOMPARE(held_sites(*session), with_flags(defaults));
        QCOMPARE(settings_row(session->settings()), settings_row(store::Settings{}));
        Probe probe(file);
        QCOMPARE(stored_sites(probe), with_flags(defaults));
        QCOMPARE(probe.settings(), settings_row(store::Settings{}));
    }

    void result_and_pause_are_held_and_told()
    {
        auto session = start();
        QSignalSpy results(session.get(), &MonitorSession::result_arrived);
        QSignalSpy pauses(session.get(), &MonitorSession::pause_changed);
        QVERIFY(session->last_result().available.isEmpty());
        QVERIFY(session->last_result().unavailable.isEmpty());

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
        QCOMPARE(pauses.count(), 2);
        QCOMPARE(pauses.at(0).at(0).toBool(), true);
        QCOMPARE(pauses.at(1).at(0).toBool(), false);
        QCOMPARE(Probe(file).site_rows(), rows_before);
    }

    void missing_lock_is_tried_until_taken()
    {
        auto session = start();
        QSignalSpy warning(session.get(), &MonitorSession::lock_warning_changed);
        int tries = 0;
        bool free = false;
        session->run_without_lock([&] {
            ++tries;
            return free;
        });
        QCOMPARE(warning.count(), 1);
        QCOMPARE(warning.at(0).at(0).toBool(), true);
        QVERIFY(session->retry_lock());
        QVERIFY(session->runs_without_lock());

        // A save tries it too; once taken it is asked no more.
        free = true;
        QVERIFY(session->set_enabled(0, false));
        QVERIFY(!session->runs_without_lock());
        QCOMPARE(warning.count(), 2);
        QCOMPARE(warning.at(1).at(0).toBool(), false);
        const int asked = tries;
        QVERIFY(!session->retry_lock());
        QVERIFY(session->save_all());
        QCOMPARE(tries, asked);
        QCOMPARE(warning.count(), 2);
    }
};

KORVANE_TEST_MAIN(TestMonitorSession)
#include "test_monitor_session.moc"
