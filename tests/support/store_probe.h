#pragma once

// A second connection to a store file, independent of the code under test:
// seeds files by hand, looks at what was committed and holds locks. The one
// way the tests read a store: never through the store's own readers, which
// would forgive what they are meant to catch.

#include "storage/settings.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVariant>
#include <QVector>

#include <sqlite3.h>
#include <sys/stat.h>

namespace korvane::testing {

// The tables as the first versions of the program created them.
inline const char *const hand_made_schema =
    "CREATE TABLE websites (id INTEGER PRIMARY KEY AUTOINCREMENT, url TEXT UNIQUE, "
    "enabled INTEGER DEFAULT 1);"
    "CREATE TABLE settings (id INTEGER PRIMARY KEY, beep_duration INTEGER, "
    "beep_frequency INTEGER, interval_minutes INTEGER, sound_enabled INTEGER, "
    "timeout_seconds INTEGER);";

// PRAGMA table_info rows as "cid|name|type|notnull|default|pk".
inline const QStringList websites_columns{
    "0|id|INTEGER|0||1",
    "1|url|TEXT|0||0",
    "2|enabled|INTEGER|0|1|0",
};
inline const QStringList settings_columns{
    "0|id|INTEGER|0||1",
    "1|beep_duration|INTEGER|0||0",
    "2|beep_frequency|INTEGER|0||0",
    "3|interval_minutes|INTEGER|0||0",
    "4|sound_enabled|INTEGER|0||0",
    "5|timeout_seconds|INTEGER|0||0",
};

struct StoredSite {
    qint64 id = 0;
    QVariant url;
    QVariant enabled;
};

// Windows folders have access lists instead of permission bits: the store's
// folder is the user's own there because the profile is.
#ifdef Q_OS_WIN
constexpr bool has_mode_bits = false;
#else
constexpr bool has_mode_bits = true;
#endif

// The permission bits of a file or folder, -1 when it does not exist.
inline int mode_of(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

inline QByteArray file_bytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline bool write_file(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

class Probe {
public:
    // A busy timeout lets the probe wait for a write the program is finishing
    // instead of failing at once.
    explicit Probe(const QString &path, int busy_timeout_ms = 0)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            remember_error();
        else if (busy_timeout_ms > 0)
            sqlite3_busy_timeout(db_, busy_timeout_ms);
    }
    ~Probe() { sqlite3_close_v2(db_); }
    Probe(const Probe &) = delete;
    Probe &operator=(const Probe &) = delete;

    bool ok() const { return error_.isEmpty(); }
    const char *error() const { return error_.constData(); }
    sqlite3 *handle() const { return db_; }

    bool exec(const QString &sql)
    {
        char *message = nullptr;
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK) {
            error_ = message ? QByteArray(message) : QByteArray("sqlite3_exec failed");
            sqlite3_free(message);
            return false;
        }
        return true;
    }

    // Every row of the query, each value as the kind SQLite holds it in:
    // qlonglong, double, QString, QByteArray or null.
    QVector<QVariantList> rows(const QString &sql)
    {
        QVector<QVariantList> result;
        for_each_row(sql, [&](sqlite3_stmt *statement) {
            QVariantList row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
                row.append(value(statement, column));
            result.append(row);
        });
        return result;
    }

    // Every row of the query as SQLite itself writes its values as text,
    // joined by "|", NULL as NULL: a stored 2.0 reads "2.0", not "2", so the
    // kind a value is stored as shows in the comparison.
    QStringList text_rows(const QString &sql)
    {
        QStringList result;
        for_each_row(sql, [&](sqlite3_stmt *statement) {
            QStringList columns;
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                if (sqlite3_column_type(statement, column) == SQLITE_NULL) {
                    columns.append(QStringLiteral("NULL"));
                    continue;
                }
                columns.append(QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                    sqlite3_column_bytes(statement, column)));
            }
            result.append(columns.join(QLatin1Char('|')));
        });
        return result;
    }

    QVector<StoredSite> websites()
    {
        QVector<StoredSite> sites;
        for (const QVariantList &row : rows("SELECT id, url, enabled FROM websites ORDER BY id"))
            sites.append({row[0].toLongLong(), row[1], row[2]});
        return sites;
    }

    // Each row as "id|url|enabled", for comparing whole tables.
    QStringList site_rows()
    {
        QStringList list;
        for (const StoredSite &site : websites())
            list.append(QStringLiteral("%1|%2|%3")
                            .arg(site.id)
                            .arg(site.url.toString(), site.enabled.toString()));
        return list;
    }

    QStringList urls()
    {
        QStringList list;
        for (const StoredSite &site : websites())
            list.append(site.url.toString());
        return list;
    }

    // Row 1 of the settings in column order, without the id; empty when absent.
    QVariantList settings()
    {
        const auto found = rows("SELECT beep_duration, beep_frequency, interval_minutes, "
                                "sound_enabled, timeout_seconds FROM settings WHERE id = 1");
        return found.isEmpty() ? QVariantList{} : found.first();
    }

    // The store's version, as `PRAGMA user_version` holds it; -1 when unreadable.
    qint64 user_version()
    {
        const auto found = rows(QStringLiteral("PRAGMA user_version"));
        return found.isEmpty() ? -1 : found.first().first().toLongLong();
    }

    QStringList table_info(const QString &table)
    {
        QStringList columns;
        for (const QVariantList &row : rows(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
            QStringList parts;
            for (const QVariant &part : row)
                parts.append(part.toString());
            columns.append(parts.join('|'));
        }
        return columns;
    }

private:
    template <typename Visit> void for_each_row(const QString &sql, Visit visit)
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr) !=
            SQLITE_OK) {
            remember_error();
            return;
        }
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
            visit(statement);
        if (rc != SQLITE_DONE)
            remember_error();
        sqlite3_finalize(statement);
    }

    static QVariant value(sqlite3_stmt *statement, int column)
    {
        switch (sqlite3_column_type(statement, column)) {
        case SQLITE_INTEGER:
            return QVariant::fromValue<qlonglong>(sqlite3_column_int64(statement, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(statement, column);
        case SQLITE_TEXT:
            return QString::fromUtf8(
                reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                sqlite3_column_bytes(statement, column));
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                              sqlite3_column_bytes(statement, column));
        default:
            return QVariant();
        }
    }

    void remember_error()
    {
        error_ = db_ ? QByteArray(sqlite3_errmsg(db_)) : QByteArray("out of memory");
    }

    sqlite3 *db_ = nullptr;
    QByteArray error_;
};

// Fails the running test when `probe` could not open the store or run a
// statement: an answer read from nothing must not pass for an empty store.
inline bool read_or_fail(const Probe &probe)
{
    if (probe.ok())
        return true;
    QTest::qFail(qPrintable(QStringLiteral("the probe cannot read the store: %1")
                                .arg(QString::fromUtf8(probe.error()))),
                 __FILE__, __LINE__);
    return false;
}

// A settings row as Probe::settings() returns it.
inline QVariantList settings_row(qint64 duration, qint64 frequency, qint64 interval, qint64 sound,
                                 qint64 timeout)
{
    return {qlonglong(duration), qlonglong(frequency), qlonglong(interval), qlonglong(sound),
            qlonglong(timeout)};
}

inline QVariantList settings_row(const store::Settings &settings)
{
    return settings_row(settings.beep_duration, settings.beep_frequency, settings.interval_minutes,
                        settings.sound_enabled ? 1 : 0, settings.timeout_seconds);
}

// A row as Probe::text_rows() shows it, for rows of whole numbers.
inline QString row_text(const QVariantList &row)
{
    QStringList values;
    for (const QVariant &value : row)
        values.append(value.toString());
    return values.join(QLatin1Char('|'));
}

} // namespace korvane::testing
