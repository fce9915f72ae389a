#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>
#include <string>

namespace korvane::file_io {

// A file that cannot be read or written; the message names the path and the
// reason.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// Writes `text` to `path` whole or not at all: written next to the target and
// renamed over it only when complete, so a failure part-way leaves the earlier
// file at that path as it was. Where nothing can be made beside it (a folder
// the user may not write to) an existing target the user may write is written
// in place instead, and a failure part-way leaves it partly written. Throws
// FileError.
void write_file(const QString &path, const std::string &text);

// The first `max_bytes` bytes of the file at `path`. Only a regular file (or a
// link to one) is opened: a pipe would wait for a writer and a device may
// never end. Throws FileError.
QByteArray read_file(const QString &path, qint64 max_bytes);

} // namespace korvane::file_io
