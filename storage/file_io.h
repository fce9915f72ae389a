#pragma once

#include <QString>

#include <stdexcept>
#include <string>

namespace korvane::file_io {

// A file that cannot be written; the message names the path and the reason.
class FileError : public std::runtime_error {
public:
    explicit FileError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// Writes `text` to `path` whole or not at all: written next to the target and
// renamed over it only when complete, so a failure part-way leaves the earlier
// file at that path as it was. Throws FileError.
void write_file(const QString &path, const std::string &text);

} // namespace korvane::file_io
