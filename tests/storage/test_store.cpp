/*
 * Checks the SQLite store from outside: a test acts through the functions in namespace store, then
 * compares the outcome with what a second connection, the Probe, or the raw bytes of the file
 * show. init() gives a test its own empty folder and sets the path; the test then lets open_store
 * create the store or first lays one down with hand_made_store and stamps, cuts or damages it.
 * Rows are read and written inside in_transaction on the opened handle, while migrate is called
 * directly where a test brings its own list of steps. Expected failures arrive as StoreError, and
 * their text is part of what is checked. Functions ending in _data fill the table of rows for the
 * test of the same name.
 */
#include "storage/store.h"
#include "tests/support/store_probe.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef Q_OS_UNIX
#include <pwd.h>
#endif

#include <functional>
#include <future>
#include <limits>
#include <thread>

using namespace korvane;
using korvane::testing::mode_of;
using korvane::testing::Probe;

namespace {

// The ends of the signed 64-bit range, which is also the range of an SQLite integer: used for
// saturation and for values that must survive a round trip.
constexpr qint64 max64 = std::numeric_limits<qint64>::max();
constexpr qint64 min64 = std::numeric_limits<qint64>::min();

// A store of several pages, written without the code under test.
QByteArray hand_made_store(const QString &path, int sites)
{
    {
        // The inner scope ends the probe before the bytes are read below, so that its connection
        // no longer stands between the caller and the finished file.
        Probe probe(path);
        QString sql = QString::fromLatin1(testing::hand_made_schema);
        // In table order: id 1, duration 3, frequency 440, interval 7, sound 0, timeout 4. The
        // struct store::Settings has the last two the other way round, so the same row reads back
        // as {3, 440, 7, 4, false}.
        sql += "INSERT INTO settings VALUES (1, 3, 440, 7, 0, 4);";
        // Flags alternate, beginning with a disabled site 0. The 200 filler characters make the
        // file grow quickly: a caller that asks for 60 sites relies on getting more than five
        // pages of 4096 bytes.
        for (int i = 0; i < sites; ++i)
            sql += QStringLiteral("INSERT INTO websites (url, enabled) VALUES "
                                  "('http://127.0.0.1:9/%1/%2', %3);")
                       .arg(i)
                       .arg(QString(200, QLatin1Char('x')))
                       .arg(i % 2);
        // QVERIFY leaves a function with a bare return, which does not compile where a QByteArray
        // must be returned. A broken fixture therefore ends the whole program.
        if (!probe.exec(sql))
            qFatal("cannot write a hand-made store: %s", probe.error());
    }
    return testing::file_bytes(path);
}

// The version this program writes.
qint64 current_version()
{
    // One version per step: version n means that the first n steps have run, so adding a step
    // raises the current version by one.
    return qint64(store::store_migrations().size());
}

// The file with the header fields that setting the version rewrites blanked
// out: the change counter, the user version, and the counter and library
// version that tell whether the header is valid.
QByteArray without_version_stamp(QByteArray bytes)
{
    // Pairs of offset and length: bytes 24 to 27, 60 to 63 and 92 to 99, the last covering two
    // neighbouring fields. A field that lies beyond the end of a short file is skipped, so the
    // length stays the same and two files of different size still compare as different.
    for (const auto &[offset, size] : {std::pair{24, 4}, std::pair{60, 4}, std::pair{92, 8}}) {
        if (bytes.size() >= offset + size)
            bytes.replace(offset, size, QByteArray(size, '\0'));
    }
    return bytes;
}

// The real steps, then one that adds a column with a built-in value, as a
// new setting would.
std::vector<store::Migration> steps_with_a_new_column()
{
    // A copy to extend; the program's own list stays as it is. A store that has run the result is
    // at version current_version() + 1.
    std::vector<store::Migration> steps = store::store_migrations();
    steps.push_back({"ALTER TABLE settings ADD COLUMN volume INTEGER DEFAULT 50",
                     "the volume cannot be added"});
    return steps;
}

// Runs the body and returns the text of the StoreError it threw, or an empty string if it threw
// nothing, so one comparison covers both success and the exact failure. Other exceptions pass
// through to the caller.
QString message_of(const std::function<void()> &body)
{
    try {
        body();
    } catch (const store::StoreError &error) {
        return QString::fromUtf8(error.what());
    }
    return QString();
}

// Compares field by field, so that a mismatch names the field. QCOMPARE returns from this helper
// only: the test is marked as failed, but the calling function carries on after the call.
void compare_settings(const store::Settings &actual, const store::Settings &expected)
{
    QCOMPARE(actual.beep_duration, expected.beep_duration);
    QCOMPARE(actual.beep_frequency, expected.beep_frequency);
    QCOMPARE(actual.interval_minutes, expected.interval_minutes);
    QCOMPARE(actual.timeout_seconds, expected.timeout_seconds);
    QCOMPARE(actual.sound_enabled, expected.sound_enabled);
}

} // namespace

// Lets a whole Settings value be a column of a test table, as
// read_settings_takes_integers_only_data needs. The declaration has to stand at namespace scope,
// ahead of the first use of the type in addColumn or QFETCH.
Q_DECLARE_METATYPE(store::Settings)

class StoreTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    QString path; // a store file inside a folder that does not exist yet

private slots:
    // Qt Test calls this before every test function and again for every data row, so no row sees
    // the files of another.
    void init()
    {
        // Assigning the new object destroys the one before it, which removes the previous row's
        // folder with all it holds.
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        path = dir->filePath("home/.korvane/monitor.db");
    }

    void multiplies_without_overflow_data()
    {
        QTest::addColumn<qint64>("a");
        QTest::addColumn<qint64>("b");
        QTest::addColumn<qint64>("product");
        QTest::newRow("small") << qint64(15) << qint64(60) << qint64(900);
        QTest::newRow("negative") << qint64(-2) << qint64(60) << qint64(-120);
        // The true product does not fit in 64 bits, so the result stops at the end of the range
        // that has the product's sign.
        QTest::newRow("max saturates") << max64 << qint64(60) << max64;
        QTest::newRow("min saturates") << min64 << qint64(60) << min64;
        // Negating the minimum gives 2^63, one more than the maximum, so even a factor of -1 has
        // to saturate.
        QTest::newRow("min times -1") << min64 << qint64(-1) << max64;
        // Factors of opposite sign that overflow end at the minimum, whichever of the two is the
        // large one.
        QTest::newRow("max times -1000") << max64 << qint64(-1000) << min64;
    }
    void multiplies_without_overflow()
    {
        QFETCH(qint64, a);
        QFETCH(qint64, b);
        QFETCH(qint64, product);
        QCOMPARE(store::saturating_multiply(a, b), product);
    }

    // The home is an argument here, so the layout can be checked with a made-up home and without
    // touching the disk or the HOME variable.
    void paths_are_under_home()
    {
        QCOMPARE(store::store_folder("/home/u"), QString("/home/u/.korvane"));
        QCOMPARE(store::store_file("/home/u"), QString("/home/u/.korvane/monitor.db"));
    }

    // One call of open_store has to create both missing folder levels, the file and the tables,
    // and stamp the current version. Both tables start empty: the built-in settings are not
    // written as a row, which is why read_settings can come back with nothing.
    void new_store_creates_folder_file_and_exact_tables()
    {
        store::Database db = store::open_store(path);
        QVERIFY(db);
        QVERIFY(QFileInfo(path).isFile());
        if (testing::has_mode_bits)
            QCOMPARE(mode_of(dir->filePath("home/.korvane")), 0700);

        Probe probe(path);
        QCOMPARE(probe.table_info("websites"), testing::websites_columns);
        QCOMPARE(probe.table_info("settings"), testing::settings_columns);
        // AUTOINCREMENT and UNIQUE do not show in table_info.
        const auto sql = probe.rows("SELECT name, sql FROM sqlite_master WHERE type = 'table' "
                                    "AND name IN ('websites', 'settings') ORDER BY name");
        // Sorted by name, so row 0 is settings and row 1 is websites; column 1 of a row is the
        // CREATE statement.
        QCOMPARE(sql.size(), 2);
        QVERIFY(sql[1][1].toString().contains("id INTEGER PRIMARY KEY AUTOINCREMENT"));
        QVERIFY(sql[1][1].toString().contains("url TEXT UNIQUE"));
        QVERIFY(probe.rows("SELECT * FROM websites").isEmpty());
        QVERIFY(probe.rows("SELECT * FROM settings").isEmpty());
        QCOMPARE(probe.user_version(), current_version());
        QVERIFY(probe.ok());
    }

    void loose_permissions_are_tightened_data()
    {
        QTest::addColumn<int>("folder_mode");
        QTest::addColumn<int>("file_mode"); // 0: no store file yet
        QTest::addColumn<int>("folder_after");
        QTest::addColumn<int>("file_after");
        // For an existing file or folder the expected mode is the old one with the bits of group
        // and others cleared: 0755 & 0700 gives 0700, 0644 & 0700 gives 0600. A file that
        // open_store creates itself must come out as 0600.
        QTest::newRow("open to all") << 0777 << 0666 << 0700 << 0600;
        QTest::newRow("as the umask leaves them") << 0755 << 0644 << 0700 << 0600;
        QTest::newRow("new file in a loose folder") << 0750 << 0 << 0700 << 0600;
        // Only others' access goes: what the owner lacks is not added.
        QTest::newRow("read-only for all") << 0555 << 0444 << 0500 << 0400;
        QTest::newRow("already private") << 0700 << 0600 << 0700 << 0600;
    }
    void loose_permissions_are_tightened()
    {
        QFETCH(int, folder_mode);
        QFETCH(int, file_mode);
        QFETCH(int, folder_after);
        QFETCH(int, file_after);
        if (!testing::has_mode_bits)
            QSKIP("Windows folders have no permission bits");
        const QString folder = dir->filePath("home/.korvane");
        QVERIFY(QDir().mkpath(folder));
        // The store is made while the folder still has its default mode, since a folder at 0555
        // would keep an ordinary user from creating a file in it.
        if (file_mode != 0) {
            hand_made_store(path, 2);
            QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(file_mode)) == 0);
        }
        // Last of the preparations, for the reason above. The end of the test gives the owner full
        // access again, so that the temporary folder can be emptied and removed.
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), mode_t(folder_mode)) == 0);
        // True if a file was prepared without the owner's write bit: 0444 & 0200 is 0, while 0644
        // & 0200 is not. Mode 0 means there is no file, so it is left out. Only in this case may
        // opening fail.
        const bool read_only = (file_mode & 0200) == 0 && file_mode != 0;
        QStringList notes;
        try {
            // The returned handle is dropped at once, which closes the store; what matters here is
            // the modes it leaves behind and the notes.
            store::open_store(path, &notes);
        } catch (const store::StoreError &error) {
            // A read-only store without its tables may refuse them; the
            // permissions are set before that.
            QVERIFY2(read_only, error.what());
        }
        QCOMPARE(mode_of(folder), folder_after);
        QCOMPARE(mode_of(path), file_after);
        // Tightened: nothing to tell the user.
        QCOMPARE(notes, QStringList());
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    }

    // A link is the user's own arrangement: what it points to may be the
    // home itself, or a folder shared on purpose. It is used as it is.
    void linked_store_keeps_the_permissions_of_its_target_data()
    {
        // The value does double duty: it picks the arrangement to build and is also the word the
        // expected note uses for the link, "the folder is a link" or "the file is a link".
        QTest::addColumn<QString>("linked");
        QTest::newRow("folder linked to the home") << "folder";
        QTest::newRow("file linked to one outside") << "file";
    }
    void linked_store_keeps_the_permissions_of_its_target()
    {
        QFETCH(QString, linked);
        if (!testing::has_mode_bits)
            QSKIP("Windows folders have no permission bits");
#ifdef Q_OS_UNIX
        const QString home = dir->filePath("home");
        const QString folder = home + "/.korvane";
        QVERIFY(QDir().mkpath(home));
        QVERIFY(::chmod(QFile::encodeName(home).constData(), 0755) == 0);
        QString target;
        if (linked == QLatin1String("folder")) {
            target = home; // as `ln -s ~ ~/.korvane` leaves it
            // The link lies inside the very folder it points to, so the store ends up as
            // monitor.db directly in the home. Tightening through the link would turn the home's
            // 0755 into 0700.
            QVERIFY(QFile::link(home, folder));
        } else {
            // Here the folder is a real one and only monitor.db is a link, to a finished store at
            // 0644 that must stay readable to others.
            target = dir->filePath("shared.db");
            hand_made_store(target, 1);
            QVERIFY(::chmod(QFile::encodeName(target).constData(), 0644) == 0);
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::link(target, path));
        }
        // Read back from the disk, so that the later comparison is with the mode the target really
        // had before opening.
        const int before = mode_of(target);

        QStringList notes;
        store::Database db = store::open_store(path, &notes);
        QVERIFY(db);
        QCOMPARE(mode_of(target), before);
        const QString link = linked == QLatin1String("folder") ? folder : path;
        // Exactly one note is expected. It names the path of the link first and then the target;
        // in the file case the real folder around the link must not add a note of its own.
        QCOMPARE(notes, QStringList{QStringLiteral("%1: the %2 is a link to %3; it is used as it "
                                                   "is, with the permissions it has")
                                        .arg(link, linked, target)});
        // Goes through the link as well, and shows that a usable store lies behind it.
        QCOMPARE(Probe(path).table_info("websites"), testing::websites_columns);
#endif
    }

    void store_that_is_no_regular_file_is_refused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to /dev/null") << "null";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("folder") << "folder";
    }
    void store_that_is_no_regular_file_is_refused()
    {
        QFETCH(QString, kind);
#ifdef Q_OS_WIN
        QSKIP("FIFOs and links to devices are POSIX files");
#else
        const QString folder = dir->filePath("home/.korvane");
        QVERIFY(QDir().mkpath(folder));
        const QByteArray native = QFile::encodeName(path);
        // SQLite names a rollback journal after the database with "-journal" added, so a store
        // opened through the link could leave one beside /dev/null. Its presence is noted first,
        // so that a file already there does not fail the test.
        const bool journal_before = QFileInfo::exists("/dev/null-journal");
        if (kind == "null")
            QVERIFY(::symlink("/dev/null", native.constData()) == 0);
        else if (kind == "fifo")
            QVERIFY(::mkfifo(native.constData(), 0600) == 0);
        else
            QVERIFY(QDir().mkdir(path));
        // A FIFO would block the opening thread: the refusal must come first.
        auto opened = std::async(std::launch::async, [&] {
            // The outcome is carried out of the thread as text, because the checking macros belong
            // in the test function. An empty string means that the store was opened, and it fails
            // the message check below.
            try {
                store::open_store(path);
                return QString();
            } catch (const store::StoreError &error) {
                return QString::fromUtf8(error.what());
            }
        });
        // The future returned by std::async waits for its thread when it is destroyed. Leaving the
        // test with QFAIL while the thread still hangs on the FIFO would block there for good, so
        // the thread is released and waited for first.
        if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Feed the waiting reader, so that the thread can end.
            QFile feed(path);
            if (feed.open(QIODevice::WriteOnly))
                feed.write(QByteArray(4096, 'x'));
            feed.close();
            opened.wait();
            QFAIL("opening the store blocked");
        }
        const QString message = opened.get();
        QVERIFY2(message.contains(path) && message.contains("not a regular file"),
                 qPrintable(message));
        // QDir::System is needed for a FIFO or a link to a device to be listed at all. The one
        // expected entry shows that the odd file is still there and that no journal was left next
        // to it.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                        QDir::NoDotAndDotDot),
                 QStringList{"monitor.db"});
        if (!journal_before)
            QVERIFY(!QFileInfo::exists("/dev/null-journal"));
#endif
    }

    // What tells the store from another file: two files never share an
    // identity, one file has the same under another path, a missing one none.
    void file_identity_tells_files_apart()
    {
        const QString one = dir->filePath("one.json");
        const QString other = dir->filePath("other.json");
        // Both files get the same content and size, so neither can be what tells them apart.
        QVERIFY(testing::write_file(one, "{}"));
        QVERIFY(testing::write_file(other, "{}"));
        const std::optional<store::FileId> id = store::file_id(one);
        QVERIFY(id);
        QVERIFY(store::file_id(other));
        QVERIFY(*store::file_id(other) != *id);
        // The same file reached by another spelling of its path; the extra "./" must not change
        // the identity.
        const std::optional<store::FileId> again = store::file_id(dir->filePath("./one.json"));
        QVERIFY(again && *again == *id);
        QVERIFY(!store::file_id(dir->filePath("missing.json")));
    }

    // A store file that has gone while the window holds it open: the reason
    // names what now stands at its path.
    void store_no_longer_there_is_named_data()
    {
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("reason");
        // An empty replacement leaves the path vacant after the file has been moved away.
        QTest::newRow("deleted") << ""
                                 << "the file has been deleted since the program started";
        QTest::newRow("another file") << "file"
                                      << "another file has been put in its place since the "
                                         "program started";
        QTest::newRow("a folder") << "folder"
                                  << "a folder has been put in its place since the program "
                                     "started";
    }
    void store_no_longer_there_is_named()
    {
        QFETCH(QString, replacement);
        QFETCH(QString, reason);
        const QString file = dir->filePath("monitor.db");
        QVERIFY(testing::write_file(file, "opened"));
        // Stands for the moment the program opened its store. The file holds plain text, so the
        // check has to rest on the path and the identity and not on valid database content.
        const std::optional<store::FileId> opened = store::file_id(file);
        QVERIFY(opened);
        // Moved aside, not removed: a new file cannot take over its number.
        QVERIFY(QFile::rename(file, dir->filePath("moved.db")));
        if (replacement == QLatin1String("file"))
            QVERIFY(testing::write_file(file, "another"));
        else if (replacement == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(file));
        try {
            // Has to throw in every row, since the path no longer leads to the file whose identity
            // was taken; the reason depends on what is found there now.
            store::check_same_file(file, *opened);
            QFAIL("the store was taken for the file opened");
        } catch (const store::StoreError &error) {
            QCOMPARE(QString::fromUtf8(error.what()),
                     QDir::toNativeSeparators(file) + ": the store cannot be saved: " + reason);
        }
    }

    // Without HOME (a service, `env -i`) the home is the password database's,
    // not the root folder; with one, HOME is followed.
    void home_folder_without_home_variable_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("unset") << false << QByteArray();
        // A HOME that is set but empty is treated like a missing one: the expected folder below
        // comes from the password database in both cases.
        QTest::newRow("empty") << true << QByteArray();
        QTest::newRow("given") << true << QByteArray("/home/given");
    }
    void home_folder_without_home_variable()
    {
#ifndef Q_OS_UNIX
        QSKIP("Windows has no HOME and no password database");
#else
        QFETCH(bool, set);
        QFETCH(QByteArray, value);
        const passwd *entry = ::getpwuid(::getuid());
        // Without an entry that names a home there would be nothing to compare with, so the test
        // stops here before it changes the environment.
        QVERIFY(entry && entry->pw_dir && *entry->pw_dir);
        const QString expected =
            value.isEmpty() ? QFile::decodeName(entry->pw_dir) : QFile::decodeName(value);
        // The environment belongs to the whole process, and later tests would see the change too,
        // so the value is kept for putting back.
        const QByteArray saved = qgetenv("HOME");
        if (set)
            qputenv("HOME", value);
        else
            qunsetenv("HOME");
        const QString found = store::home_folder();
        // Comes before the comparison because QCOMPARE leaves the function on a mismatch, and the
        // line would then be skipped.
        qputenv("HOME", saved);
        // Both sides are normalised, so a trailing slash in the password entry or in the result
        // makes no difference.
        QCOMPARE(QDir::cleanPath(found), QDir::cleanPath(expected));
#endif
    }

    void folder_that_cannot_be_made_is_reported()
    {
        // The home is a plain file: nothing can be created under it.
        QVERIFY(testing::write_file(dir->filePath("home"), "not a folder"));
        try {
            store::open_store(path);
            QFAIL("a store under a plain file was opened");
        } catch (const store::StoreError &error) {
            // The message may name the home itself or a folder below it: the longer path contains
            // the shorter one, so either passes.
            QVERIFY2(
                QString(error.what()).contains(QDir::toNativeSeparators(dir->filePath("home"))),
                error.what());
        }
    }

    // A store of a release from before the version was kept (version 0) is
    // stamped with the current one and keeps every row, id and page; one of
    // the current version is not written to at all.
    void hand_made_store_opens_unchanged_data()
    {
        QTest::addColumn<qint64>("version");
        QTest::newRow("earlier release") << qint64(0);
        QTest::newRow("this release") << current_version();
    }
    void hand_made_store_opens_unchanged()
    {
        QFETCH(qint64, version);
        hand_made_store(path, 3);
        // Stamped before the bytes are taken below, so that this write does not count as a change
        // made by open_store.
        QVERIFY(Probe(path).exec(QStringLiteral("PRAGMA user_version = %1").arg(version)));
        const QByteArray before = testing::file_bytes(path);
        const QStringList rows_before = Probe(path).site_rows();
        QCOMPARE(rows_before.size(), 3);
        {
            // The scope closes the store before the file is inspected again, so that the
            // comparison covers anything written while closing.
            store::Database db = store::open_store(path);
            std::vector<store::Site> sites;
            std::optional<store::Settings> settings;
            // Both reads share one transaction and so see the same state of the store.
            store::in_transaction(db.get(), [&] {
                sites = store::read_websites(db.get());
                settings = store::read_settings(db.get());
            });
            QCOMPARE(int(sites.size()), 3);
            QVERIFY(sites[0].url.startsWith("http://127.0.0.1:9/0/"));
            QCOMPARE(sites[0].enabled, false);
            QCOMPARE(sites[1].enabled, true);
            QVERIFY(settings);
            // The stored row (1, 3, 440, 7, 0, 4) without its id, with sound and timeout in the
            // order of the struct.
            compare_settings(*settings, store::Settings{3, 440, 7, 4, false});
        }
        Probe probe(path);
        QCOMPARE(probe.user_version(), current_version());
        QCOMPARE(probe.site_rows(), rows_before);
        QCOMPARE(probe.settings(), testing::settings_row(3, 440, 7, 0, 4));
        QCOMPARE(probe.table_info("websites"), testing::websites_columns);
        QCOMPARE(probe.table_info("settings"), testing::settings_columns);
        const QByteArray after = testing::file_bytes(path);
        // At the current version no step is due and the file must be identical to the last byte.
        // Coming from version 0, the new stamp is the one permitted difference, so the header
        // fields it touches are blanked on both sides.
        if (version == current_version())
            QCOMPARE(after, before);
        else
            QCOMPARE(without_version_stamp(after), without_version_stamp(before));
    }

    // Saving row 1 whole would drop what a newer release keeps in columns
    // this one does not know: such a store is refused, untouched.
    void store_of_another_version_is_refused_data()
    {
        QTest::addColumn<qint64>("version");
        QTest::addColumn<QString>("reason");
        const QString newer = QStringLiteral("was written by a newer version of Korvane (store "
                                             "version %1; this one knows up to %2)");
        QTest::newRow("one ahead")
            << current_version() + 1 << newer.arg(current_version() + 1).arg(current_version());
        // SQLite keeps user_version as a signed 32-bit number, so this is the highest value a
        // store can carry, and negative ones are possible too.
        QTest::newRow("largest")
            << qint64(std::numeric_limits<qint32>::max())
            << newer.arg(std::numeric_limits<qint32>::max()).arg(current_version());
        QTest::newRow("negative") << qint64(-1)
                                  << QStringLiteral("has a store version that Korvane never "
                                                    "writes (-1)");
    }
    void store_of_another_version_is_refused()
    {
        QFETCH(qint64, version);
        QFETCH(QString, reason);
        hand_made_store(path, 2);
        QVERIFY(Probe(path).exec(QStringLiteral("PRAGMA user_version = %1").arg(version)));
        const QByteArray before = testing::file_bytes(path);
        // An empty string, meaning that the store was opened, fails here as well, since the
        // expected text begins with the path.
        QCOMPARE(message_of([&] { store::open_store(path); }),
                 QDir::toNativeSeparators(path) + ": " + reason);
        QCOMPARE(testing::file_bytes(path), before);
        // Nothing but the store may be in the folder afterwards: a refusal must not leave a
        // journal behind.
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files),
                 QStringList{"monitor.db"});
    }

    // What a new setting needs: a step that adds its column to the stores
    // out there, which then hold its built-in value in row 1. Only the
    // missing steps run: adding a column twice would fail, and a value set
    // since must stay.
    void new_step_adds_a_column_data()
    {
        QTest::addColumn<qint64>("version");
        QTest::newRow("earlier release") << qint64(0);
        QTest::newRow("this release") << current_version();
        QTest::newRow("with the first new column") << current_version() + 1;
        QTest::newRow("with both new columns") << current_version() + 2;
    }
    void new_step_adds_a_column()
    {
        QFETCH(qint64, version);
        std::vector<store::Migration> steps = steps_with_a_new_column();
        steps.push_back({"ALTER TABLE settings ADD COLUMN flashes INTEGER DEFAULT 10",
                         "the flashes cannot be added"});
        // The version at which the volume column exists; flashes comes one later. With c as the
        // current version, the list holds c + 2 steps, and a store at c + 1 has volume but still
        // lacks flashes.
        const qint64 volume_step = current_version() + 1;
        hand_made_store(path, 3);
        Probe probe(path);
        // The store as the steps up to its version left it, with values
        // the user has set since.
        QVERIFY(probe.exec(QStringLiteral("PRAGMA user_version = %1").arg(version)));
        // Does by hand what the step would have done and then sets 70, which differs from the
        // default of 50. A value that was reset on the way would show up as 50 again.
        if (version >= volume_step)
            QVERIFY(probe.exec("ALTER TABLE settings ADD COLUMN volume INTEGER DEFAULT 50;"
                               "UPDATE settings SET volume = 70"));
        if (version >= volume_step + 1)
            QVERIFY(probe.exec("ALTER TABLE settings ADD COLUMN flashes INTEGER DEFAULT 10;"
                               "UPDATE settings SET flashes = 11"));
        const QStringList rows_before = probe.site_rows();

        // The empty string stands for success; if migrate throws, the comparison prints its
        // message.
        QCOMPARE(message_of([&] { store::migrate(probe.handle(), steps); }), QString());

        QStringList columns = testing::settings_columns;
        columns.append("6|volume|INTEGER|0|50|0");
        columns.append("7|flashes|INTEGER|0|10|0");
        // A separate connection sees only what has been committed, so this also shows that migrate
        // finished its transaction.
        Probe after(path);
        QCOMPARE(after.table_info("settings"), columns);
        QCOMPARE(after.table_info("websites"), testing::websites_columns);
        QCOMPARE(after.user_version(), qint64(steps.size()));
        // At version c + 1 this gives 70 and 10: the volume the user set is kept, and flashes
        // arrives with its default. At 0 or c both are defaults, 50 and 10.
        const qlonglong volume = version >= volume_step ? 70 : 50;
        const qlonglong flashes = version >= volume_step + 1 ? 11 : 10;
        QCOMPARE(after.rows("SELECT beep_duration, volume, flashes FROM settings WHERE id = 1"),
                 (QVector<QVariantList>{{qlonglong(3), volume, flashes}}));
        QCOMPARE(after.site_rows(), rows_before);
        QVERIFY(after.ok());
    }

    // A step that fails, or a change that cannot be committed, takes the
    // earlier steps and the version with it: the store is as it was, as
    // after a kill in the middle.
    void failing_step_leaves_the_store_as_it_was_data()
    {
        QTest::addColumn<bool>("fresh");
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QString>("failure");
        // The first statement works and the second fails, so part of the step has already been
        // carried out when the error comes, and that part has to be undone too.
        const QByteArray refused = "UPDATE settings SET volume = 7; ALTER TABLE nowhere ADD "
                                   "COLUMN x";
        QTest::newRow("new file, a step fails")
            << true << refused << "the test's step cannot be run: no such table: nowhere";
        QTest::newRow("store of this release, a step fails")
            << false << refused << "the test's step cannot be run: no such table: nowhere";
        // Checked only at the commit, after every step and the version.
        QTest::newRow("store of this release, the commit fails")
            << false
            << QByteArray("CREATE TABLE child (site INTEGER REFERENCES websites (id) "
                          "DEFERRABLE INITIALLY DEFERRED); INSERT INTO child VALUES (999)")
            << "the changes cannot be saved: FOREIGN KEY constraint failed";
    }
    void failing_step_leaves_the_store_as_it_was()
    {
        QFETCH(bool, fresh);
        QFETCH(QByteArray, sql);
        QFETCH(QString, failure);
        std::vector<store::Migration> steps = steps_with_a_new_column();
        steps.push_back({sql.constData(), "the test's step cannot be run"});
        if (!fresh) {
            // Lays out the tables with the program's own steps and closes the store again, which
            // leaves it at the current version.
            store::open_store(path);
            // Gives the UPDATE in the failing step a row to change, so that an incomplete rollback
            // would be noticed.
            QVERIFY(Probe(path).exec("INSERT INTO settings VALUES (1, 3, 440, 7, 0, 4)"));
        }
        Probe probe(path);
        // SQLite enforces foreign keys per connection and by default not at all, and the setting
        // has no effect inside a transaction; hence here, before migrate. Without it the child row
        // that points to the missing site 999 would be accepted, and the commit would succeed.
        QVERIFY(probe.exec("PRAGMA foreign_keys = ON"));
        // The CREATE statements of all tables and indexes, so an added table, such as child, or an
        // added column shows as a difference.
        const auto schema = [](Probe &p) {
            return p.rows("SELECT type, name, sql FROM sqlite_master ORDER BY name");
        };
        const auto schema_before = schema(probe);
        const qint64 version_before = probe.user_version();
        const QVariantList settings_before = probe.settings();

        const QString message = message_of([&] { store::migrate(probe.handle(), steps); });
        QCOMPARE(message, QDir::toNativeSeparators(path) + ": " + failure);
        // Nonzero means that no transaction is open: after the failure the connection must be
        // ready for further use.
        QVERIFY(sqlite3_get_autocommit(probe.handle()));

        Probe after(path);
        QCOMPARE(after.user_version(), version_before);
        QCOMPARE(schema(after), schema_before);
        QCOMPARE(after.settings(), settings_before);
        // For a new file the rollback also takes the tables made by the real steps, and table_info
        // of a missing table is an empty list.
        QCOMPARE(after.table_info("settings"), fresh ? QStringList() : testing::settings_columns);
    }

    // A store that cannot be written (a read-only file or folder) but is
    // already laid out as the steps would lay it out is used at its old
    // number; one that would need a change cannot be used.
    void unwritable_store_data()
    {
        QTest::addColumn<bool>("new_column");
        QTest::addColumn<QString>("failure");
        QTest::newRow("earlier release, nothing to add") << false << "";
        QTest::newRow("a column to add") << true << "the volume cannot be added: ";
    }
    void unwritable_store()
    {
        QFETCH(bool, new_column);
        QFETCH(QString, failure);
        hand_made_store(path, 3);
        // Both rows start below the current version, so migrate has steps to consider and cannot
        // simply return.
        QCOMPARE(Probe(path).user_version(), qint64(0));
        const QByteArray before = testing::file_bytes(path);
        sqlite3 *raw = nullptr;
        // With this flag SQLite refuses to write whatever the mode of the file, and so also for
        // root, whom a read-only mode would not stop.
        QCOMPARE(sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY,
                                 nullptr),
                 SQLITE_OK);
        // Takes over the raw handle, which is then closed by the reset below or on an early
        // return.
        store::Database db(raw);

        const QString message = message_of([&] {
            store::migrate(db.get(),
                           new_column ? steps_with_a_new_column() : store::store_migrations());
        });
        // A row without a failure demands complete success. Otherwise only the beginning of the
        // message is fixed, and the detail that follows is left open.
        if (failure.isEmpty())
            QVERIFY2(message.isEmpty(), qPrintable(message));
        else
            QVERIFY2(message.startsWith(QDir::toNativeSeparators(path) + ": " + failure),
                     qPrintable(message));
        QVERIFY(sqlite3_get_autocommit(db.get()));
        std::vector<store::Site> sites;
        // Reading has to work on the read-only connection, even after a failed migrate:
        // in_transaction must not need write access for a body that only reads.
        store::in_transaction(db.get(), [&] { sites = store::read_websites(db.get()); });
        QCOMPARE(int(sites.size()), 3);
        // Closed first, so that the bytes compared are those of a store no longer in use.
        db.reset();
        QCOMPARE(testing::file_bytes(path), before);
    }

    void refuses_file_that_is_not_a_database_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text") << "text";
        QTest::newRow("cut inside the header") << "cut 60";
        QTest::newRow("cut after the first page") << "cut 4096";
        QTest::newRow("cut in half") << "half";
        QTest::newRow("damaged page") << "damaged";
    }

    void refuses_file_that_is_not_a_database()
    {
        QFETCH(QString, kind);
        QByteArray bytes;
        if (kind == "text") {
            bytes = "websites = [\"https://example.org\"]\nnot a database at all\n";
        } else {
            // Sixty sites make the file long enough for the damage below to fall on real pages;
            // the check that follows makes sure of it.
            bytes = hand_made_store(path, 60);
            QVERIFY(bytes.size() > 5 * 4096);
            // The SQLite header is 100 bytes long, so 60 bytes cut it short. A cut at 4096 leaves
            // the first page whole but drops the pages it refers to. The damage runs from byte
            // 8208 to 10255, inside the third page, so the header and the file size still look
            // right.
            if (kind == "cut 60")
                bytes.truncate(60);
            else if (kind == "cut 4096")
                bytes.truncate(4096);
            else if (kind == "half")
                bytes.truncate(bytes.size() / 2);
            else
                bytes.replace(2 * 4096 + 16, 2048, QByteArray(2048, '\xA5'));
        }
        QVERIFY(testing::write_file(path, bytes));

        try {
            store::open_store(path);
            QFAIL("the file was taken for a store");
        } catch (const store::StoreError &error) {
            QVERIFY2(QString(error.what()).contains(QDir::toNativeSeparators(path)), error.what());
        }
        // The refused file must keep every byte, since the user may still want to rescue something
        // from it; opening may neither repair nor overwrite it.
        QCOMPARE(testing::file_bytes(path), bytes);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files),
                 QStringList{"monitor.db"});
    }

    void read_settings_takes_integers_only_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<store::Settings>("expected");
        // The row starts as (11, 1100, 16, 1, 12); one column is overwritten.
        const store::Settings row{11, 1100, 16, 12, true};
        // Returns a copy of the base row with one change applied, so an expectation states only
        // the field that differs. The row itself is const and stays the same for all cases.
        auto with = [&row](auto change) {
            store::Settings s = row;
            change(s);
            return s;
        };
        // A default-constructed Settings holds the built-in values, which are expected wherever
        // the stored value is not an integer.
        const store::Settings builtin;
        QTest::newRow("stored integer") << "beep_duration"
                                        << "25" << with([](auto &s) { s.beep_duration = 25; });
        // In a column with integer affinity SQLite stores '30' as the integer 30, whereas 'abc'
        // stays text and 1.5 stays a fraction. The type of the value as stored is what counts, not
        // how it was written.
        QTest::newRow("numeric text becomes integer")
            << "interval_minutes"
            << "'30'" << with([](auto &s) { s.interval_minutes = 30; });
        QTest::newRow("largest integer")
            << "timeout_seconds"
            << "9223372036854775807" << with([](auto &s) { s.timeout_seconds = max64; });
        // Reading does not check ranges: a negative frequency is an integer and comes through as
        // it is.
        QTest::newRow("negative integer") << "beep_frequency"
                                          << "-5" << with([](auto &s) { s.beep_frequency = -5; });
        QTest::newRow("text") << "beep_duration"
                              << "'abc'"
                              << with([&](auto &s) { s.beep_duration = builtin.beep_duration; });
        QTest::newRow("fraction") << "beep_frequency"
                                  << "1.5" << with([&](auto &s) {
                                         s.beep_frequency = builtin.beep_frequency;
                                     });
        QTest::newRow("null") << "interval_minutes"
                              << "NULL" << with([&](auto &s) {
                                     s.interval_minutes = builtin.interval_minutes;
                                 });
        QTest::newRow("blob") << "timeout_seconds"
                              << "x'0a'" << with([&](auto &s) {
                                     s.timeout_seconds = builtin.timeout_seconds;
                                 });
        // The sound flag follows another rule than the numbers and does not fall back to the
        // built-in value: 0 and NULL mean off, while 7, a text and 0.5 mean on.
        QTest::newRow("sound 0") << "sound_enabled"
                                 << "0" << with([](auto &s) { s.sound_enabled = false; });
        QTest::newRow("sound NULL") << "sound_enabled"
                                    << "NULL" << with([](auto &s) { s.sound_enabled = false; });
        QTest::newRow("sound 7") << "sound_enabled"
                                 << "7" << with([](auto &s) { s.sound_enabled = true; });
        QTest::newRow("sound text") << "sound_enabled"
                                    << "'abc'" << with([](auto &s) { s.sound_enabled = true; });
        // Reading the value as an integer would cut 0.5 down to 0 and give off, so the fraction
        // has to be recognised as different from zero.
        QTest::newRow("sound fraction") << "sound_enabled"
                                        << "0.5" << with([](auto &s) { s.sound_enabled = true; });
    }

    void read_settings_takes_integers_only()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(store::Settings, expected);
        store::Database db = store::open_store(path);
        Probe probe(path);
        // The value is pasted in as SQL because the rows hold literals such as NULL and x'0a',
        // which could not be passed as a string. The insert fills the whole row first, so that the
        // other columns have known values.
        QVERIFY2(probe.exec("INSERT INTO settings VALUES (1, 11, 1100, 16, 1, 12);"
                            "UPDATE settings SET " +
                            column + " = " + value + " WHERE id = 1"),
                 probe.error());

        std::optional<store::Settings> settings;
        store::in_transaction(db.get(), [&] { settings = store::read_settings(db.get()); });
        QVERIFY(settings);
        compare_settings(*settings, expected);
    }

    void read_settings_uses_row_1_only()
    {
        store::Database db = store::open_store(path);
        // Starts out filled, so the empty result checked below must come from read_settings and
        // not from the initial state.
        std::optional<store::Settings> settings = store::Settings{};
        store::in_transaction(db.get(), [&] { settings = store::read_settings(db.get()); });
        QVERIFY(!settings);

        Probe probe(path);
        // A complete row, but with id 2: settings are taken from row 1 and not from whichever row
        // comes first.
        QVERIFY(probe.exec("INSERT INTO settings VALUES (2, 1, 2, 3, 1, 4)"));
        store::in_transaction(db.get(), [&] { settings = store::read_settings(db.get()); });
        QVERIFY(!settings);
    }

    void read_websites_orders_by_id_and_skips_null_urls()
    {
        store::Database db = store::open_store(path);
        Probe probe(path);
        // The ids are out of order on purpose. The blob at id 8 is a different value from the text
        // 'b' to UNIQUE but reads as the same address, so the earlier id 2 keeps its place and the
        // blob is dropped, as is the NULL at id 9.
        QVERIFY2(probe.exec("INSERT INTO websites (id, url, enabled) VALUES "
                            "(5, 'e', 1), (2, 'b', 0), (9, NULL, 1), (3, 'c', NULL), "
                            "(7, 'g', 'yes'), (4, 'd', 2), (8, CAST('b' AS BLOB), 1)"),
                 probe.error());

        std::vector<store::Site> sites;
        store::in_transaction(db.get(), [&] { sites = store::read_websites(db.get()); });
        QStringList urls;
        QList<bool> flags;
        for (const store::Site &site : sites) {
            urls.append(site.url);
            flags.append(site.enabled);
        }
        QCOMPARE(urls, (QStringList{"b", "c", "d", "e", "g"}));
        // In id order 2, 3, 4, 5, 7: a NULL flag counts as off, while 2 and the text 'yes' count
        // as on.
        QCOMPARE(flags, (QList<bool>{false, false, true, true, true}));
    }

    // Texts unique as bytes that read as the same address (neither is valid
    // UTF-8), with no blob among them: the list holds it once, first come.
    void read_websites_holds_an_address_read_twice_once()
    {
        store::Database db = store::open_store(path);
        Probe probe(path);
        // The texts are the letter h followed by byte FF or FE. The two differ for UNIQUE, but
        // neither byte is valid UTF-8, so both turn into h and the replacement character U+FFFD.
        QVERIFY2(probe.exec("INSERT INTO websites (id, url, enabled) VALUES (1, 'a', 1), "
                            "(2, CAST(X'68FF' AS TEXT), 0), (3, CAST(X'68FE' AS TEXT), 1)"),
                 probe.error());

        std::vector<store::Site> sites;
        store::in_transaction(db.get(), [&] { sites = store::read_websites(db.get()); });
        QCOMPARE(sites.size(), std::size_t(2));
        QCOMPARE(sites[0].url, QStringLiteral("a"));
        QCOMPARE(sites[1].url, QStringLiteral("h\uFFFD"));
        // The flag is that of id 2; id 3 had 1, so this shows which of the two rows was kept.
        QVERIFY(!sites[1].enabled);
    }

    void values_are_bound_not_pasted()
    {
        // Quotes, a piece of SQL, characters outside ASCII and a question mark with a semicolon,
        // each of which would break or change a statement put together from text. The empty
        // address must be stored as empty text and not as NULL, since read_websites skips NULL.
        const std::vector<store::Site> sites{
            {"http://127.0.0.1:9/a'b\"c", true},
            {"'); DROP TABLE websites; --", false},
            {"http://127.0.0.1:9/stra\u00dfe/\u2603?q=1;2", true},
            {"", true},
        };
        // Both ends of the 64-bit range, zero and a negative number: the store keeps them as
        // given, without limiting them to sensible settings.
        const store::Settings settings{max64, min64, 0, -1, false};
        store::Database db = store::open_store(path);
        store::in_transaction(db.get(), [&] {
            store::replace_websites(db.get(), sites);
            store::write_settings(db.get(), settings);
        });

        std::vector<store::Site> read;
        std::optional<store::Settings> read_back;
        store::in_transaction(db.get(), [&] {
            read = store::read_websites(db.get());
            read_back = store::read_settings(db.get());
        });
        QCOMPARE(int(read.size()), int(sites.size()));
        for (std::size_t i = 0; i < sites.size(); ++i) {
            QCOMPARE(read[i].url, sites[i].url);
            QCOMPARE(read[i].enabled, sites[i].enabled);
        }
        QVERIFY(read_back);
        compare_settings(*read_back, settings);
        QCOMPARE(Probe(path).rows("SELECT id FROM settings").size(), 1);
    }

    void replace_keeps_order_and_gives_new_ids()
    {
        store::Database db = store::open_store(path);
        // Gives the rows ids 1 and 2, which the second replace must not hand out again.
        store::in_transaction(db.get(), [&] {
            store::replace_websites(db.get(), {{"a", true}, {"b", false}});
        });
        // Many sites, the flag changing from one to the next and repeats
        // among them: every row holds its own site's address and flag.
        std::vector<store::Site> sites{{"b", false}, {"c", true}, {"b", true}, {"a", true}};
        // The second "b" is dropped together with its flag, so b stays off. In the loop a repeated
        // "c" is added after i = 10, 30 and 50, and none of these appears in the expected list.
        QStringList expected{"b|0", "c|1", "a|1"};
        for (int i = 0; i < 60; ++i) {
            const QString url = QStringLiteral("http://127.0.0.1:9/%1").arg(i);
            sites.push_back({url, i % 3 == 0});
            expected.append(url + (i % 3 == 0 ? "|1" : "|0"));
            if (i % 20 == 10)
                sites.push_back({"c", false}); // a repeat keeps the first place and flag
        }
        store::in_transaction(db.get(), [&] { store::replace_websites(db.get(), sites); });

        QStringList stored;
        qint64 last_id = 2; // the earlier replace's
        for (const auto &site : Probe(path).websites()) {
            stored.append(site.url.toString() + "|" + site.enabled.toString());
            // New ids only have to rise along the list. AUTOINCREMENT does not reuse the ids of
            // deleted rows, so even a and b, which were in the store before, get ids above 2.
            QVERIFY2(site.id > last_id, qPrintable(site.url.toString()));
            last_id = site.id;
        }
        QCOMPARE(stored, expected);
    }

    void duplicate_insert_is_refused_without_failing()
    {
        store::Database db = store::open_store(path);
        // Both start with the opposite of the expected result, so that a call which did not return
        // a value would be noticed.
        bool first = false, again = true;
        store::in_transaction(db.get(), [&] {
            first = store::insert_website(db.get(), "a", true);
            again = store::insert_website(db.get(), "a", false);
            // Shows that the refused duplicate leaves the transaction usable: this insert and the
            // first one are both committed.
            store::insert_website(db.get(), "b", true);
        });
        QVERIFY(first);
        QVERIFY(!again);
        QCOMPARE(Probe(path).urls(), (QStringList{"a", "b"}));
    }

    void other_refused_insert_is_a_failure()
    {
        store::Database db = store::open_store(path);
        Probe probe(path);
        // ABORT from a trigger is reported as a constraint failure, the same family of errors as a
        // duplicate address. Only the duplicate may be turned into a false result; this one has to
        // be thrown.
        QVERIFY(probe.exec("CREATE TRIGGER refuse BEFORE INSERT ON websites "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        QVERIFY_EXCEPTION_THROWN(
            store::in_transaction(db.get(), [&] { store::insert_website(db.get(), "a", true); }),
            store::StoreError);
    }

    void failed_body_is_rolled_back()
    {
        store::Database db = store::open_store(path);
        store::in_transaction(db.get(), [&] { store::insert_website(db.get(), "kept", true); });
        // The body changes rows and then throws something other than a StoreError. The rollback
        // has to happen for any exception, and the original type has to reach the caller.
        QVERIFY_EXCEPTION_THROWN(store::in_transaction(db.get(),
                                                       [&] {
                                                           store::delete_websites(db.get());
                                                           store::insert_website(db.get(), "half",
                                                                                 true);
                                                           throw std::runtime_error("stop");
                                                       }),
                                 std::runtime_error);
        // If the transaction were still open, the next in_transaction could not begin one, or
        // would commit the half-done deletion along with its own change.
        QVERIFY(sqlite3_get_autocommit(db.get()));
        // The next operation commits only its own change.
        store::in_transaction(db.get(), [&] { store::write_settings(db.get(), {}); });
        QCOMPARE(Probe(path).urls(), QStringList{"kept"});
    }

    void full_store_is_rolled_back()
    {
        store::Database db = store::open_store(path);
        store::in_transaction(db.get(), [&] {
            store::replace_websites(db.get(), {{"a", true}, {"b", false}});
        });
        // One page more than the store has now, while the 200 addresses below take more than
        // 60,000 bytes: the replace runs out of room after it has begun.
        const qint64 pages = Probe(path).rows("PRAGMA page_count")[0][0].toLongLong();
        // The limit belongs to the connection and is not kept in the file, so it is set on the
        // store's own handle and not through a Probe.
        QVERIFY(
            sqlite3_exec(
                db.get(),
                QByteArray("PRAGMA max_page_count = " + QByteArray::number(pages + 1)).constData(),
                nullptr, nullptr, nullptr) == SQLITE_OK);

        std::vector<store::Site> many;
        for (int i = 0; i < 200; ++i)
            many.push_back(
                {QStringLiteral("http://127.0.0.1:9/%1/").arg(i) + QString(300, 'y'), true});
        QVERIFY_EXCEPTION_THROWN(
            store::in_transaction(db.get(), [&] { store::replace_websites(db.get(), many); }),
            store::StoreError);
        QVERIFY(sqlite3_get_autocommit(db.get()));

        // The page limit still applies, but a single settings row fits, so the connection is
        // usable again after the failure.
        store::in_transaction(db.get(), [&] { store::write_settings(db.get(), {}); });
        // The old sites are back, which shows that the deletion at the start of the replace was
        // undone along with the inserts.
        const auto stored = Probe(path).websites();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored[0].url.toString(), QString("a"));
        QCOMPARE(stored[1].url.toString(), QString("b"));
        QCOMPARE(stored[1].enabled.toLongLong(), 0);
    }

    void locked_store_fails_after_the_busy_timeout()
    {
        store::Database db = store::open_store(path);
        Probe other(path);
        // An exclusive lock held by another connection, kept for the whole attempt, so that
        // waiting cannot help.
        QVERIFY(other.exec("BEGIN EXCLUSIVE"));
        QElapsedTimer timer;
        timer.start();
        try {
            store::in_transaction(db.get(), [&] { store::write_settings(db.get(), {}); });
            QFAIL("wrote to a locked store");
        } catch (const store::StoreError &error) {
            QVERIFY2(QString(error.what()).contains(QDir::toNativeSeparators(path)), error.what());
        }
        // The write has to keep trying for the busy timeout and not fail at once. The 200 ms of
        // slack allow for coarse sleeping and clocks.
        QVERIFY2(timer.elapsed() >= store::busy_timeout_ms - 200,
                 qPrintable(QString::number(timer.elapsed())));
        QVERIFY(sqlite3_get_autocommit(db.get()));
        // Released before the last check, because the probe there could not read a store that is
        // still locked.
        QVERIFY(other.exec("ROLLBACK"));
        QVERIFY(Probe(path).rows("SELECT * FROM settings").isEmpty());
    }

    void short_lock_is_waited_for()
    {
        store::Database db = store::open_store(path);
        // Signals that the lock is held. Without it the write below could get in before the lock,
        // and the test would measure no waiting at all.
        std::promise<void> locked;
        std::thread holder([&] {
            // Created inside the thread, so the connection is opened, used and closed by that
            // thread alone.
            Probe other(path);
            other.exec("BEGIN EXCLUSIVE");
            locked.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            other.exec("COMMIT");
        });
        locked.get_future().wait();
        QElapsedTimer timer;
        timer.start();
        bool written = false;
        // The error is caught and turned into a flag, because leaving the function before the join
        // would destroy a running std::thread, and that ends the program.
        try {
            store::in_transaction(db.get(), [&] { store::write_settings(db.get(), {}); });
            written = true;
        } catch (const store::StoreError &) {
        }
        // Has to come before the checks, since a failed QVERIFY returns from the function.
        holder.join();
        QVERIFY(written);
        // The lock lasts about 300 ms, but the timer starts a little after it was taken, so a
        // shorter wait is accepted.
        QVERIFY(timer.elapsed() >= 200);
        // The built-in settings in table order, as written from the empty braces: duration 10,
        // frequency 1000, interval 15, sound 1, timeout 10.
        QCOMPARE(Probe(path).settings(), testing::settings_row(10, 1000, 15, 1, 10));
    }
};

KORVANE_TEST_MAIN(StoreTest)
#include "test_store.moc"
