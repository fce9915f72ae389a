#include "app/single_copy.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <optional>

namespace korvane::single_copy {

namespace {

// "show", then the launch's values as " key=value", on one line.
const QByteArray request = QByteArrayLiteral("show");
const QByteArray answer = QByteArrayLiteral("shown\n");
const QByteArray startup_key = QByteArrayLiteral("startup-id=");
const QByteArray activation_key = QByteArrayLiteral("activation-token=");
// Room for both values at their longest; a longer line is no request.
constexpr int longest_value = 512;
constexpr int longest_request = 1200;

// A value fits the request when it is printable ASCII without blanks.
bool fits(const QByteArray &value)
{
    if (value.isEmpty() || value.size() > longest_value)
        return false;
    for (const char c : value) {
        if (c <= ' ' || c > '~')
            return false;
    }
    return true;
}

QByteArray request_line(const Launch &launch)
{
    QByteArray line = request;
    if (!launch.startup_id.isEmpty())
        line += ' ' + startup_key + launch.startup_id;
    if (!launch.activation_token.isEmpty())
        line += ' ' + activation_key + launch.activation_token;
    return line + '\n';
}

// The launch of a request line; empty when the line is no request.
std::optional<Launch> read_request(QByteArray line)
{
    if (!line.endsWith('\n'))
        return std::nullopt;
    line.chop(1);
    const QList<QByteArray> words = line.split(' ');
    if (words.value(0) != request)
        return std::nullopt;
    Launch launch;
    for (int i = 1; i < words.size(); ++i) {
        const QByteArray &word = words[i];
        if (word.startsWith(startup_key) && fits(word.mid(startup_key.size())))
            launch.startup_id = word.mid(startup_key.size());
        else if (word.startsWith(activation_key) && fits(word.mid(activation_key.size())))
            launch.activation_token = word.mid(activation_key.size());
        else
            return std::nullopt;
    }
    return launch;
}

bool ask_once(const QString &name, int timeout_ms, const Launch &launch)
{
    QElapsedTimer clock;
    clock.start();
    const auto left = [&] { return qMax(0, int(timeout_ms - clock.elapsed())); };
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(qMin(left(), 1000)))
        return false;
    socket.write(request_line(launch));
    if (!socket.waitForBytesWritten(left()))
        return false;
    while (!socket.canReadLine()) {
        if (left() == 0 || !socket.waitForReadyRead(left()))
            return false;
    }
    return socket.readLine(64) == answer;
}

// Where copies setting up the socket take turns: beside it in the runtime
// folder, never on the store's disk.
QString turn_path(const QString &name)
{
#ifdef Q_OS_WIN
    return QDir::temp().filePath(name + QStringLiteral(".lock")); // the name is a pipe's
#else
    return name + QStringLiteral(".lock");
#endif
}

} // namespace

QString lock_path(const QString &store_file)
{
    return store_file + QStringLiteral(".lock");
}

QString unanswered_reason(const QString &store_file)
{
    return QCoreApplication::translate("korvane::single_copy",
                                       "%1: is used by another copy of Korvane, which does not "
                                       "answer")
        .arg(QDir::toNativeSeparators(store_file));
}

QString server_name(const QString &store_file)
{
    // The same store reached by another path is still the same store.
    const QFileInfo file(store_file);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    const QString key =
        (folder.isEmpty() ? file.absolutePath() : folder) + QLatin1Char('/') + file.fileName();
    const QString name =
        QStringLiteral("korvane-") +
        QString::fromLatin1(
            QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
#ifdef Q_OS_WIN
    return name; // a pipe of the session
#else
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    return QDir(runtime).filePath(name);
#endif
}

Claim claim(QLockFile &lock)
{
    // A lock whose process is gone is stale at once; a live holder keeps its
    // lock however old (the system lock on the file guards it).
    if (lock.tryLock(0))
        return Claim::owned;
    return lock.error() == QLockFile::LockFailedError ? Claim::held_elsewhere : Claim::unguarded;
}

Launch launch_from_environment()
{
    Launch launch;
    const QByteArray startup_id = qgetenv("DESKTOP_STARTUP_ID");
    if (fits(startup_id))
        launch.startup_id = startup_id;
    const QByteArray token = qgetenv("XDG_ACTIVATION_TOKEN");
    if (fits(token))
        launch.activation_token = token;
    return launch;
}

bool ask_owner_to_show(const QString &name, int timeout_ms, const Launch &launch)
{
    QElapsedTimer clock;
    clock.start();
    if (ask_once(name, timeout_ms, launch))
        return true;
    // An owner that does not know the launch hangs up on it at once.
    if (launch.startup_id.isEmpty() && launch.activation_token.isEmpty())
        return false;
    return ask_once(name, qMax(0, int(timeout_ms - clock.elapsed())), {});
}

bool is_listening(const QString &name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    return socket.waitForConnected(1000);
}

std::unique_ptr<QLocalServer> listen(const QString &name,
                                     const std::function<void(const Launch &)> &show)
{
    // Two copies starting at once take turns, so that neither takes the
    // other's new socket for one left behind. Without the turn (no room for
    // it) this goes on alone: the socket is still worth having.
    QLockFile turn(turn_path(name));
    turn.tryLock(5000);
    // A socket nobody listens on was left by a copy that was killed; one that
    // is listened on belongs to a running copy, with or without the lock.
    if (is_listening(name))
        return nullptr;
    QLocalServer::removeServer(name);
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name))
        return nullptr;
    QLocalServer *listener = server.get();
    QObject::connect(listener, &QLocalServer::newConnection, listener, [listener, show] {
        while (QLocalSocket *socket = listener->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, show] {
                if (!socket->canReadLine()) {
                    // A request is one short line; anything longer is no request.
                    if (socket->bytesAvailable() > longest_request)
                        socket->abort();
                    return;
                }
                if (const auto launch = read_request(socket->readLine(longest_request + 1))) {
                    show(*launch);
                    socket->write(answer);
                }
                socket->disconnectFromServer();
            });
        }
    });
    return server;
}

} // namespace korvane::single_copy
