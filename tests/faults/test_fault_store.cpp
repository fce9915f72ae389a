// The store under real faults of the system: a file that is no database or
// is damaged, permissions that forbid writing (as an unprivileged user, since
// root ignores them), a write lock held by the sqlite3 command, and a
// filesystem with no space left.
//
// At start the program (the loopback build of it) must end with its one-line
// report and leave the file as it was, unless it has nothing to write and so
// can start. While running, a change the store refuses must fail visibly,
// the window must go on, and the store must hold exactly what was last
// committed; once the store takes changes again, the next save keeps them.

#include "storage/json_io.h"
#include "tests/faults/fault_support.h"
#include "tests/faults/store_fixture.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <csignal>

using namespace korvane::faults;

namespace {

const QString failure_text = QStringLiteral("Could not save changes");

// The program's own lines on standard error; Qt may add notes of its own.
QStringList program_report(const QByteArray &standard_error)
{
    QStringList lines;
    for (const QString &line : QString::fromLocal8Bit(standard_error).split('\n')) {
        if (line.startsWith(QLatin1String("korvane: ")))
            lines.append(line);
    }
    return lines;
}

void flip_bit(const QString &path, qint64 offset, char mask)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.seek(offset));
    char byte = 0;
    QVERIFY(file.getChar(&byte));
    QVERIFY(file.seek(offset));
    QVERIFY(file.putChar(char(byte ^ mask)));
}

// The window in a process of its own, answering one command at a time.
class Driver {
public:
    bool start(const Home &home)
    {
        start_as_user(process_, home, QStringLiteral(KORVANE_FAULT_STORE_DRIVER));
        return process_.waitForStarted(5000) && next_line().startsWith("ready");
    }
    // The reply's fields: "done", ms, status line (or "state", sites, settings).
    QStringList command(const QString &line)
    {
        process_.write(line.toUtf8() + '\n');
        return next_line().split('\t');
    }
    bool quit()
    {
        process_.write("quit\n");
        process_.closeWriteChannel();
        const bool clean = process_.waitForFinished(20000) &&
                           process_.exitStatus() == QProcess::NormalExit &&
                           process_.exitCode() == 0;
        for (const QByteArray &line : process_.readAllStandardOutput().split('\n')) {
            if (line.startsWith("asked\t"))
                asked_ = QString::fromUtf8(line.mid(6));
        }
        return clean;
    }
    // The text of the box that asked whether to quit anyway, if one did.
    QString asked() const { return asked_; }
    // How the process ended, for the matrix.
    QString exit_text() const
    {
        if (process_.state() != QProcess::NotRunning)
            return QStringLiteral("still running");
        if (process_.exitStatus() == QProcess::CrashExit)
            return QStringLiteral("crashed (signal %1)").arg(process_.exitCode());
        return QStringLiteral("status %1").arg(process_.exitCode());
    }
    ~Driver()
    {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    QString errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }

private:
    QString next_line()
    {
        QElapsedTimer waited;
        waited.start();
        while (!process_.canReadLine() && waited.elapsed() < 30000 &&
               process_.state() == QProcess::Running)
            process_.waitForReadyRead(100);
        return QString::fromUtf8(process_.readLine()).trimmed();
    }
    QProcess process_;
    QString asked_;
};

// The stored sites as the window lists them, "url|flag" joined by blanks.
QString stored_sites(const QStringList &content)
{
    QStringList sites;
    for (const QString &line : content) {
        if (line.startsWith(QLatin1String("site ")))
            sites.append(line.mid(5));
    }
    return sites.join(' ');
}

QString stored_settings(const QStringList &content)
{
    for (const QString &line : content) {
        if (line.startsWith(QLatin1String("settings ")))
            return line.mid(9);
    }
    return {};
}

} // namespace

class TestFaultStore : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (is_root()) {
            QProcess check;
            check.start(QStringLiteral("setpriv"), {"--version"});
            QVERIFY2(check.waitForFinished(5000) && check.exitCode() == 0,
                     "setpriv is needed to run the program as an unprivileged user");
        }
    }

    void fault_at_start_data()
    {
        QTest::addColumn<QString>("fault");
        // "ends": with the one-line report; "runs": nothing needs writing.
        QTest::addColumn<QString>("expected");
        // What a start that runs says on standard error (once); empty: nothing.
        QTest::addColumn<QString>("note");
        const auto row = [](const char *name, const char *fault, const char *expected,
                            const char *note = "") {
            QTest::newRow(name) << QString::fromLatin1(fault) << QString::fromLatin1(expected)
                                << QString::fromLatin1(note);
        };
        row("file not a database", "text", "ends");
        row("truncated database", "truncated", "ends");
        row("bit flipped in the header", "flip header", "ends");
        row("bit flipped in a page header", "flip page", "ends");
        // SQLite keeps no checksums: a flip inside a stored text is not seen.
        row("bit flipped inside a URL", "flip text", "runs");
        // Opened read-only; reading and an empty commit need no write access.
        row("read-only file, complete store", "read-only file", "runs");
        row("read-only file, settings row missing", "read-only file, no settings", "ends");
        row("read-only folder, complete store", "read-only folder", "runs");
        row("read-only folder, no store yet", "read-only empty folder", "ends");
        // An earlier release's store is laid out as this one's: only its
        // version number is not written.
        row("read-only file, store of an earlier release", "read-only file, earlier", "runs");
        row("read-only folder, store of an earlier release", "read-only folder, earlier", "runs");
        row("store of a newer release", "newer", "ends");
        row("locked by the sqlite3 command", "locked", "ends");
        row("disk full, settings row missing", "full", "ends");
        row("disk full, complete store", "full complete", "runs");
        // Others may read the store, and no one can change that: it is read
        // as it is, and the user is told.
        row("loose permissions on a read-only filesystem", "loose, read-only filesystem", "runs",
            "permissions cannot be tightened");
        // A folder another user owns and leaves open is theirs to change:
        // the store is not kept where someone else can swap it.
        row("loose folder of another owner", "foreign folder", "ends");
        // The link's target (here the whole home) keeps its permissions.
        row("store folder is a link to the home", "folder link", "runs", "is a link to");
        // SQLite would take either, and write a journal beside /dev/null.
        row("store is a link to /dev/null", "null link", "ends");
        row("store is a FIFO", "fifo", "ends");
    }
    void fault_at_start()
    {
        QFETCH(QString, fault);
        QFETCH(QString, expected);
        QFETCH(QString, note);
#ifdef Q_OS_WIN
        // Only the damaged files are faults Windows has too.
        if (fault.startsWith(QLatin1String("read-only")) || fault.startsWith(QLatin1String("full")))
            QSKIP("needs POSIX file modes or a small mounted filesystem, Linux only");
        if (fault == QLatin1String("loose, read-only filesystem"))
            QSKIP("needs POSIX file modes and a small mounted filesystem, Linux only");
        if (fault == QLatin1String("null link") || fault == QLatin1String("fifo"))
            QSKIP("needs /dev/null and FIFOs, Linux only");
        if (fault == QLatin1String("folder link") || fault == QLatin1String("foreign folder"))
            QSKIP("needs POSIX file modes and symbolic links");
        if (fault == QLatin1String("locked"))
            QSKIP("needs the sqlite3 command, not found on Windows");
#endif
        Home home;
        QVERIFY(home.valid());
        std::unique_ptr<SmallDisk> disk;
        LockHolder lock;

        if (fault.startsWith(QLatin1String("full")) ||
            fault == QLatin1String("loose, read-only filesystem")) {
            disk = std::make_unique<SmallDisk>(
                home.folder(), 64, fault.startsWith(QLatin1String("full")) ? 0700 : 0755);
            if (!disk->mounted())
                QSKIP("a small filesystem cannot be mounted here (needs root)");
        }
        if (fault == QLatin1String("text")) {
            QVERIFY(korvane::testing::write_file(home.file(), "my notes, not a database\n"));
            home.hand_over();
        } else if (fault == QLatin1String("null link") || fault == QLatin1String("fifo")) {
            QVERIFY(QDir().mkpath(home.folder()));
#ifndef Q_OS_WIN
            const QByteArray native = QFile::encodeName(home.file());
            QVERIFY(fault == QLatin1String("fifo")
                        ? ::mkfifo(native.constData(), 0600) == 0
                        : ::symlink("/dev/null", native.constData()) == 0);
#endif
            home.hand_over();
        } else if (fault == QLatin1String("folder link")) {
            QVERIFY(QFile::link(home.path(), home.folder()));
            home.seed();
        } else if (fault != QLatin1String("read-only empty folder")) {
            home.seed(fault != QLatin1String("full") &&
                      fault != QLatin1String("read-only file, no settings"));
        } else {
            QVERIFY(QDir().mkpath(home.folder()));
            home.hand_over();
        }

        if (fault.endsWith(QLatin1String("earlier")) || fault == QLatin1String("newer")) {
            const qint64 version = fault == QLatin1String("newer")
                                       ? qint64(korvane::store::store_migrations().size()) + 1
                                       : 0;
            QVERIFY(korvane::testing::Probe(home.file())
                        .exec(QStringLiteral("PRAGMA user_version = %1").arg(version)));
        }
        if (fault == QLatin1String("truncated")) {
            QFile file(home.file());
            QVERIFY(file.resize(file.size() / 2));
        } else if (fault == QLatin1String("flip header")) {
            flip_bit(home.file(), 0, 0x01); // "SQLite format 3" no more
        } else if (fault == QLatin1String("flip page")) {
            flip_bit(home.file(), 4096, 0x08); // the kind of the second page
        } else if (fault == QLatin1String("flip text")) {
            const qint64 at = korvane::testing::file_bytes(home.file()).indexOf("kept-3");
            QVERIFY(at > 0);
            flip_bit(home.file(), at, 0x01); // "kept" becomes "jept"
        } else if (fault.startsWith(QLatin1String("read-only file"))) {
            QVERIFY(set_mode(home.file(), 0444));
        } else if (fault.startsWith(QLatin1String("read-only"))) {
            QVERIFY(set_mode(home.folder(), 0555));
        } else if (fault == QLatin1String("locked")) {
            QVERIFY(lock.hold(home.file()));
        } else if (fault.startsWith(QLatin1String("full"))) {
            QVERIFY(disk->fill() >= 0);
        } else if (fault == QLatin1String("foreign folder")) {
            if (!is_root())
                QSKIP("needs root, to give the folder to another owner");
#ifndef Q_OS_WIN
            QVERIFY(::chown(QFile::encodeName(home.folder()).constData(), 0, 0) == 0);
#endif
            QVERIFY(set_mode(home.folder(), 0777));
        } else if (fault == QLatin1String("loose, read-only filesystem")) {
            QVERIFY(set_mode(home.file(), 0644));
            QVERIFY(set_mode(home.folder(), 0755));
            QVERIFY(disk->make_read_only());
        }
        // A FIFO cannot be read without a writer: there the folder's entries,
        // and whether a journal appeared beside /dev/null, stand for the file.
        const bool special = fault == QLatin1String("null link") || fault == QLatin1String("fifo");
        const bool journal_before = QFileInfo::exists(QStringLiteral("/dev/null-journal"));
        const auto fingerprint = [&] {
            if (!special)
                return checksum(home.file());
            return QDir(home.folder())
                       .entryList(QDir::AllEntries | QDir::System | QDir::Hidden |
                                  QDir::NoDotAndDotDot)
                       .join('/')
                       .toUtf8() +
                   (!journal_before && QFileInfo::exists(QStringLiteral("/dev/null-journal"))
                        ? "+/dev/null-journal"
                        : "");
        };
        const QByteArray sum_before = fingerprint();
        const qint64 size_before = QFileInfo(home.file()).size();
        const int home_mode = korvane::testing::mode_of(home.path());

        QProcess program;
        QElapsedTimer clock;
        clock.start();
        start_as_user(program, home, QStringLiteral(KORVANE_TEST_APP));
        QVERIFY(program.waitForStarted(5000));
        const bool ended =
            program.waitForFinished(expected == QLatin1String("ends") ? 30000 * slowdown() : 2500);
        const qint64 elapsed = clock.elapsed();
        if (!ended) {
            program.terminate();
            program.waitForFinished(5000);
        }
        lock.release();
        const QStringList report = program_report(program.readAllStandardError());
        const bool untouched = fingerprint() == sum_before;

        // The home's temporary name says nothing; "~" stands for it.
        QString behaviour =
            ended ? QStringLiteral("ends: ") + QString(report.value(0)).replace(home.path(), "~")
                  : QStringLiteral("starts and runs (nothing to write)");
        if (!ended && !report.isEmpty())
            behaviour = QStringLiteral("starts and runs, says: ") +
                        report.join(QStringLiteral(" / ")).replace(home.path(), "~");
        if (ended && report.isEmpty())
            behaviour = QStringLiteral("ends with code %1, no report").arg(program.exitCode());
        report_row(QString::fromLatin1(QTest::currentDataTag()), behaviour,
                   untouched ? (special ? QStringLiteral("0 B (nothing created)")
                                        : QStringLiteral("0 B (file unchanged)"))
                             : QStringLiteral("file changed (%1 B before)").arg(size_before),
                   ended ? millis(elapsed) : QStringLiteral("-"));

        QCOMPARE(ended ? QStringLiteral("ends") : QStringLiteral("runs"), expected);
        if (ended) {
            QCOMPARE(program.exitStatus(), QProcess::NormalExit);
            QVERIFY(program.exitCode() != 0);
            QCOMPARE(report.size(), 1);
            QVERIFY2(report.first().contains(QDir::toNativeSeparators(home.folder())),
                     qPrintable(report.first()));
            if (special)
                QVERIFY2(report.first().contains(QLatin1String("not a regular file")),
                         qPrintable(report.first()));
        } else if (note.isEmpty()) {
            QVERIFY2(report.isEmpty(), qPrintable(report.join('\n')));
        } else {
            // Said once, not again at the window's opening of the store.
            QVERIFY2(!report.isEmpty() && report.join('\n').contains(note),
                     qPrintable(report.join('\n')));
            QStringList distinct = report;
            QCOMPARE(distinct.removeDuplicates(), 0);
        }
        QVERIFY(untouched);
        QCOMPARE(korvane::testing::mode_of(home.path()), home_mode);
    }

    void fault_while_running_data()
    {
        QTest::addColumn<QString>("fault");
        // Whether the store refuses the change at all.
        QTest::addColumn<bool>("refused");
        // Whether the fault goes away while the program runs.
        QTest::addColumn<bool>("passes");
        QTest::newRow("locked by the sqlite3 command") << "locked" << true << true;
        QTest::newRow("read-only folder") << "read-only folder" << true << true;
        // The open connection keeps the write access it was opened with.
        QTest::newRow("read-only file") << "read-only file" << false << true;
        QTest::newRow("disk full") << "full" << true << true;
        // What the connection still writes reaches no file anyone will open.
        QTest::newRow("store file deleted") << "deleted" << true << false;
        QTest::newRow("store file replaced") << "replaced" << true << false;
        QTest::newRow("store file replaced by a folder") << "folder" << true << false;
    }
    void fault_while_running()
    {
        QFETCH(QString, fault);
        QFETCH(bool, refused);
        QFETCH(bool, passes);
#ifdef Q_OS_WIN
        QSKIP("needs POSIX file modes, a mounted filesystem, the sqlite3 command, or an open file "
              "deleted or replaced: none of them on Windows");
#endif
        Home home;
        QVERIFY(home.valid());
        std::unique_ptr<SmallDisk> disk;
        if (fault == QLatin1String("full")) {
            disk = std::make_unique<SmallDisk>(home.folder(), 64);
            if (!disk->mounted())
                QSKIP("a small filesystem cannot be mounted here (needs root)");
        }
        home.seed();

        Driver window;
        QVERIFY2(window.start(home), qPrintable(window.errors()));
        const QStringList before = committed(home.file());

        LockHolder lock;
        QByteArray replacement;
        if (fault == QLatin1String("locked")) {
            QVERIFY(lock.hold(home.file()));
        } else if (fault == QLatin1String("read-only folder")) {
            QVERIFY(set_mode(home.folder(), 0555));
        } else if (fault == QLatin1String("read-only file")) {
            QVERIFY(set_mode(home.file(), 0444));
        } else if (fault == QLatin1String("deleted")) {
            QVERIFY(QFile::remove(home.file()));
        } else if (fault == QLatin1String("replaced")) {
            // A backup put back in its place by hand.
            const QString other = home.path() + QStringLiteral("/backup.db");
            korvane::store::open_store(other);
            replacement = checksum(other);
            QVERIFY(::rename(QFile::encodeName(other).constData(),
                             QFile::encodeName(home.file()).constData()) == 0);
            home.hand_over();
        } else if (fault == QLatin1String("folder")) {
            // Moved aside by hand, and a folder made under its name.
            QVERIFY(QFile::rename(home.file(), home.path() + QStringLiteral("/moved.db")));
            QVERIFY(QDir().mkdir(home.file()));
            home.hand_over();
        } else {
            QVERIFY(disk->fill() >= 0);
        }

        const QStringList added = window.command("add http://127.0.0.1:9/added-during-the-fault");
        const QStringList applied = window.command("apply 3 440 7 2");
        QCOMPARE(added.value(0), QStringLiteral("done"));
        QCOMPARE(applied.value(0), QStringLiteral("done"));
        const QStringList result = window.command("check");
        QCOMPARE(result.value(0), QStringLiteral("done"));

        // The fault goes away; the window is still there and takes the next change.
        lock.release();
        set_mode(home.folder(), 0700);
        set_mode(home.file(), 0644);
        if (disk)
            disk->empty();
        // (Read only where there is a store: the reading would create one.)
        const QStringList during = passes ? committed(home.file()) : QStringList();
        const QStringList later = window.command("add http://127.0.0.1:9/added-after-the-fault");
        const QStringList sound = window.command("sound");
        const QStringList state = window.command("state");
        const QStringList after = passes ? committed(home.file()) : QStringList();
        const QByteArray sum_after = checksum(home.file());
        QVERIFY(window.quit());

        const QString seen =
            QStringLiteral("add: \"%1\" (%2 ms); apply: \"%3\" (%4 ms); after a result: \"%5\"")
                .arg(added.value(2), added.value(1), applied.value(2), applied.value(1),
                     result.value(2));
        const QString quit = window.asked().isEmpty()
                                 ? QStringLiteral("quits without asking")
                                 : QStringLiteral("on quit asks: \"%1\"")
                                       .arg(QString(window.asked()).replace(home.path(), "~"));
        const qint64 lost = passes ? lost_bytes(refused ? before : during, during) : 0;
        report_row(QString::fromLatin1(QTest::currentDataTag()) +
                       QStringLiteral(" (while running)"),
                   seen + QStringLiteral("; next change saved: %1; %2")
                              .arg(stored_sites(after) == state.value(1) ? "yes" : "no", quit),
                   passes ? QStringLiteral("%1 B").arg(lost)
                          : QStringLiteral("edits kept in the window only"),
                   millis(qMax(added.value(1).toLongLong(), applied.value(1).toLongLong())));

        // The window holds both edits whatever happened to the store.
        QCOMPARE(state.value(0), QStringLiteral("state"));
        QVERIFY(state.value(1).contains("added-during-the-fault|1"));
        QVERIFY(state.value(1).contains("added-after-the-fault|1"));
        QCOMPARE(state.value(2), QStringLiteral("3,440,7,0,2"));
        if (refused) {
            QCOMPARE(added.value(2), failure_text);
            QCOMPARE(applied.value(2), failure_text);
            // A result does not wipe the warning while the store lags behind.
            QCOMPARE(result.value(2), failure_text);
        } else {
            QCOMPARE(added.value(2), QString());
            QCOMPARE(applied.value(2), QStringLiteral("Settings applied"));
            QVERIFY(result.value(2) != failure_text);
            QVERIFY(stored_sites(during).contains("added-during-the-fault"));
        }
        if (!passes) {
            QCOMPARE(later.value(2), failure_text);
            QCOMPARE(sound.value(2), failure_text);
            const QString named = fault == QLatin1String("deleted")
                                      ? QStringLiteral("the file has been deleted")
                                  : fault == QLatin1String("folder")
                                      ? QStringLiteral("a folder has been put in its place")
                                      : QStringLiteral("another file has been put in its place");
            QVERIFY2(window.asked().contains(named), qPrintable(window.asked()));
            if (fault == QLatin1String("deleted")) {
                QVERIFY(!QFileInfo::exists(home.file()));
            } else if (fault == QLatin1String("folder")) {
                QVERIFY(QFileInfo(home.file()).isDir());
                // What the connection still wrote stayed in the file moved aside.
                QVERIFY(QFileInfo(home.path() + QStringLiteral("/moved.db")).isFile());
            } else {
                QCOMPARE(sum_after, replacement);
            }
            return;
        }
        if (refused) // exactly what was committed before the fault
            QCOMPARE(during, before);
        // Both edits reach the store with the next save, and nothing is asked.
        QCOMPARE(later.value(0), QStringLiteral("done"));
        QCOMPARE(later.value(2), QString());
        QCOMPARE(sound.value(2), QString());
        QCOMPARE(stored_sites(after), state.value(1));
        QCOMPARE(stored_settings(after), state.value(2));
        QCOMPARE(window.asked(), QString());
    }

    // An export over an earlier backup in a folder the user may not write to:
    // the new file cannot be made beside it, but the backup itself may be
    // written. A backup the user may not write either is left as it was.
    void export_into_a_read_only_folder_data()
    {
        QTest::addColumn<bool>("file_writable");
        QTest::newRow("export over a writable file in a read-only folder") << true;
        QTest::newRow("export over a read-only file in a read-only folder") << false;
    }
    void export_into_a_read_only_folder()
    {
#ifdef Q_OS_WIN
        QSKIP("needs POSIX file modes");
#else
        QFETCH(bool, file_writable);
        Home home;
        QVERIFY(home.valid());
        home.seed();
        const QString folder = home.path() + QStringLiteral("/backups");
        const QString backup = folder + QStringLiteral("/backup.json");
        const QByteArray earlier("{\"websites\": [], \"settings\": {}}");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(korvane::testing::write_file(backup, earlier));
        home.hand_over();
        QVERIFY(set_mode(backup, file_writable ? 0644 : 0444));
        QVERIFY(set_mode(folder, 0555));

        Driver window;
        QVERIFY2(window.start(home), qPrintable(window.errors()));
        const QStringList exported = window.command(QStringLiteral("export ") + backup);
        QVERIFY(window.quit());
        const QByteArray after = korvane::testing::file_bytes(backup);
        const QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden |
                                                           QDir::System | QDir::NoDotAndDotDot);
        set_mode(folder, 0755);

        report_row(
            QString::fromLatin1(QTest::currentDataTag()),
            QStringLiteral("\"%1\"").arg(QString(exported.value(2)).replace(home.path(), "~")),
            after == earlier ? QStringLiteral("0 B (earlier file unchanged)")
                             : QStringLiteral("earlier file replaced by the export"),
            millis(exported.value(1).toLongLong()));
        QCOMPARE(exported.value(0), QStringLiteral("done"));
        // Nothing is left beside the backup either way.
        QCOMPARE(entries, QStringList{QStringLiteral("backup.json")});
        if (!file_writable) {
            QVERIFY2(exported.value(2).startsWith(
                         QStringLiteral("Export Error: Failed to export database: ")),
                     qPrintable(exported.value(2)));
            QCOMPARE(after, earlier);
            return;
        }
        QCOMPARE(exported.value(2), QStringLiteral("Database exported successfully"));
        QStringList sites;
        for (const korvane::store::Site &site : korvane::json_io::parse_import(after).websites)
            sites.append(site.url + (site.enabled ? "|1" : "|0"));
        QCOMPARE(sites,
                 (QStringList{"http://127.0.0.1:9/kept-1|1", "http://127.0.0.1:9/kept-2|1",
                              "http://127.0.0.1:9/kept-3|1", "http://127.0.0.1:9/kept-4|0",
                              "http://127.0.0.1:9/kept-5|1", "http://127.0.0.1:9/kept-6|1"}));
#endif
    }

    // The file manager the desktop's opener starts may stay for as long as
    // the user looks at the folder; quitting meanwhile must end cleanly.
    void quit_while_the_folder_opener_runs()
    {
#ifdef Q_OS_WIN
        QSKIP("the folder opener is a child process on POSIX systems only");
#else
        Home home;
        QVERIFY(home.valid());
        home.seed();
        const QString bin = home.path() + QStringLiteral("/bin");
        QVERIFY(QDir().mkpath(bin));
        const QString pid_file = home.path() + QStringLiteral("/opener.pid");
        const QString opener = bin + QStringLiteral("/xdg-open");
        QVERIFY(korvane::testing::write_file(
            opener,
            QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec sleep 20\n").arg(pid_file).toUtf8()));
        QVERIFY(set_mode(opener, 0755));
        home.hand_over();
        const QByteArray saved_path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin) + ':' + saved_path);
        Driver window;
        const bool started = window.start(home);
        qputenv("PATH", saved_path);
        QVERIFY2(started, qPrintable(window.errors()));

        const QStringList opened = window.command("folder");
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(pid_file) && waited.elapsed() < 10000)
            QThread::msleep(20);
        const qint64 opener_pid = korvane::testing::file_bytes(pid_file).trimmed().toLongLong();
        QElapsedTimer clock;
        clock.start();
        const bool clean = window.quit();
        const qint64 quit_ms = clock.elapsed();
        const bool opener_runs = opener_pid > 0 && ::kill(pid_t(opener_pid), 0) == 0;
        if (opener_pid > 0)
            ::kill(pid_t(opener_pid), SIGKILL);

        korvane::faults::report(
            QStringLiteral("Store"), QStringLiteral("quit while the folder opener runs (20 s)"),
            QStringLiteral("status \"%1\"; exit: %2; opener %3")
                .arg(opened.value(2), window.exit_text(), opener_runs ? "left running" : "ended"),
            QStringLiteral("-"), millis(quit_ms), QStringLiteral("-"));
        QCOMPARE(opened.value(0), QStringLiteral("done"));
        QCOMPARE(opened.value(2), QStringLiteral("Database folder opened"));
        QVERIFY2(clean, qPrintable(window.exit_text() + ' ' + window.errors()));
        QVERIFY(opener_pid > 0);
        // The user's file manager is not taken down with the window.
        QVERIFY(opener_runs);
#endif
    }

    // Two copies on one store would each write their own list over the
    // other's: a second start hands over to the running copy, and a copy
    // killed outright leaves nothing that stops the next start.
    void second_start_on_a_running_store()
    {
        Home home;
        QVERIFY(home.valid());
        home.seed();
        const QString lock_file = home.file() + QStringLiteral(".lock");
        const auto holder = [&] {
            return korvane::testing::file_bytes(lock_file).split('\n').value(0).toLongLong();
        };
        const auto start = [&](QProcess &program) {
            start_as_user(program, home, QStringLiteral(KORVANE_TEST_APP));
            return program.waitForStarted(5000);
        };
        // A start that hands over: how long it took, or -1 when it did not end with 0.
        const auto hand_over_ms = [&] {
            QProcess second;
            QElapsedTimer clock;
            clock.start();
            if (!start(second) || !second.waitForFinished(30000 * slowdown()) ||
                second.exitStatus() != QProcess::NormalExit || second.exitCode() != 0)
                return qint64(-1);
            return clock.elapsed();
        };
        QProcess first;
        QVERIFY(start(first));
        QTRY_COMPARE_WITH_TIMEOUT(holder(), first.processId(), 10000);
        // Once a first hand-over has been answered, the window is up.
        QVERIFY(hand_over_ms() >= 0);
        const QByteArray before = checksum(home.file());
        const qint64 second_ms = hand_over_ms();
        const bool unchanged = checksum(home.file()) == before;
        const bool first_runs = first.state() == QProcess::Running;
        report_row(QStringLiteral("second start while a copy runs"),
                   second_ms >= 0 ? QStringLiteral("the running copy shows its window; the second "
                                                   "ends with 0")
                                  : QStringLiteral("the second copy does not hand over"),
                   unchanged ? QStringLiteral("0 B (file unchanged)")
                             : QStringLiteral("file changed"),
                   millis(second_ms));
        QVERIFY(second_ms >= 0);
        QVERIFY(unchanged);
        QVERIFY(first_runs);

#ifdef Q_OS_WIN
        first.kill();
#else
        ::kill(pid_t(first.processId()), SIGKILL);
#endif
        QVERIFY(first.waitForFinished(5000));
        QProcess third;
        QElapsedTimer clock;
        clock.start();
        QVERIFY(start(third));
        QTRY_COMPARE_WITH_TIMEOUT(holder(), third.processId(), 10000);
        const qint64 takeover_ms = clock.elapsed();
        const qint64 fourth_ms = hand_over_ms();
        const bool third_runs = third.state() == QProcess::Running;
        report_row(QStringLiteral("start after the owning copy was killed (kill -9)"),
                   QStringLiteral("the stale lock and socket are taken over%1")
                       .arg(fourth_ms >= 0
                                ? QStringLiteral("; a further start hands over to it")
                                : QStringLiteral("; a further start does not hand over")),
                   QStringLiteral("-"), millis(takeover_ms));
        third.kill();
        third.waitForFinished(5000);
        QVERIFY(fourth_ms >= 0);
        QVERIFY(third_runs);
    }

    // With no room beside the store for the lock, the running copy is still
    // the one a later start hands over to, then and once space is back.
    void second_start_on_a_full_disk()
    {
#ifdef Q_OS_WIN
        QSKIP("needs a small mounted filesystem, Linux only");
#endif
        Home home;
        QVERIFY(home.valid());
        SmallDisk disk(home.folder(), 64);
        if (!disk.mounted())
            QSKIP("a small filesystem cannot be mounted here (needs root)");
        home.seed();
        // A runtime folder of the case's own, where the socket can be seen.
        const QString runtime = home.path() + QStringLiteral("/runtime");
        QVERIFY(QDir().mkpath(runtime));
        home.hand_over();
        QVERIFY(set_mode(runtime, 0700));
        QVERIFY(disk.fill() >= 0);
        const QString lock_file = home.file() + QStringLiteral(".lock");
        const auto start = [&](QProcess &program) {
            start_as_user(program, home, QStringLiteral(KORVANE_TEST_APP), {}, runtime);
            return program.waitForStarted(5000);
        };
        const auto listening = [&] {
            for (const QFileInfo &entry :
                 QDir(runtime).entryInfoList({QStringLiteral("korvane-*")}, QDir::System)) {
                if (!entry.isFile() && !entry.isDir())
                    return true;
            }
            return false;
        };
        // Whether a start ended with 0, as one that handed over does.
        const auto hands_over = [&] {
            QProcess later;
            if (!start(later))
                return false;
            if (!later.waitForFinished(30000 * slowdown())) {
                later.kill();
                later.waitForFinished(5000);
                return false;
            }
            return later.exitStatus() == QProcess::NormalExit && later.exitCode() == 0;
        };

        QProcess first;
        QVERIFY(start(first));
        const bool listens = QTest::qWaitFor(listening, 10000);
        const bool unlocked = !QFileInfo::exists(lock_file);
        const bool second = hands_over();
        disk.empty();
        const bool third = hands_over();
        const bool first_runs = first.state() == QProcess::Running;
        first.kill();
        first.waitForFinished(5000);

        report_row(QStringLiteral("second start on a full disk (no room for the lock)"),
                   second && third ? QStringLiteral("the running copy shows its window; a later "
                                                    "start ends with 0, also once space is back")
                   : second        ? QStringLiteral("a start once space is back opens a second "
                                                           "window")
                                   : QStringLiteral("a second start opens a second window"),
                   QStringLiteral("-"), QStringLiteral("-"));
        QVERIFY(unlocked);
        QVERIFY(listens);
        QVERIFY(second);
        QVERIFY(third);
        QVERIFY(first_runs);
    }

private:
    static void report_row(const QString &fault, const QString &behaviour, const QString &lost,
                           const QString &time)
    {
        korvane::faults::report(QStringLiteral("Store"), fault, behaviour, lost, time,
                                QStringLiteral("-"));
    }
};

KORVANE_TEST_MAIN(TestFaultStore)
#include "test_fault_store.moc"
