#pragma once

#include "storage/settings.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace korvane::store {

// Every failure of the store is reported as one of these; the message names
// what went wrong in words a user can act on.
class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SqliteCloser {
    void operator()(sqlite3 *db) const;
};
using Database = std::unique_ptr<sqlite3, SqliteCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt *statement) const;
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

struct Site {
    QString url;
    bool enabled = true;
};

// UTF-8 to text, keeping a leading U+FEFF: it belongs to the text (a URL),
// it is not a byte order mark to be dropped.
QString utf8_text(const char *data, qsizetype size);

// How long a store that another process holds locked is waited for.
constexpr int busy_timeout_ms = 3000;

// The user's home folder, the one whose .korvane holds the program's store.
QString home_folder();

// The folder and file of the store under `home`.
QString store_folder(const QString &home);
QString store_file(const QString &home);

// Creates the folder owner-only where the platform allows, or takes an
// existing one away from group and others; throws when it cannot be created.
// A folder that stays open to others (a read-only mount, a file system
// without modes) or is a link (whose target is left as it is) is still used:
// one line for the user says so, in what is returned.
QStringList prepare_store_folder(const QString &folder);

// One step of the store's layout. Step k of a list takes a store of version
// k-1 (its `PRAGMA user_version`) to version k; the number of steps is the
// version the list brings a store to. Stores of every release before the
// version was kept say 0.
struct Migration {
    const char *sql;  // one or more statements
    const char *what; // what cannot be done when they fail, for the message
};

// The program's own steps, oldest first. A step is only ever added at the
// end: stores out there are at every version the list has had.
std::vector<Migration> store_migrations();

// Brings the store to version `steps.size()`: the missing steps and the new
// version in one transaction, so that a store is at its old version or the
// new one, never between. A store of a newer version is refused untouched.
// When the steps change nothing (the layout is already the new one) a store
// that cannot be written keeps its old number and is used as it is.
void migrate(sqlite3 *db, const std::vector<Migration> &steps);

// Prepares the folder, opens or creates the file (owner-only, like the
// folder) and brings its tables to the current version (`migrate`). A file that is not a database,
// or not a regular file at all, is refused without being written to. What is used as it is, though
// open to others or a link, is added to `notes`, one line each.
Database open_store(const QString &path, QStringList *notes = nullptr);

// What a path names, so that one can tell later whether it still names the
// same file (a link names what it points to).
struct FileId {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileId &other) const
    {
        return device == other.device && inode == other.inode;
    }
    bool operator!=(const FileId &other) const { return !(*this == other); }
};
// Empty when nothing is there.
std::optional<FileId> file_id(const QString &path);

// Throws when `path` no longer names the file the store was opened on (it
// was deleted, or another file was put in its place): what is written
// through the open connection then reaches no file anyone will open.
void check_same_file(const QString &path, const FileId &opened);

// Runs `body` inside one transaction: committed when it returns, rolled back
// when it throws (the exception is passed on).
template <typename Body> void in_transaction(sqlite3 *db, Body &&body);

void begin(sqlite3 *db);
void commit(sqlite3 *db);
void rollback(sqlite3 *db) noexcept;

// Rows of `websites` in ascending id order; rows whose url is NULL are skipped.
std::vector<Site> read_websites(sqlite3 *db);
// Row 1 of `settings`, if there is one. A number of the wrong kind (text, a
// fraction, NULL) takes its built-in value.
std::optional<Settings> read_settings(sqlite3 *db);

// These do not open a transaction of their own: callers wrap them.
void delete_websites(sqlite3 *db);
void delete_settings(sqlite3 *db);
// Inserts one site; returns false when the url is already stored.
bool insert_website(sqlite3 *db, const QString &url, bool enabled);
// The same INSERT prepared once and stepped for each site: an import or a
// reset of thousands of sites would otherwise spend a third of its time
// preparing it again. It runs in the caller's transaction; the connection
// must outlive it.
class SiteInserter {
public:
    explicit SiteInserter(sqlite3 *db);
    // False when the url is already stored.
    bool insert(const QString &url, bool enabled);

private:
    sqlite3 *db_;
    Statement statement_;
};
void write_settings(sqlite3 *db, const Settings &settings);
void replace_websites(sqlite3 *db, const std::vector<Site> &sites);

template <typename Body> void in_transaction(sqlite3 *db, Body &&body)
{
    begin(db);
    try {
        body();
        commit(db);
    } catch (...) {
        rollback(db);
        throw;
    }
}

} // namespace korvane::store
