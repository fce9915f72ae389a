#pragma once

// What the store faults need around the program: a home another user can
// own, a program started as that user, a filesystem that fills up, and a
// lock held by the sqlite3 command.

#include "storage/store.h"
#include "tests/support/store_probe.h"
#include "tests/support/store_seeder.h"
#include "tests/support/test_main.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>
#ifndef Q_OS_WIN
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <memory>

namespace korvane::faults {

// As root, permission bits stop nobody; the program is then run as this
// user so that a read-only file or folder means what it says.
constexpr unsigned unprivileged_id = 65534;

inline bool is_root()
{
#ifdef Q_OS_WIN
    return false;
#else
    return ::geteuid() == 0;
#endif
}

inline QByteArray checksum(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("(no file)");
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
}

// False on Windows: its files have no permission bits.
inline bool set_mode(const QString &path, int mode)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path)
    Q_UNUSED(mode)
    return false;
#else
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
#endif
}

// A home under the system's temporary folder (the test's own HOME is only
// open to root), owned by the user the program runs as.
class Home {
public:
    Home()
        : dir_(QDir::tempPath() + QStringLiteral("/korvane-fault-XXXXXX"))
    {
        set_mode(dir_.path(), 0755);
        hand_over();
    }

    bool valid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString folder() const { return korvane::store::store_folder(path()); }
    QString file() const { return korvane::store::store_file(path()); }

    // Gives everything under the home to the program's user.
    void hand_over() const
    {
#ifndef Q_OS_WIN
        if (!is_root())
            return;
        QStringList paths{dir_.path()};
        for (int i = 0; i < paths.size(); ++i) {
            const QByteArray native = QFile::encodeName(paths[i]);
            if (::lchown(native.constData(), unprivileged_id, unprivileged_id) != 0)
                continue;
            if (QFileInfo(paths[i]).isDir() && !QFileInfo(paths[i]).isSymLink()) {
                for (const QString &name : QDir(paths[i]).entryList(
                         QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
                    paths.append(paths[i] + '/' + name);
            }
        }
#endif
    }

    // A copy of `program` that the program's user can run, whatever the
    // permissions of the build folder.
    QString copy_of(const QString &program) const
    {
#ifdef Q_OS_WIN
        return program; // no other user: runs where it is, beside its DLLs
#endif
        const QString target = QDir(dir_.path()).filePath(QFileInfo(program).fileName());
        if (!QFileInfo::exists(target)) {
            QFile::copy(program, target);
            set_mode(target, 0755);
        }
        return target;
    }

    // A store as a user leaves it: six sites, one disabled, and settings.
    void seed(bool with_settings = true) const
    {
        std::vector<korvane::store::Site> sites;
        for (int i = 1; i <= 6; ++i)
            sites.push_back({QStringLiteral("http://127.0.0.1:9/kept-%1").arg(i), i != 4});
        korvane::testing::seed_store_file(
            file(), sites,
            with_settings ? std::optional<korvane::store::Settings>({12, 880, 20, 5, true})
                          : std::nullopt);
        hand_over();
    }

private:
    QTemporaryDir dir_;
};

// Starts `program` in `home` as the program's user (itself when not root),
// with `runtime` as its runtime folder, or Qt's choice when empty.
inline void start_as_user(QProcess &process, const Home &home, const QString &program,
                          const QStringList &arguments = {}, const QString &runtime = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    korvane::testing::use_home(env, home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (runtime.isEmpty())
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    else
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home.path());
    const QString copy = home.copy_of(program);
    if (is_root()) {
        const QString id = QString::number(unprivileged_id);
        process.start(QStringLiteral("setpriv"),
                      QStringList{"--reuid=" + id, "--regid=" + id, "--clear-groups", "--", copy} +
                          arguments);
    } else {
        process.start(copy, arguments);
    }
}

// A filesystem of a few pages mounted over a folder, which can be filled to
// the last byte. Only root can mount; `mounted()` says whether it worked.
class SmallDisk {
public:
    SmallDisk(const QString &folder, int kilobytes, int mode = 0700)
        : folder_(folder)
    {
        QDir().mkpath(folder);
#ifndef Q_OS_WIN
        const QByteArray options = QStringLiteral("size=%1k,mode=%3,uid=%2,gid=%2")
                                       .arg(kilobytes)
                                       .arg(is_root() ? unprivileged_id : ::geteuid())
                                       .arg(mode, 4, 8, QLatin1Char('0'))
                                       .toLatin1();
        mounted_ = ::mount("korvane-fault", QFile::encodeName(folder).constData(), "tmpfs", 0,
                           options.constData()) == 0;
#else
        Q_UNUSED(kilobytes)
        Q_UNUSED(mode)
#endif
    }
    ~SmallDisk()
    {
#ifndef Q_OS_WIN
        if (mounted_)
            ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
#endif
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const
    {
        return mounted_;
    }

    // Writes a filler file until the filesystem refuses another byte.
    qint64 fill()
    {
        QFile filler(filler_path());
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return 0;
        const QByteArray page(4096, 'f');
        qint64 written = 0;
        for (;;) {
            const qint64 n = filler.write(page);
            if (n <= 0)
                break;
            written += n;
        }
        const QByteArray byte(1, 'f');
        while (filler.write(byte) == 1)
            ++written;
        return written;
    }
    void empty()
    {
        QFile::remove(filler_path());
    }
    // From now on nothing on it can change, not even a permission.
    bool make_read_only()
    {
#ifdef Q_OS_WIN
        return false;
#else
        return ::mount(nullptr, QFile::encodeName(folder_).constData(), nullptr,
                       MS_REMOUNT | MS_RDONLY, nullptr) == 0;
#endif
    }

private:
    QString filler_path() const
    {
        return folder_ + QStringLiteral("/filler");
    }
    QString folder_;
    bool mounted_ = false;
};

// The sqlite3 command holding the store's write lock, as another program
// would, until released.
class LockHolder {
public:
    bool hold(const QString &file)
    {
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral("sqlite3"), {file});
        if (!process_.waitForStarted(5000))
            return false;
        // Waits for a reader of the program to finish instead of failing at once.
        process_.write(".timeout 5000\nBEGIN EXCLUSIVE;\nSELECT 1;\n");
        process_.waitForBytesWritten(5000);
        // Held once a second connection can no longer start a write.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            if (is_locked(file))
                return true;
            QThread::msleep(20);
        }
        return false;
    }
    void release()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.write("ROLLBACK;\n.quit\n");
        process_.waitForBytesWritten(5000);
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000))
            process_.kill();
        process_.waitForFinished(5000);
    }
    ~LockHolder() { release(); }

    static bool is_locked(const QString &file)
    {
        // No busy timeout: a lock held elsewhere answers SQLITE_BUSY at once.
        korvane::testing::Probe probe(file);
        if (!probe.ok())
            return false;
        const int rc = sqlite3_exec(probe.handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            sqlite3_exec(probe.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        return rc == SQLITE_BUSY;
    }

private:
    QProcess process_;
};

// The committed content of a store, one line per row, read by a connection
// of the test's own.
inline QStringList committed(const QString &file)
{
    korvane::testing::Probe probe(file);
    QStringList lines;
    for (const korvane::testing::StoredSite &site : probe.websites())
        lines.append(
            QStringLiteral("site %1|%2").arg(site.url.toString(), site.enabled.toString()));
    QStringList values;
    for (const QVariant &value : probe.settings())
        values.append(value.toString());
    lines.append(QStringLiteral("settings ") + values.join(','));
    return lines;
}

// Bytes of the lines of `before` that `after` no longer holds.
inline qint64 lost_bytes(const QStringList &before, const QStringList &after)
{
    qint64 lost = 0;
    for (const QString &line : before) {
        if (!after.contains(line))
            lost += line.toUtf8().size();
    }
    return lost;
}

} // namespace korvane::faults
