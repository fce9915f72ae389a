#include "storage/file_io.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace korvane::file_io {

void write_file(const QString &path, const std::string &text)
{
    const auto failed = [&path](const QString &reason) {
        return FileError(QCoreApplication::translate("korvane::file_io", "%1 cannot be written: %2")
                             .arg(QDir::toNativeSeparators(path), reason));
    };
    QSaveFile file(path);
    // In a folder the user may not write to, the new file cannot be made
    // beside the target; the target itself may still be writable, and is
    // then written in place.
    file.setDirectWriteFallback(true);
    // Unbuffered: a buffered flush can take a short write (a full disk, a
    // size limit) for success, and the truncated file would replace the old.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw failed(file.errorString());
    const char *data = text.data();
    qint64 left = static_cast<qint64>(text.size());
    while (left > 0) {
        const qint64 written = file.write(data, left);
        if (written <= 0) {
            const QString reason = file.errorString();
            file.cancelWriting();
            throw failed(reason);
        }
        data += written;
        left -= written;
    }
    if (!file.commit())
        throw failed(file.errorString());
}

QByteArray read_file(const QString &path, qint64 max_bytes)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw FileError(
            QCoreApplication::translate("korvane::file_io", "%1 is not a regular file").arg(shown));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QCoreApplication::translate("korvane::file_io", "%1 cannot be read: %2")
                            .arg(shown, file.errorString()));
    QByteArray bytes = file.read(max_bytes);
    if (file.error() != QFileDevice::NoError)
        throw FileError(QCoreApplication::translate("korvane::file_io", "%1 cannot be read: %2")
                            .arg(shown, file.errorString()));
    return bytes;
}

} // namespace korvane::file_io
