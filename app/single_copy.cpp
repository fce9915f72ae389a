#include "app/single_copy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace korvane::single_copy {

namespace {

const QByteArray request = QByteArrayLiteral("show\n");
const QByteArray answer = QByteArrayLiteral("shown\n");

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
    return QStringLiteral("%1: is used by another copy of Korvane, which does not answer")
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

bool ask_owner_to_show(const QString &name, int timeout_ms)
{
    QElapsedTimer clock;
    clock.start();
    const auto left = [&] { return qMax(0, int(timeout_ms - clock.elapsed())); };
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(qMin(left(), 1000)))
        return false;
    socket.write(request);
    if (!socket.waitForBytesWritten(left()))
        return false;
    while (!socket.canReadLine()) {
        if (left() == 0 || !socket.waitForReadyRead(left()))
            return false;
    }
    return socket.readLine(64) == answer;
}

bool is_listening(const QString &name)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    return socket.waitForConnected(1000);
}

std::unique_ptr<QLocalServer> listen(const QString &name, const std::function<void()> &show)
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
                    if (socket->bytesAvailable() > request.size())
                        socket->abort();
                    return;
                }
                if (socket->readLine(64) == request) {
                    show();
                    socket->write(answer);
                }
                socket->disconnectFromServer();
            });
        }
    });
    return server;
}

} // namespace korvane::single_copy
