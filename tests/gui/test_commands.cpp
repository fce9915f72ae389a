// The Database menu's commands on a real window and store: export, import,
// reset and folder opening, with the dialogs answered from the test the way a
// user would answer them.
//
// Every URL that reaches the window's list is a refused loopback address; the
// exports of other addresses put them into the store behind the window's back,
// so no worker ever requests them.

#include "config/build_config.h"
#include "gui/main_window.h"
#include "gui/site_rows.h"
#include "monitor/korvane_thread.h"
#include "storage/json_io.h"
#include "storage/store.h"
#include "tests/support/deliver_result.h"
#include "tests/support/dialog_driver.h"
#include "tests/support/first_result.h"
#include "tests/support/monitor_workers.h"
#include "tests/support/store_probe.h"
#include "tests/support/store_seeder.h"
#include "tests/support/test_main.h"
#include "tests/support/window_view.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sqlite3.h>

#include <chrono>
#include <string>
#include <thread>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

using korvane::store::Settings;
using korvane::store::Site;
using korvane::testing::click;
using korvane::testing::DialogDriver;
using korvane::testing::list_rows;
using korvane::testing::Probe;
using korvane::testing::read_or_fail;
using korvane::testing::row_text;
using korvane::testing::settings_row;
using korvane::testing::trigger;
using korvane::testing::trigger_and_wait;
using korvane::testing::wait_first_result;
using korvane::testing::widget;
namespace view = korvane::testing::view;

namespace {

// The seeded store holds a, switched on, and b, switched off. c comes in through imports, so
// seeing it means the imported list has taken over.
const QString site_a = QStringLiteral("http://127.0.0.1:9/a");
const QString site_b = QStringLiteral("http://127.0.0.1:9/b");
const QString site_c = QStringLiteral("http://127.0.0.1:9/c");
const QString sound_on = QStringLiteral("\U0001F50A SOUND ON");
const QString sound_off = QStringLiteral("\U0001F507 SOUND OFF");
// Put into the status line before a command. Finding it there afterwards shows that the command
// wrote nothing to that line.
const QString marker = QStringLiteral("status before the command");

QString db_file()
{
    return korvane::store::store_file(korvane::build::store_home());
}

// A missing or unreadable file gives the same empty array as an empty file. golden() treats that
// as fatal, while open_folder() polls through it until the record appears.
QByteArray file_bytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Replaces what the file held. True only if the file opened and took the full number of bytes.
bool write_bytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Line ends are first brought to "\n" and then to what the exporter writes, so a checkout with
// either kind of line end compares equal. With "\r\n" as the native form, "a\r\nb" becomes "a\nb"
// and then "a\r\nb"; without the first step it would become "a\r\r\nb". A missing file stops the
// whole run rather than comparing against nothing.
QByteArray golden(const QString &name)
{
    QByteArray text = file_bytes(QStringLiteral(KORVANE_GOLDEN_DIR "/") + name);
    if (text.isEmpty())
        qFatal("missing golden file %s", qPrintable(name));
    return text.replace("\r\n", "\n").replace("\n", korvane::json_io::native_newline);
}

// Waits for a write the window is finishing instead of failing at once.
constexpr int probe_busy_ms = 2000;

// Runs SQL on the store behind the window's back; false, with the test
// failed, when the store refuses it.
bool run_on_store(const QString &sql)
{
    Probe probe(db_file(), probe_busy_ms);
    probe.exec(sql);
    return read_or_fail(probe);
}

// Each row of the query as Probe::text_rows() writes it.
QStringList stored_rows(const char *sql)
{
    Probe probe(db_file(), probe_busy_ms);
    const QStringList rows = probe.text_rows(QString::fromUtf8(sql));
    // The returned flag is not needed: a refused query has already failed the test, and the rows
    // go back as they are.
    read_or_fail(probe);
    return rows;
}

QStringList stored_sites()
{
    return stored_rows("SELECT url, enabled FROM websites ORDER BY id");
}

// "beep_duration|beep_frequency|interval_minutes|sound_enabled|timeout_seconds"
QStringList stored_settings()
{
    return stored_rows("SELECT beep_duration, beep_frequency, interval_minutes, sound_enabled, "
                       "timeout_seconds FROM settings");
}

// The reverse of row_text(settings_row(...)).
Settings settings_of(const QString &row)
{
    // The sound flag sits fourth, before the timeout: "2|440|3|0|1" is duration 2, frequency 440,
    // interval 3, sound off, timeout 1. value() gives an empty text for a missing column, which
    // converts to 0, so a short row does not run past the list.
    const QStringList numbers = row.split(QLatin1Char('|'));
    Settings s;
    s.beep_duration = numbers.value(0).toLongLong();
    s.beep_frequency = numbers.value(1).toLongLong();
    s.interval_minutes = numbers.value(2).toLongLong();
    s.sound_enabled = numbers.value(3) == QLatin1String("1");
    s.timeout_seconds = numbers.value(4).toLongLong();
    return s;
}

// Each of the five differs from the defaults that reset_restores_defaults() expects (10, 1000, 15,
// on, 10), so a command that wrongly falls back to a default shows up in whichever field it
// touched. As a row this is "2|440|7|0|1".
Settings custom_settings()
{
    Settings s;
    s.beep_duration = 2;
    s.beep_frequency = 440;
    s.interval_minutes = 7;
    s.timeout_seconds = 1;
    s.sound_enabled = false;
    return s;
}

void seed_store(const std::vector<Site> &sites, const Settings &settings)
{
    korvane::testing::seed_store_file(db_file(), sites, settings);
}

// Both lists are walked with one index, so `flags` needs at least as many entries as `urls`.
// Addresses a and b with true and false give "…/a|1" and "…/b|0".
QStringList site_rows(const QStringList &urls, const QList<bool> &flags)
{
    QStringList rows;
    for (int i = 0; i < urls.size(); ++i)
        rows.append(urls[i] + (flags[i] ? QStringLiteral("|1") : QStringLiteral("|0")));
    return rows;
}

// What is wrong with the critical box a failed command shows (its title, the
// fixed prefix, the reason); empty when nothing is.
QString error_box_mismatch(const DialogDriver::Box &box, const QString &title,
                           const QString &prefix, const QString &reason)
{
    if (box.title != title || box.icon != QMessageBox::Critical || !box.text.startsWith(prefix) ||
        !box.text.contains(reason))
        return QStringLiteral("expected a critical \"%1\" box with \"%2...%3\", got \"%4\": %5")
            .arg(title, prefix, reason, box.title, box.text);
    // The text quotes paths and errors from outside: never drawn as markup.
    if (box.format != Qt::PlainText)
        return QStringLiteral("the \"%1\" box draws its text as rich text").arg(title);
    return QString();
}

// What a failed command must leave alone, as the window shows it. The
// settings it holds show in the inputs and the sound button; the next save
// shows them in the store (settings_kept_by_next_save).
struct WindowState {
    // Copies what the window shows at this moment; nothing here follows the window later. Take it
    // after the first result has arrived and the marker is set, since a result arriving afterwards
    // rewrites the status line and would look like a change made by the command.
    explicit WindowState(KorvaneGUI &window)
        : websites(view::urls(window))
        , enabled(view::ticks(window))
        , status(widget<QLabel>(window, "status_label")->text())
        , inputs(view::settings_texts(window))
        , sound_button(widget<QPushButton>(window, "sound_button")->text())
        , rows(list_rows(window))
        , worker(korvane::testing::worker_number(window))
        , restart_pending(window.session().restart_pending())
    {
    }
    QStringList websites;
    QHash<QString, bool> enabled;
    QString status;
    QStringList inputs;
    QString sound_button;
    int rows;
    // Together with restart_pending this covers both stages of a restart: one already carried out
    // and one still waiting for the old worker to end.
    int worker;
    bool restart_pending;
};

// A failed QCOMPARE leaves this function, not the test that called it. The test is marked as
// failed, but its remaining lines still run.
void verify_unchanged(const WindowState &before, KorvaneGUI &window)
{
    const WindowState now(window);
    QCOMPARE(now.websites, before.websites);
    QCOMPARE(now.enabled, before.enabled);
    QCOMPARE(now.status, before.status);
    QCOMPARE(now.inputs, before.inputs);
    QCOMPARE(now.sound_button, before.sound_button);
    QCOMPARE(now.rows, before.rows);
    // No restart was asked for.
    QCOMPARE(now.worker, before.worker);
    QCOMPARE(now.restart_pending, before.restart_pending);
}

// The settings the window holds are `expected`: a change of the sound alone
// stores all five.
void settings_kept_by_next_save(KorvaneGUI &window, Settings expected)
{
    // The click changes the window and the store, so this belongs after the checks that nothing
    // changed. With custom_settings() the window holds 2|440|7|0|1, and the click must store
    // 2|440|7|1|1. A window that had quietly taken over other values would write those out here.
    click(window, "sound_button");
    expected.sound_enabled = !expected.sound_enabled;
    QCOMPARE(stored_settings(), QStringList{row_text(settings_row(expected))});
}

// The new worker a restart leads to, once the old one has ended.
bool worker_runs(const KorvaneGUI &window, const QStringList &sites, qint64 interval, bool paused)
{
    // There may be no worker while a restart is under way, hence the test before the pointer is
    // used. Callers poll this with QTRY_VERIFY, because the new worker starts only after the old
    // one has ended. `sites` are the enabled addresses in list order, not the whole list.
    const std::optional<korvane::MonitorWorker> worker = window.session().monitor_worker();
    return !window.session().restart_pending() && worker && worker->urls == sites &&
           worker->interval_minutes == interval && worker->paused == paused;
}

// The file system's own links, which Qt makes only on POSIX systems (on
// Windows QFile::link makes a shortcut, a file of its own).
bool make_link(const QString &target, const QString &link, bool symbolic)
{
#ifdef Q_OS_WIN
    // `from` is the name to be made and `to` the file it leads to. The Windows calls take the new
    // name first, the POSIX calls below take it second.
    const std::wstring from = QDir::toNativeSeparators(link).toStdWString();
    const std::wstring to = QDir::toNativeSeparators(target).toStdWString();
    if (!symbolic)
        return ::CreateHardLinkW(from.c_str(), to.c_str(), nullptr) != 0;
    // Wine's says it made one and makes nothing: the link must be there.
    return ::CreateSymbolicLinkW(from.c_str(), to.c_str(),
                                 SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0 &&
           ::GetFileAttributesW(from.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    const QByteArray from = QFile::encodeName(link);
    const QByteArray to = QFile::encodeName(target);
    return (symbolic ? ::symlink(to.constData(), from.constData())
                     : ::link(to.constData(), from.constData())) == 0;
#endif
}

} // namespace

// Qt runs init() and cleanup() around each data row, so a row starts from a newly seeded store and
// an empty folder. The tests make their window themselves, after init(), and so it loads the
// seeded state; a test that needs another start seeds again before making the window.
class TestCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> files;
    // The PATH the program was started with. open_folder() replaces it for the whole process.
    QByteArray saved_path;

    QString file_path(const QString &name) const { return files->filePath(name); }

private slots:
    void initTestCase() { saved_path = qgetenv("PATH"); }

    void init()
    {
        // Removing the folder, not just the rows, also drops the triggers some tests add to the
        // store.
        QDir(korvane::store::store_folder(korvane::build::store_home())).removeRecursively();
        // Read back as rows this is "a|1", "b|0" and "2|440|7|0|1", the values that the literals
        // in the tests start from.
        seed_store({{site_a, true}, {site_b, false}}, custom_settings());
        files = std::make_unique<QTemporaryDir>();
        QVERIFY(files->isValid());
    }

    void cleanup()
    {
        // Runs after a failed or skipped row too, so a PATH replaced by open_folder() does not
        // reach the next one.
        qputenv("PATH", saved_path);
        // Deletes the folder with its contents, which needs write permission there;
        // failed_export_keeps_the_earlier_file() gives it back for that reason.
        files.reset();
    }

    void cancelling_a_file_dialog_changes_nothing_data();
    void cancelling_a_file_dialog_changes_nothing();

    void export_writes_the_store_as_laid_out_data();
    void export_writes_the_store_as_laid_out();
    void failed_export_keeps_the_earlier_file_data();
    void failed_export_keeps_the_earlier_file();
    void export_onto_the_store_is_refused_data();
    void export_onto_the_store_is_refused();
    void export_replaces_an_earlier_backup();

    void failed_import_leaves_everything_as_it_was_data();
    void failed_import_leaves_everything_as_it_was();
    void import_refuses_what_is_not_a_regular_file_data();
    void import_refuses_what_is_not_a_regular_file();
    void import_without_sites_gives_the_defaults_all_enabled();
    void import_takes_the_enabled_flags_loosely();
    void import_settings_data();
    void import_settings();
    void import_accepts_a_byte_order_mark();
    void import_shows_importing_and_a_result_meanwhile_counts_its_own_list();
    void export_then_import_gives_the_same_store();
    void exported_store_without_settings_imports_with_current_ones();

    void reset_answered_otherwise_changes_nothing_data();
    void reset_answered_otherwise_changes_nothing();
    void reset_restores_defaults_data();
    void reset_restores_defaults();
    void failed_reset_leaves_everything_as_it_was();
    void store_refusing_after_the_commit_data();
    void store_refusing_after_the_commit();

    void open_folder_data();
    void open_folder();
};

// ---------------------------------------------------------------- dialogs

void TestCommands::cancelling_a_file_dialog_changes_nothing_data()
{
    QTest::addColumn<bool>("exporting");
    QTest::newRow("export") << true;
    QTest::newRow("import") << false;
}

void TestCommands::cancelling_a_file_dialog_changes_nothing()
{
    QFETCH(bool, exporting);
    KorvaneGUI window;
    QVERIFY(wait_first_result(window));
    // Only after the first result: a result writes to the status line itself and would wipe the
    // marker out.
    widget<QLabel>(window, "status_label")->setText(marker);
    const WindowState before(window);
    // Compared as bytes later on, so more than the two tables' rows has to stay the same.
    const QByteArray store_before = file_bytes(db_file());

    DialogDriver driver; // no file: cancel
    // The export is over when trigger() returns. The import works beside the window and has to be
    // waited for, even when its dialog is cancelled.
    if (exporting)
        trigger(window, "export_action");
    else
        QVERIFY(trigger_and_wait(window, "import_action"));

    // Comparing the whole list also shows that the dialog opened exactly once.
    QCOMPARE(driver.file_dialog_titles, QStringList{exporting ? QStringLiteral("Export Database")
                                                              : QStringLiteral("Import Database")});
    QCOMPARE(driver.file_dialog_filters, QStringList{QStringLiteral("JSON Files (*.json)")});
    QVERIFY(driver.boxes.isEmpty());
    verify_unchanged(before, window);
    QCOMPARE(file_bytes(db_file()), store_before);
    // The export left no file behind under some name of its own choosing.
    QCOMPARE(QDir(files->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    settings_kept_by_next_save(window, custom_settings());
}

// ---------------------------------------------------------------- export

void TestCommands::export_writes_the_store_as_laid_out_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("golden_file");

    // Stored flags other than 0 and 1 (NULL, 7) show the reading of a flag.
    QTest::newRow("sites and settings")
        << "INSERT INTO websites (url, enabled) VALUES ('https://www.example.com/', 1),"
           " ('http://127.0.0.1:8080/health?full=1&x=%2F', NULL), ('https://example.org/', 7);"
           "INSERT INTO settings VALUES (1, 3, 880, 5, 0, 20);"
        << "plain.json";
    // No SQL of its own: the deletes that the test puts in front leave both tables empty.
    QTest::newRow("empty store without settings row") << QString() << "empty.json";
    // 9223372036854775807 is the largest signed 64-bit number and would not survive a detour
    // through a double, which rounds it up by one. The last address holds quotes, a backslash and
    // a real tab, which JSON has to escape; SQL takes the backslash as it stands.
    QTest::newRow("non-ASCII, escapes, extreme numbers")
        << QString::fromUtf8("INSERT INTO websites (url, enabled) VALUES"
                             " ('https://café.example/crème', 1), ('https://例え.jp/パス', 0),"
                             " ('https://example.com/\xF0\x9F\x98\x80', 1),"
                             " ('https://example.com/say \"hi\"\\now\ttab/', 1);"
                             "INSERT INTO settings VALUES"
                             " (1, -1, 9223372036854775807, 0, 1, 10);")
        << "non_ascii.json";
}

void TestCommands::export_writes_the_store_as_laid_out()
{
    QFETCH(QString, sql);
    QFETCH(QString, golden_file);
    KorvaneGUI window;
    QVERIFY(wait_first_result(window));
    widget<QLabel>(window, "status_label")->setText(marker);
    // Read before the store is changed, for the comparison at the end.
    const QStringList shown = view::urls(window);
    // Behind the window's back: the export reads the store, not the fields.
    QVERIFY(run_on_store(QStringLiteral("DELETE FROM websites; DELETE FROM settings;") + sql));

    const QString path = file_path(QStringLiteral("backup")); // no extension is added
    DialogDriver driver;
    driver.file = path;
    trigger(window, "export_action");

    QVERIFY(driver.boxes.isEmpty());
    QCOMPARE(file_bytes(path), golden(golden_file));
    QVERIFY(!QFile::exists(path + QStringLiteral(".json")));
    QCOMPARE(widget<QLabel>(window, "status_label")->text(),
             QStringLiteral("Database exported successfully"));
    // Exporting does not reload the list: the window still shows the sites from before the store
    // was changed, although the file holds the new ones.
    QCOMPARE(view::urls(window), shown);
}

void TestCommands::failed_export_keeps_the_earlier_file_data()
{
    QTest::addColumn<bool>("read_only_folder");
    QTest::newRow("write fails part-way") << false;
    // A writable file in a read-only folder is written in place: both are read-only here.
    QTest::newRow("read-only folder and file") << true;
}

void TestCommands::failed_export_keeps_the_earlier_file()
{
#ifndef Q_OS_UNIX
    QSKIP("needs POSIX file size limits");
#else
    QFETCH(bool, read_only_folder);
    if (read_only_folder && ::geteuid() == 0)
        QSKIP("folder permissions do not bind root");

    KorvaneGUI window;
    QVERIFY(wait_first_result(window));
    widget<QLabel>(window, "status_label")->setText(marker);
    const QString folder = file_path(QStringLiteral("backups"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/backup.json");
    // The user's earlier backup, shorter than the new export.
    const QByteArray earlier("{\"websites\": [], \"settings\": {}}");
    // These are 32 bytes, so the earlier backup would fit under the 64-byte limit set below; it is
    // the new export, with two sites and five settings, that does not.
    QVERIFY(write_bytes(path, earlier));

    DialogDriver driver;
    driver.file = path;
    if (read_only_folder) {
        QFile::setPermissions(path, QFile::ReadOwner);
        // The execute bit stays so that the file inside can still be reached; without the write
        // bit no file can be created, renamed or removed there.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        trigger(window, "export_action");
        // Given back before the checks, since a failing check returns at once and the temporary
        // folder could then not be deleted.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    } else {
        // No file may grow past 64 bytes: the export fails after its start.
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        // Only the soft limit goes down. A process may raise that again up to its hard limit, but
        // it could not undo a lowered hard limit without privileges.
        small.rlim_cur = 64;
        // Writing past the limit raises this signal, which ends the process by default. Ignored,
        // it lets the write fail with an error that the export can report.
        const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        // The limit holds for the whole process, so nothing but the export runs while it is in
        // force.
        trigger(window, "export_action");
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous_handler);
    }

    // Checked before the first box is looked at: QCOMPARE returns on a mismatch, so the index
    // below cannot run past an empty list.
    QCOMPARE(driver.boxes.size(), 1);
    // The reason passed is empty and so matches any text, because its wording depends on the
    // system. Title, icon, prefix and text format are still checked.
    const QString mismatch =
        error_box_mismatch(driver.boxes[0], QStringLiteral("Export Error"),
                           QStringLiteral("Failed to export database: "), QString());
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // The old bytes exactly: the backup was neither cut short nor partly overwritten.
    QCOMPARE(file_bytes(path), earlier);
    // Nothing half-written is left beside it either.
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("backup.json")});
    QCOMPARE(widget<QLabel>(window, "status_label")->text(), marker);
#endif
}

void TestCommands::export_onto_the_store_is_refused_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("the store file") << "store";
    QTest::newRow("a symbolic link to it") << "symlink";
    QTest::newRow("a hard link to it") << "hard link";
    QTest::newRow("a relative path to it") << "relative";
}

// On Windows the store's identity is its volume and file index, taken
// through a handle: the rows run there too.
void TestCommands::export_onto_the_store_is_refused()
{
    QFETCH(QString, target);
    KorvaneGUI window;
    QVERIFY(wait_first_result(window));
    widget<QLabel>(window, "status_label")->setText(marker);
    const QByteArray store_before = file_bytes(db_file());

    // The "store" row matches none of the branches below and keeps this path; the others replace
    // it with another way to reach the same file.
    QString path = db_file();
    if (target == QLatin1String("symlink")) {
        path = file_path(QStringLiteral("backup.json"));
#ifdef Q_OS_WIN
        // Windows lets only administrators and developer mode make them.
        if (!make_link(db_file(), path, true))
            QSKIP("symbolic links cannot be made here");
#else
        QVERIFY(make_link(db_file(), path, true));
#endif
    } else if (target == QLatin1String("hard link")) {
        path = file_path(QStringLiteral("backup.json"));
        // A hard link has a path of its own that leads nowhere near the store, so the file's
        // identity is all that gives it away. Links of this kind cannot cross file systems, so the
        // temporary folder has to be on the same one as the store.
        QVERIFY(make_link(db_file(), path, false));
    } else if (target == QLatin1String("relative")) {
        // Goes into the store's folder, out and in again, so the text differs from db_file() while
        // the file is the same. The names are spelled out and must follow the store's folder and
        // file name if those change.
        path = korvane::store::store_folder(korvane::build::store_home()) +
               QStringLiteral("/../.korvane/monitor.db");
    }
    DialogDriver driver;
    driver.file = path;
    trigger(window, "export_action");

    QCOMPARE(driver.boxes.size(), 1);
    const QString mismatch =
        error_box_mismatch(driver.boxes[0], QStringLiteral("Export Error"),
                           QStringLiteral("Failed to export database: "),
                           QStringLiteral(" is the program's own store; choose another file"));
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(file_bytes(db_file()), store_before);
    QCOMPARE(widget<QLabel>(window, "status_label")->text(), marker);
    // The store is still the program's: the next change is kept, and it opens again.
    click(window, "sound_button");
    // The seeded row 2|440|7|0|1 with the sound switched on.
    QCOMPARE(stored_settings(), QStringList{QStringLiteral("2|440|7|1|1")});
    QVERIFY(korvane::store::open_store(db_file()));
}

// Exporting again to the same backup replaces it: an existing file is not
// taken for the store.
void TestCommands::export_replaces_an_earlier_backup()
{
    KorvaneGUI window;
    QVERIFY(wait_first_result(window));
    // A copy exported to a new name gives the expected bytes, so no golden file is needed here.
    const QString fresh = file_path(QStringLiteral("fresh.json"));
    const QString backup = file_path(QStringLiteral("backup.json"));
    QVERIFY(write_bytes(backup, "{\"websites\": [], \"settings\": {}}"));
    {
        // The block ends this driver before the second export gets its own.
        DialogDriver driver;
        driver.file = fresh;
        trigger(window, "export_action");
        QVERIFY(driver.boxes.isEmpty());
    }
    // Replaces the success message of the first export; otherwise the last check would pass even
    // if the second export reported nothing.
    widget<QLabel>(window, "status_label")->setText(marker);

    DialogDriver driver;
    driver.file = backup;
    trigger(window, "export_action");

    QCOMPARE(driver.boxes.size(), 0);
    QCOMPARE(file_bytes(backup), file_bytes(fresh));
    QCOMPARE(widget<QLabel>(window, "status_label")->text(),
             QStringLiteral("Database exported successfully"));
}

// ---------------------------------------------------------------- import

void TestCommands::failed_import_leaves_everything_as_it_was_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("store_refuses_boom");

    const QByteArray site_c_json = "{\"url\": \"http://127.0.0.1:9/c\", \"enabled\": true}";
    // The second line has four spaces, the brace in column 5, "url" with its quotes in 6 to 10,
    // the colon in 11 and a space in 12. The closing brace stands in column 13, where a value
    // should be.
    QTest::newRow("not JSON") << QByteArray("{\"websites\": [\n    {\"url\": }\n]}")
                              << "the file is not valid JSON (line 2, column 13)" << false;
    QTest::newRow("not an object")
        << QByteArray("[]") << "the file does not hold a JSON object" << false;
    QTest::newRow("websites not a list")
        << QByteArray("{\"websites\": 5}") << "\"websites\" must be a list" << false;
    // Positions count from 0: the first site is complete, the second is websites[1].
    QTest::newRow("site without enabled")
        << QByteArray("{\"websites\": [" + site_c_json + ", {\"url\": \"http://127.0.0.1:9/d\"}]}")
        << "websites[1]: \"enabled\" is missing" << false;
    QTest::newRow("url not a text")
        << QByteArray("{\"websites\": [{\"url\": 5, \"enabled\": true}]}")
        << "websites[0]: \"url\" must be a text" << false;
    QTest::newRow("url twice") << QByteArray("{\"websites\": [" + site_c_json + ", " + site_c_json +
                                             "]}")
                               << "the address http://127.0.0.1:9/c is listed twice" << false;
    // The file's text is shown as it is, never drawn as markup.
    const QByteArray marked =
        "{\"url\": \"http://x/<b>BOLD</b><img src=\\\"file:///tmp/x.png\\\">\","
        " \"enabled\": true}";
    // The JSON escapes the quotes inside the address; the message shows the address as decoded,
    // without the backslashes.
    QTest::newRow("url twice, with markup")
        << QByteArray("{\"websites\": [" + marked + ", " + marked + "]}")
        << "the address http://x/<b>BOLD</b><img src=\"file:///tmp/x.png\"> is listed twice"
        << false;
    // Read past, these would leave the store empty and fill it with the
    // built-in sites.
    QTest::newRow("keys in another case")
        << QByteArray("{\"Websites\": [" + site_c_json +
                      "], \"Settings\": {\"interval_minutes\": 3}}")
        << "the key \"Websites\" should be \"websites\"" << false;
    QTest::newRow("no known key") << QByteArray("{\"sites\": [" + site_c_json + "]}")
                                  << "the file holds no websites or settings" << false;
    QTest::newRow("settings not an object")
        << QByteArray("{\"websites\": [" + site_c_json + "], \"settings\": [1]}")
        << "\"settings\" must be an object" << false;
    // The duration before it is valid. It must not be kept when the interval is refused, because
    // the settings are taken over together or not at all.
    QTest::newRow("setting a fraction")
        << QByteArray("{\"websites\": [" + site_c_json +
                      "], \"settings\": {\"beep_duration\": 1, \"interval_minutes\": 1.5}}")
        << "settings: \"interval_minutes\" must be a whole number" << false;
    // The deletes and the first insert have run when the store refuses.
    QTest::newRow("store refuses a site")
        << QByteArray("{\"websites\": [" + site_c_json +
                      ", {\"url\": \"http://127.0.0.1:9/boom\", \"enabled\": true}],"
                      " \"settings\": {\"interval_minutes\": 3}}")
        << "refused by the test" << true;
}

void TestCommands::failed_import_leaves_everything_as_it_was()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    QFETCH(bool, store_refuses_boom);

    KorvaneGUI window;
    // Added before the store's bytes are read, so the trigger is part of the state to compare
    // with. RAISE(ABORT) undoes only the statement that hit it and leaves the transaction open:
    // the deletes and the insert of c stay in force until the import itself rolls them back.
    if (store_refuses_boom)
        QVERIFY(
            run_on_store(QStringLiteral("CREATE TRIGGER refuse_boom BEFORE INSERT ON websites"
                                        " WHEN NEW.url = 'http://127.0.0.1:9/boom'"
                                        " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")));
    QVERIFY(wait_first_result(window));
    widget<QLabel>(window, "status_label")->setText(marker);
    const WindowState before(window);
    const QByteArray store_before = file_bytes(db_file());
    const QString path = file_path(QStringLiteral("import.json"));
    QVERIFY(write_bytes(path, file));

    DialogDriver driver;
    driver.file = path;
    QVERIFY(trigger_and_wait(window, "import_action"));

    QCOMPARE(driver.boxes.size(), 1);
    QCOMPARE(driver.boxes[0].title, QStringLiteral("Import Error"));
    QCOMPARE(driver.boxes[0].icon, QMessageBox::Critical);
    // The reason is searched for anywhere after the prefix, so other details may stand around it.
    const QString text = driver.boxes[0].text;
    QVERIFY2(text.startsWith(QStringLiteral("Failed to import database: ")), qPrintable(text));
    QVERIFY2(text.contains(reason), qPrintable(text));
    QCOMPARE(driver.boxes[0].format, Qt::PlainText);
    QCOMPARE(file_bytes(db_file()), store_before);
    verify_unchanged(before, window);

    // A later, unrelated commit stores only its own change.
    click(window, "sound_button");
    // Had the failed import left its transaction open, the click's commit would have taken the
    // half-done list along, and site_c would show here.
    QCOMPARE(stored_sites(), (QStringList{site_a + "|1", site_b + "|0"}));
    Settings expected = custom_settings();
    // The click turned the seeded sound from off to on; the other four values stay.
    expected.sound_enabled = true;
    QCOMPARE(stored_settings(), QStringList{row_text(settings_row(expected))});
}

void TestCommands::import_refuses_what_is_not_a_regular_file_data()
{
    QTest::addColumn<bool>("named_pipe");
    QTest::newRow("named pipe") << true;
    QTest::newRow("character device") << false;
}

void TestCommands::import_refuses_what_is_not_a_regular_file()
{
#ifndef Q_OS_UNIX
    QSKIP("needs POSIX named pipes and devices");
#else
    QFETCH(bool, named_pipe);
    KorvaneGUI window;
    QVERIFY(wait_first_result(window));
    widget<QLabel>(window, "status_label")->setText(marker);
    const WindowState before(window);
    const QByteArray store_before = file_bytes(db_file());
    // Reading this device gives an empty file without an error, so the check of the message below
    // tells a refusal by file type from a complaint about missing JSON.
    QString path = QStringLiteral("/dev/null");
    if (named_pipe) {
        path = file_path(QStringLiteral("pipe.json"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }
    // Opening a pipe waits for a writer: one comes after a second if a reader
    // is waiting by then, so that a window stuck in the open fails the test
    // instead of hanging it.
    std::thread writer([path, named_pipe] {
        if (!named_pipe)
            return;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        // With O_NONBLOCK, opening a pipe for writing fails at once when no reader has it open. In
        // the expected case the thread therefore just ends instead of waiting itself.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            return; // no reader: nothing is stuck
        const char text[] = "{\"websites\": []}";
        // One less than the array's size, to leave out the terminating zero. The result does not
        // matter, since the write is there only to free a stuck reader.
        [[maybe_unused]] const auto written = ::write(fd, text, sizeof text - 1);
        ::close(fd);
    });

    DialogDriver driver;
    driver.file = path;
    QVERIFY(trigger_and_wait(window, "import_action"));
    writer.join();

    QCOMPARE(driver.boxes.size(), 1);
    QCOMPARE(driver.boxes[0].title, QStringLiteral("Import Error"));
    QCOMPARE(driver.boxes[0].icon, QMessageBox::Critical);
    // The whole text, path included, not just its beginning as in the other failure tests.
    QCOMPARE(driver.boxes[0].text,
             QStringLiteral("Failed to import database: %1 is not a regular file").arg(path));
    QCOMPARE(file_bytes(db_file()), store_before);
    verify_unchanged(before, window);
    settings_kept_by_next_save(window, custom_settings());
#endif
}

void TestCommands::import_without_sites_gives_the_defaults_all_enabled()
{
    KorvaneGUI window;
    const QString path = file_path(QStringLiteral("import.json"));
    // An empty list is not taken literally: the built-in sites replace it, as they do in a reset.
    // The interval still comes from the file.
    QVERIFY(write_bytes(path, "{\"websites\": [], \"settings\": {\"interval_minutes\": 4}}"));
    DialogDriver driver;
    driver.file = path;
    QVERIFY(trigger_and_wait(window, "import_action"));

    QVERIFY(driver.boxes.isEmpty());
    const QStringList defaults = korvane::build::default_websites();
    QCOMPARE(view::urls(window), defaults);
    QCOMPARE(stored_sites(), site_rows(defaults, view::all_ticked(defaults.size())));
    QCOMPARE(view::ticks_in_order(window), view::all_ticked(defaults.size()));
    QCOMPARE(widget<QLabel>(window, "status_label")->text(),
             QStringLiteral("Database imported successfully"));
    // Polled, because the import only asks for the restart. Interval 4 shows that the new worker
    // got the imported setting and not the 7 held before.
    QTRY_VERIFY(worker_runs(window, defaults, 4, false));
}

void TestCommands::import_takes_the_enabled_flags_loosely()
{
    KorvaneGUI window;
    // Matched by position with `flags` below: 0, null and an empty text switch a site off, while
    // 1, true and a non-empty text switch it on. "no" therefore counts as on, since its meaning is
    // not looked at.
    const QStringList values{"0", "null", "\"\"", "\"no\"", "1", "true"};
    const QList<bool> flags{false, false, false, true, true, true};
    QStringList urls;
    QStringList elements;
    for (int i = 0; i < values.size(); ++i) {
        // The number keeps the addresses different; an address listed twice would make the import
        // fail.
        urls.append(QStringLiteral("http://127.0.0.1:9/flag-%1").arg(i));
        elements.append(
            QStringLiteral("{\"url\": \"%1\", \"enabled\": %2}").arg(urls.last(), values[i]));
    }
    const QString path = file_path(QStringLiteral("import.json"));
    QVERIFY(write_bytes(path,
                        QStringLiteral("{\"websites\": [%1]}").arg(elements.join(", ")).toUtf8()));
    DialogDriver driver;
    driver.file = path;
    QVERIFY(trigger_and_wait(window, "import_action"));

    QVERIFY(driver.boxes.isEmpty());
    QCOMPARE(view::urls(window), urls);
    QCOMPARE(stored_sites(), site_rows(urls, flags));
    QCOMPARE(view::ticks_in_order(window), flags);
    QCOMPARE(widget<QLabel>(window, "status_label")->text(),
             QStringLiteral("Database imported successfully"));
    // The first three sites are off, so the worker gets the last three. The file has no settings,
    // which leaves the interval at the seeded 7.
    QTRY_VERIFY(worker_runs(window, urls.mid(3), 7, false));
}

void TestCommands::import_settings_data()
{
    // Pasted in directly after the list of sites, which is why the texts begin with a comma. The
    // "absent" row pastes nothing, so the key is missing altogether.
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("button");

    // The window holds 2|440|7|1|1 (tone switched on) when importing.
    QTest::newRow("only interval")
        << QByteArray(", \"settings\": {\"interval_minutes\": 3}") << "2|440|3|1|1" << sound_on;
    QTest::newRow("sound off") << QByteArray(", \"settings\": {\"sound_enabled\": false}")
                               << "2|440|7|0|1" << sound_off;
    // Numbers may come as text, with spaces around them, or as reals without a fraction: " 4 " is
    // stored as 4 and 880.0 as 880.
    QTest::newRow("all five, as text and reals")
        << QByteArray(", \"settings\": {\"beep_duration\": \"5\", \"beep_frequency\": 880.0,"
                      " \"interval_minutes\": \" 4 \", \"sound_enabled\": 0,"
                      " \"timeout_seconds\": 2}")
        << "5|880|4|0|2" << sound_off;
    QTest::newRow("absent") << QByteArray() << "2|440|7|1|1" << sound_on;
    QTest::newRow("empty object") << QByteArray(", \"settings\": {}") << "2|440|7|1|1" << sound_on;
}

void TestCommands::import_settings()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, expected);
    QFETCH(QString, button);

    KorvaneGUI window;
    // Moves the window away from the seeded sound setting. Rows that leave the sound out must then
    // end with it on, which shows that the gaps are filled from what the window holds now.
    click(window, "sound_button");
    QCOMPARE(widget<QPushButton>(window, "sound_button")->text(), sound_on);
    const QString path = file_path(QStringLiteral("import.json"));
    QVERIFY(write_bytes(path, "{\"websites\": [{\"url\": \"http://127.0.0.1:9/c\", \"enabled\": "
                              "true}]" +
                                  settings + "}"));
    DialogDriver driver;
    driver.file = path;
    QVERIFY(trigger_and_wait(window, "import_action"));

    QVERIFY(driver.boxes.isEmpty());
    QCOMPARE(stored_settings(), QStringList{expected});
    // As a row, the text '5' and the number 5 look the same; typeof() tells them apart and shows
    // that the values were converted before they were stored.
    QCOMPARE(stored_rows("SELECT typeof(beep_duration), typeof(beep_frequency),"
                         " typeof(interval_minutes), typeof(sound_enabled),"
                         " typeof(timeout_seconds) FROM settings"),
             QStringList{QStringLiteral("integer|integer|integer|integer|integer")});
    // Index 3 is left out below: the sound flag has no input field and shows on the button.
    const QStringList numbers = expected.split(QLatin1Char('|'));
    QCOMPARE(view::settings_texts(window),
             (QStringList{numbers[0], numbers[1], numbers[2], numbers[4]}));
    QCOMPARE(widget<QPushButton>(window, "sound_button")->text(), button);
    QCOMPARE(widget<QLabel>(window, "status_label")->text(),
             QStringLiteral("Database imported successfully"));
    QTRY_VERIFY(worker_runs(window, {site_c}, numbers[2].toLongLong(), false));
    // worker_runs() does not look at the timeout. It has just found a worker, so there is one to
    // ask.
    QCOMPARE(window.session().monitor_worker()->timeout_seconds, numbers[4].toLongLong());
    settings_kept_by_next_save(window, settings_of(expected));
}

void TestCommands::import_accepts_a_byte_order_mark()
{
    KorvaneGUI window;
    const QString path = file_path(QStringLiteral("import.json"));
    // The three bytes before the brace are the UTF-8 byte order mark, which JSON itself does not
    // allow. The address must still be read as UTF-8 after it: C3 A9 is é.
    QVERIFY(write_bytes(path, "\xEF\xBB\xBF{\"websites\": [{\"url\": "
                              "\"http://127.0.0.1:9/caf\xC3\xA9\", \"enabled\": false}]}"));
    DialogDriver driver;
    driver.file = path;
    QVERIFY(trigger_and_wait(window, "import_action"));

    QVERIFY(driver.boxes.isEmpty());
    const QString cafe = QString::fromUtf8("http://127.0.0.1:9/café");
    QCOMPARE(view::urls(window), QStringList{cafe});
    QCOMPARE(stored_sites(), QStringList{cafe + "|0"});
    QCOMPARE(widget<QLabel>(window, "status_label")->text(),
             QStringLiteral("Database imported successfully"));
}

// The import runs beside the window: the status line says so until the
// import's own message replaces it, and a result arriving meanwhile belongs
// to the list it was made for, which the window still shows.
void TestCommands::import_shows_importing_and_a_result_meanwhile_counts_its_own_list()
{
    KorvaneGUI window; // store: a (on), b (off)
    const QString path = file_path(QStringLiteral("import.json"));
    QVERIFY(write_bytes(path, "{\"websites\": [{\"url\": \"http://127.0.0.1:9/c\", "
                              "\"enabled\": true}]}"));
    DialogDriver driver;
    driver.file = path;
    // Not trigger_and_wait(): the checks that follow have to run while the import is still under
    // way.
    trigger(window, "import_action");

    QCOMPARE(widget<QLabel>(window, "status_label")->text(), QStringLiteral("Importing\u2026"));
    QCOMPARE(view::urls(window), (QStringList{site_a, site_b}));
    // A result for the old list. The count is 1 because a is the only enabled site; b is switched
    // off, so it shows yellow and is not counted.
    korvane::testing::deliver_result(window, {}, {site_a, site_b});
    QCOMPARE(widget<QLabel>(window, "status_display")->text(),
             QStringLiteral("1 SITE(S) UNAVAILABLE"));
    QCOMPARE(view::dot(window, site_a), view::Dot::red);
    QCOMPARE(view::dot(window, site_b), view::Dot::yellow);
    QCOMPARE(widget<QLabel>(window, "status_label")->text(), QStringLiteral("Importing\u2026"));
    // The edits wait: the box shows the flag again, the typed address stays.
    view::checkbox(window, 0)->click();
    QVERIFY(view::ticked(window, site_a));
    widget<QLineEdit>(window, "site_input")->setText(QStringLiteral("127.0.0.1:9/typed"));
    click(window, "add_button");
    QCOMPARE(view::urls(window), (QStringList{site_a, site_b}));
    QCOMPARE(widget<QLineEdit>(window, "site_input")->text(), QStringLiteral("127.0.0.1:9/typed"));

    // Polling lets the event loop run, which gives the import its chance to finish and replace the
    // list.
    QTRY_COMPARE(widget<QLabel>(window, "status_label")->text(),
                 QStringLiteral("Database imported successfully"));
    QVERIFY(driver.boxes.isEmpty());
    QCOMPARE(view::urls(window), QStringList{site_c});
    QCOMPARE(stored_sites(), QStringList{site_c + "|1"});
    // The new site was not in that result: red, and not flashing.
    QCOMPARE(view::dot(window, site_c), view::Dot::red);
    QVERIFY(korvane::testing::rows_of(window).flashing_rows().isEmpty());
}

void TestCommands::export_then_import_gives_the_same_store()
{
    // Addresses with non-ASCII text, quotes and a backslash, which the export must escape and the
    // import must read back. They are not in alphabetical order and the flags alternate, so a list
    // that came back sorted, or with its flags shifted by one, would not match.
    const QStringList urls{QString::fromUtf8("http://127.0.0.1:9/例え/\xF0\x9F\x98\x80"), site_c,
                           QStringLiteral("http://127.0.0.1:9/q?\"x\"=\\"), site_a};
    const QList<bool> flags{false, true, false, true};
    Settings settings;
    settings.beep_duration = 4;
    settings.beep_frequency = 1234;
    settings.interval_minutes = 9;
    settings.timeout_seconds = 2;
    settings.sound_enabled = false;
    std::vector<Site> sites;
    for (int i = 0; i < urls.size(); ++i)
        sites.push_back({urls[i], flags[i]});
    // Replaces what init() seeded, before the window is made, so the window loads this list.
    seed_store(sites, settings);

    KorvaneGUI window;
    const QString path = file_path(QStringLiteral("round.json"));
    {
        DialogDriver driver;
        driver.file = path;
        trigger(window, "export_action");
        QVERIFY(driver.boxes.isEmpty());
    }
    // Something else in the store meanwhile.
    QVERIFY(run_on_store(
        QStringLiteral("DELETE FROM websites;"
                       " INSERT INTO websites (url) VALUES ('http://127.0.0.1:9/other');"
                       " UPDATE settings SET interval_minutes = 99, sound_enabled = 1;")));
    {
        DialogDriver driver;
        driver.file = path;
        QVERIFY(trigger_and_wait(window, "import_action"));
        QVERIFY(driver.boxes.isEmpty());
    }

    QCOMPARE(view::urls(window), urls);
    QCOMPARE(view::ticks_in_order(window), flags);
    QCOMPARE(stored_sites(), site_rows(urls, flags));
    // The sound is missing here because it shows on the button, which is checked next.
    QCOMPARE(view::settings_texts(window), (QStringList{"4", "1234", "9", "2"}));
    QCOMPARE(widget<QPushButton>(window, "sound_button")->text(), sound_off);
    // The file's values have won over the interval of 99 and the sound that were written into the
    // store between export and import.
    QCOMPARE(stored_settings(), QStringList{row_text(settings_row(settings))});
    settings_kept_by_next_save(window, settings);
}

void TestCommands::exported_store_without_settings_imports_with_current_ones()
{
    KorvaneGUI window;
    // The window has already loaded the row, so from here on it alone still holds the settings.
    QVERIFY(run_on_store(QStringLiteral("DELETE FROM settings")));
    const QString path = file_path(QStringLiteral("no-settings.json"));
    {
        DialogDriver driver;
        driver.file = path;
        trigger(window, "export_action");
    }
    // Without a row the export writes an empty object and no defaults, so the import below finds
    // nothing to change in the settings.
    QVERIFY(file_bytes(path).contains("\"settings\": {}"));
    {
        DialogDriver driver;
        driver.file = path;
        QVERIFY(trigger_and_wait(window, "import_action"));
        QVERIFY(driver.boxes.isEmpty());
    }
    QCOMPARE(view::settings_texts(window), (QStringList{"2", "440", "7", "1"}));
    QCOMPARE(widget<QPushButton>(window, "sound_button")->text(), sound_off);
    // The import has written the missing row again, from the values the window holds.
    QCOMPARE(stored_settings(), QStringList{row_text(settings_row(custom_settings()))});
    QCOMPARE(stored_sites(), (QStringList{site_a + "|1", site_b + "|0"}));
    settings_kept_by_next_save(window, custom_settings());
}

// ---------------------------------------------------------------- reset

void TestCommands::reset_answered_otherwise_changes_nothing_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("No") << int(QMessageBox::No);
    // Closing the box without choosing must count as No.
    QTest::newRow("box closed") << int(QMessageBox::NoButton);
}

void TestCommands::reset_answered_otherwise_changes_nothing()
{
    QFETCH(int, answer);
    KorvaneGUI window;
    QVERIFY(wait_first_result(window));
    widget<QLabel>(window, "status_label")->setText(marker);
    const WindowState before(window);
    const QByteArray store_before = file_bytes(db_file());

    DialogDriver driver;
    driver.answer = QMessageBox::StandardButton(answer);
    QVERIFY(trigger_and_wait(window, "reset_action"));

    QCOMPARE(driver.boxes.size(), 1);
    QCOMPARE(driver.boxes[0].title, QStringLiteral("Confirm Reset"));
    QCOMPARE(driver.boxes[0].text,
             QStringLiteral("Are you sure you want to reset the database? All current websites "
                            "and settings will be lost."));
    QCOMPARE(driver.boxes[0].icon, QMessageBox::Question);
    // Pressing Enter without reading must not delete anything.
    QCOMPARE(driver.boxes[0].default_button, QMessageBox::No);
    verify_unchanged(before, window);
    QCOMPARE(file_bytes(db_file()), store_before);
    settings_kept_by_next_save(window, custom_settings());
}

void TestCommands::reset_restores_defaults_data()
{
    // `paused` must survive the reset, while `tone_off` must not: in that row the sound has to
    // come back on with the defaults.
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("tone_off");
    QTest::newRow("running, tone on") << false << false;
    QTest::newRow("paused") << true << false;
    QTest::newRow("tone off") << false << true;
}

void TestCommands::reset_restores_defaults()
{
    QFETCH(bool, paused);
    QFETCH(bool, tone_off);

    KorvaneGUI window; // store: a (on), b (off), settings 2|440|7|0|1
    // The seeded sound is off, so the click is what makes the "tone on" rows.
    if (!tone_off)
        click(window, "sound_button");
    QCOMPARE(widget<QPushButton>(window, "sound_button")->text(), tone_off ? sound_off : sound_on);
    // The first result is in, so the banner only changes through a new one.
    QTRY_COMPARE(widget<QLabel>(window, "status_display")->text(),
                 QStringLiteral("1 SITE(S) UNAVAILABLE"));
    QCOMPARE(widget<QLabel>(window, "status_label")->text(),
             QStringLiteral("1 site(s) unavailable"));
    if (paused)
        click(window, "pause_button");
    // Read after the pause click, so it is what the paused window shows.
    const QString banner = widget<QLabel>(window, "status_display")->text();

    DialogDriver driver;
    driver.answer = QMessageBox::Yes;
    QVERIFY(trigger_and_wait(window, "reset_action"));

    // Just the question; a failure would have added a second box.
    QCOMPARE(driver.boxes.size(), 1);
    const QStringList defaults = korvane::build::default_websites();
    QCOMPARE(view::urls(window), defaults);
    QCOMPARE(stored_sites(), site_rows(defaults, view::all_ticked(defaults.size())));
    QCOMPARE(view::ticks_in_order(window), view::all_ticked(defaults.size()));
    // The default settings as a row: duration 10, frequency 1000, interval 15, sound on, timeout
    // 10.
    QCOMPARE(stored_settings(), QStringList{QStringLiteral("10|1000|15|1|10")});
    QCOMPARE(view::settings_texts(window), (QStringList{"10", "1000", "15", "10"}));
    QCOMPARE(widget<QPushButton>(window, "sound_button")->text(), sound_on);
    QCOMPARE(widget<QLabel>(window, "status_label")->text(),
             QStringLiteral("Database reset to defaults"));
    QCOMPARE(view::paused(window), paused);
    // The pause is checked on the new worker as well: a reset that restarted it running would
    // start sweeping although the window says paused.
    QTRY_VERIFY(worker_runs(window, defaults, 15, paused));
    if (paused) {
        // A paused worker does not sweep: the banner and the status line
        // keep what they showed, no new result has come.
        QCOMPARE(widget<QLabel>(window, "status_display")->text(), banner);
        QCOMPARE(widget<QLabel>(window, "status_label")->text(),
                 QStringLiteral("Database reset to defaults"));
    }
    // A default Settings holds the same five defaults, so the click must store 10|1000|15|0|10.
    settings_kept_by_next_save(window, Settings{});
}

void TestCommands::failed_reset_leaves_everything_as_it_was()
{
    KorvaneGUI window;
    // Refuses the third built-in site, not the first, so that earlier work of the reset has to be
    // undone. Like the trigger in the failed import, it is added before the store's bytes are
    // read.
    QVERIFY(run_on_store(QStringLiteral("CREATE TRIGGER refuse_default BEFORE INSERT ON websites"
                                        " WHEN NEW.url = '%1'"
                                        " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                             .arg(korvane::build::default_websites().value(2))));
    QVERIFY(wait_first_result(window));
    widget<QLabel>(window, "status_label")->setText(marker);
    const WindowState before(window);
    const QByteArray store_before = file_bytes(db_file());

    DialogDriver driver;
    driver.answer = QMessageBox::Yes;
    QVERIFY(trigger_and_wait(window, "reset_action"));

    // The question comes first and the error second, hence index 1 below.
    QCOMPARE(driver.boxes.size(), 2);
    const QString mismatch = error_box_mismatch(driver.boxes[1], QStringLiteral("Reset Error"),
                                                QStringLiteral("Failed to reset database: "),
                                                QStringLiteral("refused by the test"));
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QCOMPARE(file_bytes(db_file()), store_before);
    verify_unchanged(before, window);

    settings_kept_by_next_save(window, custom_settings());
    // The click saved the sound alone: the sites that the reset was about to replace are still
    // stored.
    QCOMPARE(stored_sites(), (QStringList{site_a + "|1", site_b + "|0"}));
}

// The store refuses everything after the command's commit, as when another
// program takes the lock at that moment: the command still succeeded, and
// the window must show what the store holds.
void TestCommands::store_refusing_after_the_commit_data()
{
    QTest::addColumn<bool>("importing");
    QTest::newRow("import") << true;
    QTest::newRow("reset") << false;
}

namespace {

// SQLite asks this callback while it compiles a statement, not while it runs it. The flag is
// therefore set when the COMMIT is prepared; that statement is let through, and those compiled on
// this connection afterwards are denied.
int refuse_after_commit(void *data, int action, const char *what, const char *, const char *,
                        const char *)
{
    auto *committed = static_cast<bool *>(data);
    if (*committed)
        return SQLITE_DENY;
    // For a transaction the first text names the operation, such as BEGIN or COMMIT. It can be
    // null for other actions, so it is tested before the comparison.
    if (action == SQLITE_TRANSACTION && what && qstrcmp(what, "COMMIT") == 0)
        *committed = true;
    return SQLITE_OK;
}

} // namespace

void TestCommands::store_refusing_after_the_commit()
{
    QFETCH(bool, importing);
    KorvaneGUI window;
    QVERIFY(wait_first_result(window));
    widget<QLabel>(window, "status_label")->setText(marker);
    const QString path = file_path(QStringLiteral("import.json"));
    QVERIFY(write_bytes(path, "{\"websites\": [{\"url\": \"http://127.0.0.1:9/c\", "
                              "\"enabled\": false}], \"settings\": {\"interval_minutes\": 3}}"));

    // One driver serves both rows: the import uses the file, the reset the answer.
    DialogDriver driver;
    driver.file = path;
    driver.answer = QMessageBox::Yes;
    bool committed = false;
    // Set on the window's own connection only. The probes open connections of their own and can
    // still read the store.
    sqlite3_set_authorizer(window.session().connection(), refuse_after_commit, &committed);
    if (importing)
        QVERIFY(trigger_and_wait(window, "import_action"));
    else
        QVERIFY(trigger_and_wait(window, "reset_action"));
    // The window has to be able to save again for the last check.
    sqlite3_set_authorizer(window.session().connection(), nullptr, nullptr);

    // Without this the test could pass although no COMMIT was ever seen and nothing was refused.
    QVERIFY(committed);
    const QStringList defaults = korvane::build::default_websites();
    const QStringList sites = importing ? QStringList{site_c + "|0"}
                                        : site_rows(defaults, view::all_ticked(defaults.size()));
    // The import brings only an interval, so the seeded 2|440|7|0|1 becomes 2|440|3|0|1.
    const QString settings =
        importing ? QStringLiteral("2|440|3|0|1") : QStringLiteral("10|1000|15|1|10");
    QCOMPARE(stored_sites(), sites);
    QCOMPARE(stored_settings(), QStringList{settings});
    // The reset's question is allowed; an error box is not, because the command did succeed. The
    // box's text is printed if one appears.
    for (const DialogDriver::Box &box : qAsConst(driver.boxes))
        QVERIFY2(box.icon == QMessageBox::Question, qPrintable(box.text));
    QCOMPARE(widget<QLabel>(window, "status_label")->text(),
             importing ? QStringLiteral("Database imported successfully")
                       : QStringLiteral("Database reset to defaults"));
    QCOMPARE(site_rows(view::urls(window), view::ticks_in_order(window)), sites);
    const QStringList numbers = settings.split(QLatin1Char('|'));
    QCOMPARE(view::settings_texts(window),
             (QStringList{numbers[0], numbers[1], numbers[2], numbers[4]}));
    QCOMPARE(widget<QPushButton>(window, "sound_button")->text(), importing ? sound_off : sound_on);
    // The import leaves its single site switched off, and a worker must follow all the same.
    QTRY_VERIFY(!window.session().restart_pending() && window.session().monitor_worker());

    // The next edit keeps the committed state instead of writing an older one back.
    settings_kept_by_next_save(window, settings_of(settings));
    QCOMPARE(stored_sites(), sites);
}

// ---------------------------------------------------------------- folder

void TestCommands::open_folder_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("opened");

    // The opener writes two lines, the number of its arguments and the first of them. @RECORD@
    // stands for a path in the temporary folder, which is new for each row and so is filled in by
    // the test. The shell is named by its full path and printf is built into the usual shells, so
    // the script works with the PATH cut down below.
    const QString record = QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '@RECORD@'\n");
    QTest::newRow("opener records its argument") << record + "exit 0\n" << true;
    // Still counts as opened: the command reports success once the opener has started, whatever
    // status it ends with later.
    QTest::newRow("opener ends with an error status") << record + "exit 3\n" << true;
    // An empty script means that no program is written, so the folder on PATH stays empty.
    QTest::newRow("no opener on PATH") << QString() << false;
}

void TestCommands::open_folder()
{
#if !defined(Q_OS_UNIX)
    QSKIP("the child process is started on POSIX systems only");
#else
    QFETCH(QString, script);
    QFETCH(bool, opened);
#ifdef Q_OS_MACOS
    const QString opener = QStringLiteral("open");
#else
    const QString opener = QStringLiteral("xdg-open");
#endif

    KorvaneGUI window;
    QVERIFY(wait_first_result(window));
    widget<QLabel>(window, "status_label")->setText(marker);
    const QString bin = file_path(QStringLiteral("bin"));
    QVERIFY(QDir().mkdir(bin));
    const QString record = file_path(QStringLiteral("record"));
    if (!script.isEmpty()) {
        const QString program = bin + QLatin1Char('/') + opener;
        QVERIFY(write_bytes(program, script.replace(QStringLiteral("@RECORD@"), record).toUtf8()));
        // The execute bit is needed for the script to be started as a program.
        QVERIFY(
            QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // Only the stand-in can be found: never the desktop's own opener.
    qputenv("PATH", QFile::encodeName(bin));

    DialogDriver driver;
    trigger(window, "open_folder_action");

    if (opened) {
        // Once the opener has started: its end is not waited for.
        QCOMPARE(widget<QLabel>(window, "status_label")->text(),
                 QStringLiteral("Database folder opened"));
        const QString folder = korvane::store::store_folder(korvane::build::store_home());
        // Polled, as the opener writes its record in its own time. The leading 1 shows that the
        // folder came as one argument, not split up.
        QTRY_COMPARE(QString::fromUtf8(file_bytes(record)), QStringLiteral("1\n%1\n").arg(folder));
        QVERIFY(driver.boxes.isEmpty());
        return;
    }
    // A failed start may be reported after trigger() has returned, so the box is waited for.
    QTRY_COMPARE(driver.boxes.size(), 1);
    QCOMPARE(driver.boxes[0].title, QStringLiteral("Open Folder Error"));
    QCOMPARE(driver.boxes[0].icon, QMessageBox::Warning);
    QVERIFY2(driver.boxes[0].text.startsWith(QStringLiteral("Could not open database folder: ")),
             qPrintable(driver.boxes[0].text));
    // The message names the program that could not be started.
    QVERIFY2(driver.boxes[0].text.contains(opener), qPrintable(driver.boxes[0].text));
    QCOMPARE(driver.boxes[0].format, Qt::PlainText);
    // Leaves time for a late message, so the marker check also catches a success reported after
    // the error box.
    QTest::qWait(50);
    QCOMPARE(widget<QLabel>(window, "status_label")->text(), marker);
    QVERIFY(!QFile::exists(record));
#endif
}

KORVANE_TEST_MAIN(TestCommands)
#include "test_commands.moc"
