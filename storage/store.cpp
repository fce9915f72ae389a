#include "storage/store.h"

#include "compat/text_codec.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace korvane::store {

QString utf8_text(const char *data, qsizetype size)
{
    return compat::utf8_keeping_bom(data, size);
}

void SqliteCloser::operator()(sqlite3 *db) const
{
    sqlite3_close_v2(db);
}

void StatementFinalizer::operator()(sqlite3_stmt *statement) const
{
    sqlite3_finalize(statement);
}

namespace {

// SQLite hands the name to the system unchanged on POSIX, and wants UTF-8 on
// Windows.
QByteArray encode_path(const QString &path)
{
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

QString decode_path(const char *path)
{
#ifdef Q_OS_WIN
    return QString::fromUtf8(path);
#else
    return QFile::decodeName(path);
#endif
}

[[noreturn]] void throw_error(const QString &subject, const QString &what, const QString &reason)
{
    // Paths as the platform writes them: SQLite's and Qt's differ on Windows.
    throw StoreError(QStringLiteral("%1: %2: %3")
                         .arg(QDir::toNativeSeparators(subject), what, reason)
                         .toStdString());
}

QString file_of(sqlite3 *db)
{
    const char *name = sqlite3_db_filename(db, "main");
    return name && *name ? decode_path(name)
                         : QCoreApplication::translate("korvane::store", "the store");
}

// The message is taken at once: a rollback that follows would replace it.
[[noreturn]] void throw_sqlite(sqlite3 *db, const char *what)
{
    throw_error(file_of(db), QCoreApplication::translate("korvane::store", what),
                QString::fromUtf8(sqlite3_errmsg(db)));
}

void require_open(sqlite3 *db)
{
    if (!db)
        throw StoreError(
            QCoreApplication::translate("korvane::store", "the store is not open").toStdString());
}

// `rest`, when given, is set to the text after the first statement.
Statement prepare(sqlite3 *db, const char *sql, const char *what, const char **rest = nullptr)
{
    require_open(db);
    sqlite3_stmt *raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, rest) != SQLITE_OK) {
        sqlite3_finalize(raw);
        throw_sqlite(db, what);
    }
    return Statement(raw);
}

void bind_text(sqlite3 *db, sqlite3_stmt *statement, int index, const QString &text,
               const char *what)
{
    const QByteArray utf8 = text.toUtf8();
    if (sqlite3_bind_text(statement, index, utf8.constData(), utf8.size(), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        throw_sqlite(db, what);
}

void bind_int(sqlite3 *db, sqlite3_stmt *statement, int index, qint64 value, const char *what)
{
    if (sqlite3_bind_int64(statement, index, value) != SQLITE_OK)
        throw_sqlite(db, what);
}

// Runs a statement that returns no rows.
void run(sqlite3 *db, sqlite3_stmt *statement, const char *what)
{
    if (sqlite3_step(statement) != SQLITE_DONE)
        throw_sqlite(db, what);
}

void run(sqlite3 *db, const char *sql, const char *what)
{
    Statement statement = prepare(db, sql, what);
    run(db, statement.get(), what);
}

// Runs every statement of `sql` in turn.
void run_all(sqlite3 *db, const char *sql, const char *what)
{
    while (sql && *sql) {
        Statement statement = prepare(db, sql, what, &sql);
        if (statement) // null for blanks or a comment at the end
            run(db, statement.get(), what);
    }
}

// Steps to the next row; false at the end.
bool next_row(sqlite3 *db, sqlite3_stmt *statement, const char *what)
{
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw_sqlite(db, what);
}

// Earlier versions' imports could store any kind of value: a number counts
// only when it is stored as an integer.
qint64 stored_number(sqlite3_stmt *statement, int column, qint64 fallback)
{
    if (sqlite3_column_type(statement, column) != SQLITE_INTEGER)
        return fallback;
    return sqlite3_column_int64(statement, column);
}

// A flag is set unless it is 0 or NULL.
bool stored_flag(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        return false;
    case SQLITE_INTEGER:
        return sqlite3_column_int64(statement, column) != 0;
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column) != 0.0;
    default:
        return true;
    }
}

QString column_text(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    const int size = sqlite3_column_bytes(statement, column);
    return utf8_text(text, size);
}

#ifdef Q_OS_UNIX
QString system_error(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Creates `folder` and any missing parents; returns whether `folder` itself
// was created here.
bool make_folder(const QString &folder, mode_t mode)
{
    if (QFileInfo(folder).isDir())
        return false;
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent != folder)
        make_folder(parent, 0777);
    if (::mkdir(encode_path(folder).constData(), mode) == 0)
        return true;
    const int error = errno;
    if (error == EEXIST && QFileInfo(folder).isDir())
        return false; // made by someone else meanwhile
    throw_error(folder,
                QCoreApplication::translate("korvane::store", "the folder cannot be created"),
                system_error(error));
}

constexpr mode_t others_access = S_IRWXG | S_IRWXO;

struct stat examined(const QString &path, const QString &what)
{
    struct stat info {};
    if (::stat(encode_path(path).constData(), &info) != 0)
        throw_error(
            path, QCoreApplication::translate("korvane::store", "%1 cannot be examined").arg(what),
            system_error(errno));
    return info;
}

// Gives `path` the permissions `wanted`, which leave others no access. Where
// others keep access to the user's own folder or file all the same (a
// read-only mount, a file system that keeps no modes) the store is still
// used, and why it is open is added to `notes`: refusing would leave the user
// without the list. One that another user owns and leaves open is refused:
// that user could put another store in its place.
void restrict_access(const QString &path, const QString &what, mode_t wanted, QStringList &notes)
{
    if ((examined(path, what).st_mode & 07777) == wanted)
        return;
    const bool taken = ::chmod(encode_path(path).constData(), wanted) == 0;
    const int error = errno;
    const struct stat after = examined(path, what);
    if ((after.st_mode & others_access) == 0)
        return;
    if (after.st_uid != ::geteuid())
        throw_error(
            path,
            QCoreApplication::translate("korvane::store",
                                        "others have access to %1, which belongs to another user, "
                                        "and its permissions cannot be tightened")
                .arg(what),
            taken ? QCoreApplication::translate("korvane::store",
                                                "the file system keeps no permissions")
                  : system_error(error));
    notes.append(QCoreApplication::translate(
                     "korvane::store", "%1: others have access to %2 and its permissions cannot be "
                                       "tightened: %3; the store is used as it is")
                     .arg(QDir::toNativeSeparators(path), what,
                          taken ? QCoreApplication::translate(
                                      "korvane::store", "the file system keeps no permissions")
                                : system_error(error)));
}

// Takes group and other access away; what the owner has stays as it is.
void make_private(const QString &path, const QString &what, QStringList &notes)
{
    restrict_access(path, what, (examined(path, what).st_mode & 07777) & ~others_access, notes);
}

// A link is the user's own choice of place, perhaps the home itself or a
// folder shared on purpose: the modes of what it points to are not the
// store's to change. True, with a note, when `path` is one.
bool is_link(const QString &path, const QString &what, QStringList &notes)
{
    struct stat info {};
    if (::lstat(encode_path(path).constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return false;
    notes.append(QCoreApplication::translate(
                     "korvane::store", "%1: %2 is a link to %3; it is used as it is, with the "
                                       "permissions it has")
                     .arg(QDir::toNativeSeparators(path), what,
                          QDir::toNativeSeparators(QFileInfo(path).symLinkTarget())));
    return true;
}

QString kind_of(mode_t mode)
{
    if (S_ISDIR(mode))
        return QCoreApplication::translate("korvane::store", "a folder");
    if (S_ISCHR(mode))
        return QCoreApplication::translate("korvane::store", "a character device");
    if (S_ISBLK(mode))
        return QCoreApplication::translate("korvane::store", "a block device");
    if (S_ISFIFO(mode))
        return QCoreApplication::translate("korvane::store", "a FIFO");
    if (S_ISSOCK(mode))
        return QCoreApplication::translate("korvane::store", "a socket");
    return QCoreApplication::translate("korvane::store", "something else");
}

// SQLite would open a device or a FIFO as well, and write its journal beside
// what a link points to: only a regular file, or none yet, is taken.
void require_regular_file(const QString &path)
{
    const QByteArray native = encode_path(path);
    struct stat link {};
    if (::lstat(native.constData(), &link) != 0)
        return; // not there yet: created in the folder
    const QString target = S_ISLNK(link.st_mode) ? QFileInfo(path).symLinkTarget() : QString();
    const QString what =
        QCoreApplication::translate("korvane::store", "cannot be used as the store");
    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
        throw_error(
            path, what,
            QCoreApplication::translate("korvane::store",
                                        "it is not a regular file but a link to %1, which does not "
                                        "exist")
                .arg(target));
    if (S_ISREG(info.st_mode))
        return;
    QString reason =
        QCoreApplication::translate("korvane::store", "it is not a regular file but %1")
            .arg(kind_of(info.st_mode));
    if (!target.isEmpty())
        reason += QCoreApplication::translate("korvane::store", " (a link to %1)").arg(target);
    throw_error(path, what, reason);
}
#endif

} // namespace

// The store keeps the user's list: only the user may enter its folder.
QStringList prepare_store_folder(const QString &folder)
{
    QStringList notes;
#ifdef Q_OS_UNIX
    const QString what = QCoreApplication::translate("korvane::store", "the folder");
    if (make_folder(folder, S_IRWXU)) {
        // The umask may have taken bits that the owner needs.
        restrict_access(folder, what, S_IRWXU, notes);
    } else if (!is_link(folder, what, notes)) {
        make_private(folder, what, notes);
    }
#else
    if (QFileInfo(folder).isDir())
        return notes;
    if (!QDir().mkpath(folder))
        throw_error(folder,
                    QCoreApplication::translate("korvane::store", "the folder cannot be created"),
                    QCoreApplication::translate("korvane::store", "the system refused it"));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
#endif
    return notes;
}

namespace {

// Reads before anything is written, so that a file that is not a database,
// or a damaged one, is refused untouched.
void verify_database(sqlite3 *db)
{
    const char *what = QT_TRANSLATE_NOOP("korvane::store", "cannot be read as a database");
    {
        Statement statement = prepare(db, "SELECT count(*) FROM sqlite_master", what);
        while (next_row(db, statement.get(), what)) {
        }
    }
    Statement check = prepare(db, "PRAGMA quick_check", what);
    QStringList problems;
    while (next_row(db, check.get(), what))
        problems.append(column_text(check.get(), 0).simplified());
    if (problems == QStringList{QStringLiteral("ok")})
        return;
    // The report is one line; the first findings are enough to name the damage.
    const int shown = 3;
    if (problems.size() > shown)
        problems.erase(problems.begin() + shown, problems.end());
    throw_error(file_of(db),
                QCoreApplication::translate("korvane::store", "the database is damaged"),
                problems.join(QStringLiteral("; ")));
}

} // namespace

QString home_folder()
{
#ifdef Q_OS_UNIX
    // Qt takes a missing HOME for the root folder: the store would then be
    // sought in /.korvane. The password database names the user's own.
    if (qEnvironmentVariableIsEmpty("HOME")) {
        const passwd *entry = ::getpwuid(::getuid());
        if (entry && entry->pw_dir && *entry->pw_dir)
            return QDir::cleanPath(decode_path(entry->pw_dir));
    }
#endif
    return QDir::homePath();
}

QString store_folder(const QString &home)
{
    return QDir(home).filePath(QStringLiteral(".korvane"));
}

QString store_file(const QString &home)
{
    return QDir(store_folder(home)).filePath(QStringLiteral("monitor.db"));
}

Database open_store(const QString &path, QStringList *notes)
{
    QStringList said = prepare_store_folder(QFileInfo(path).absolutePath());
#ifdef Q_OS_UNIX
    require_regular_file(path);
#endif

    sqlite3 *raw = nullptr;
    const int rc = sqlite3_open_v2(encode_path(path).constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Database db(raw);
    if (rc != SQLITE_OK) {
        const QString reason = db ? QString::fromUtf8(sqlite3_errmsg(db.get()))
                                  : QCoreApplication::translate("korvane::store", "out of memory");
        throw_error(path, QCoreApplication::translate("korvane::store", "cannot be opened"),
                    reason);
    }
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), busy_timeout_ms);
#ifdef Q_OS_UNIX
    // A new file has the umask's permissions; SQLite gives its journal the
    // same ones.
    const QString what = QCoreApplication::translate("korvane::store", "the file");
    if (!is_link(path, what, said))
        make_private(path, what, said);
#endif
    if (notes)
        *notes += said;

    verify_database(db.get());

    migrate(db.get(), store_migrations());
    return db;
}

std::vector<Migration> store_migrations()
{
    return {
        // 1: the tables of every release before the version was kept. Their
        // stores have them already; a new file gets them here.
        {"CREATE TABLE IF NOT EXISTS websites (id INTEGER PRIMARY KEY AUTOINCREMENT, "
         "url TEXT UNIQUE, enabled INTEGER DEFAULT 1);"
         "CREATE TABLE IF NOT EXISTS settings (id INTEGER PRIMARY KEY, beep_duration INTEGER, "
         "beep_frequency INTEGER, interval_minutes INTEGER, sound_enabled INTEGER, "
         "timeout_seconds INTEGER)",
         QT_TRANSLATE_NOOP("korvane::store", "the tables cannot be created")},
    };
}

namespace {

qint64 single_number(sqlite3 *db, const char *sql, const char *what)
{
    Statement statement = prepare(db, sql, what);
    if (!next_row(db, statement.get(), what))
        throw_error(file_of(db), QCoreApplication::translate("korvane::store", what),
                    QCoreApplication::translate("korvane::store", "no answer"));
    return sqlite3_column_int64(statement.get(), 0);
}

// What the steps may change: the layout (its counter moves with every change
// of a table) and the rows.
struct Footprint {
    qint64 layout = 0;
    qint64 rows = 0;
    bool operator!=(const Footprint &other) const
    {
        return layout != other.layout || rows != other.rows;
    }
};

Footprint footprint(sqlite3 *db)
{
    return {single_number(db, "PRAGMA schema_version",
                          QT_TRANSLATE_NOOP("korvane::store", "the store's layout cannot be read")),
            qint64(sqlite3_total_changes(db))};
}

void set_version(sqlite3 *db, qint64 version)
{
    run(db, QByteArray("PRAGMA user_version = " + QByteArray::number(version)).constData(),
        QT_TRANSLATE_NOOP("korvane::store", "the store's version cannot be written"));
}

} // namespace

void migrate(sqlite3 *db, const std::vector<Migration> &steps)
{
    const qint64 known = qint64(steps.size());
    begin(db);
    try {
        const qint64 found = single_number(
            db, "PRAGMA user_version",
            QT_TRANSLATE_NOOP("korvane::store", "the store's version cannot be read"));
        // Row 1 is saved whole: a newer release's columns would lose their
        // values, so its store is left alone.
        if (found > known)
            throw StoreError(QCoreApplication::translate(
                                 "korvane::store", "%1: was written by a newer version of Korvane "
                                                   "(store version %2; this one knows up to %3)")
                                 .arg(QDir::toNativeSeparators(file_of(db)))
                                 .arg(found)
                                 .arg(known)
                                 .toStdString());
        if (found < 0)
            throw StoreError(
                QCoreApplication::translate("korvane::store",
                                            "%1: has a store version that Korvane never writes "
                                            "(%2)")
                    .arg(QDir::toNativeSeparators(file_of(db)))
                    .arg(found)
                    .toStdString());
        if (found == known) {
            commit(db);
            return;
        }
        const Footprint before = footprint(db);
        for (qint64 step = found; step < known; ++step)
            run_all(db, steps[std::size_t(step)].sql, steps[std::size_t(step)].what);
        if (footprint(db) != before) {
            set_version(db, known);
            commit(db);
            return;
        }
        // The layout is already the new one: only the number is behind. A
        // store that cannot be written (a read-only file or folder, a full
        // disk) is used as it is, as before the version was kept; the next
        // start that can write sets it.
        try {
            set_version(db, known);
            commit(db);
        } catch (const StoreError &) {
            rollback(db);
        }
    } catch (...) {
        rollback(db);
        throw;
    }
}

std::optional<FileId> file_id(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info {};
    if (::stat(encode_path(path).constData(), &info) != 0)
        return std::nullopt;
    return FileId{quint64(info.st_dev), quint64(info.st_ino)};
#else
    // The volume and the file's index: shared by every path and hard link to
    // the file, and by no other file. Only attributes are asked for, with
    // every sharing mode, so that a file held open (the store) still answers.
    const QString native = QDir::toNativeSeparators(path);
    const HANDLE handle =
        ::CreateFileW(reinterpret_cast<const wchar_t *>(native.utf16()), FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    if (!known)
        return std::nullopt;
    return FileId{quint64(info.dwVolumeSerialNumber),
                  (quint64(info.nFileIndexHigh) << 32) | quint64(info.nFileIndexLow)};
#endif
}

void check_same_file(const QString &path, const FileId &opened)
{
    const std::optional<FileId> now = file_id(path);
    if (!now)
        throw_error(path,
                    QCoreApplication::translate("korvane::store", "the store cannot be saved"),
                    QCoreApplication::translate(
                        "korvane::store", "the file has been deleted since the program started"));
    if (*now != opened)
        throw_error(path,
                    QCoreApplication::translate("korvane::store", "the store cannot be saved"),
                    QCoreApplication::translate(
                        "korvane::store", "%1 has been put in its place since the program started")
                        .arg(QFileInfo(path).isDir()
                                 ? QCoreApplication::translate("korvane::store", "a folder")
                                 : QCoreApplication::translate("korvane::store", "another file")));
}

void begin(sqlite3 *db)
{
    // IMMEDIATE takes the write lock now, so a store held by another process
    // is found (after the busy timeout) before anything is done.
    run(db, "BEGIN IMMEDIATE", QT_TRANSLATE_NOOP("korvane::store", "a change cannot be started"));
}

void commit(sqlite3 *db)
{
    run(db, "COMMIT", QT_TRANSLATE_NOOP("korvane::store", "the changes cannot be saved"));
}

void rollback(sqlite3 *db) noexcept
{
    // Some failures (a full disk, for one) have already ended the transaction.
    if (!db || sqlite3_get_autocommit(db))
        return;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
}

std::vector<Site> read_websites(sqlite3 *db)
{
    const char *what = QT_TRANSLATE_NOOP("korvane::store", "the sites cannot be read");
    Statement statement = prepare(db, "SELECT url, enabled FROM websites ORDER BY id", what);
    std::vector<Site> sites;
    // The column's texts are unique, and valid UTF-8 reads as distinct
    // addresses: only a blob, or a text read with a replacement character,
    // can repeat an address.
    bool may_repeat = false;
    while (next_row(db, statement.get(), what)) {
        const int type = sqlite3_column_type(statement.get(), 0);
        if (type == SQLITE_NULL)
            continue;
        Site site{column_text(statement.get(), 0), stored_flag(statement.get(), 1)};
        if (type != SQLITE_TEXT || site.url.contains(QChar::ReplacementCharacter))
            may_repeat = true;
        sites.push_back(std::move(site));
    }
    if (!may_repeat)
        return sites;
    // A blob and a text can hold the same address; the list holds it once,
    // where it comes first.
    std::vector<Site> once;
    QSet<QString> seen;
    for (Site &site : sites) {
        if (seen.contains(site.url))
            continue;
        seen.insert(site.url);
        once.push_back(std::move(site));
    }
    return once;
}

std::optional<Settings> read_settings(sqlite3 *db)
{
    const char *what = QT_TRANSLATE_NOOP("korvane::store", "the settings cannot be read");
    Statement statement = prepare(db,
                                  "SELECT beep_duration, beep_frequency, interval_minutes, "
                                  "sound_enabled, timeout_seconds FROM settings WHERE id = ?",
                                  what);
    bind_int(db, statement.get(), 1, 1, what);
    if (!next_row(db, statement.get(), what))
        return std::nullopt;
    const Settings builtin;
    Settings settings;
    settings.beep_duration = stored_number(statement.get(), 0, builtin.beep_duration);
    settings.beep_frequency = stored_number(statement.get(), 1, builtin.beep_frequency);
    settings.interval_minutes = stored_number(statement.get(), 2, builtin.interval_minutes);
    settings.sound_enabled = stored_flag(statement.get(), 3);
    settings.timeout_seconds = stored_number(statement.get(), 4, builtin.timeout_seconds);
    return settings;
}

void delete_websites(sqlite3 *db)
{
    run(db, "DELETE FROM websites",
        QT_TRANSLATE_NOOP("korvane::store", "the sites cannot be removed"));
}

void delete_settings(sqlite3 *db)
{
    run(db, "DELETE FROM settings",
        QT_TRANSLATE_NOOP("korvane::store", "the settings cannot be removed"));
}

namespace {
const char *const site_not_stored = QT_TRANSLATE_NOOP("korvane::store", "a site cannot be stored");
} // namespace

SiteInserter::SiteInserter(sqlite3 *db)
    : db_(db)
    , statement_(prepare(db, "INSERT INTO websites (url, enabled) VALUES (?, ?)", site_not_stored))
{
}

bool SiteInserter::insert(const QString &url, bool enabled)
{
    sqlite3_stmt *statement = statement_.get();
    // Ready for the next site on every way out, once a failure's message has
    // been taken.
    struct Rewind {
        sqlite3_stmt *statement;
        ~Rewind() { sqlite3_reset(statement); }
    } rewind{statement};
    bind_text(db_, statement, 1, url, site_not_stored);
    bind_int(db_, statement, 2, enabled ? 1 : 0, site_not_stored);
    if (sqlite3_step(statement) == SQLITE_DONE)
        return true;
    if (sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE)
        return false;
    throw_sqlite(db_, site_not_stored);
}

bool insert_website(sqlite3 *db, const QString &url, bool enabled)
{
    return SiteInserter(db).insert(url, enabled);
}

void write_settings(sqlite3 *db, const Settings &settings)
{
    const char *what = QT_TRANSLATE_NOOP("korvane::store", "the settings cannot be stored");
    Statement statement = prepare(db,
                                  "INSERT OR REPLACE INTO settings (id, beep_duration, "
                                  "beep_frequency, interval_minutes, sound_enabled, "
                                  "timeout_seconds) VALUES (1, ?, ?, ?, ?, ?)",
                                  what);
    bind_int(db, statement.get(), 1, settings.beep_duration, what);
    bind_int(db, statement.get(), 2, settings.beep_frequency, what);
    bind_int(db, statement.get(), 3, settings.interval_minutes, what);
    bind_int(db, statement.get(), 4, settings.sound_enabled ? 1 : 0, what);
    bind_int(db, statement.get(), 5, settings.timeout_seconds, what);
    run(db, statement.get(), what);
}

void replace_websites(sqlite3 *db, const std::vector<Site> &sites)
{
    delete_websites(db);
    SiteInserter inserter(db);
    // A URL is stored once; a repeated one keeps its first place.
    for (const Site &site : sites)
        inserter.insert(site.url, site.enabled);
}

} // namespace korvane::store
