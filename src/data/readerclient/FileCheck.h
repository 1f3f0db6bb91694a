#pragma once
// Checks made in the program's own process before any reader starts: the
// path is a readable regular file, it is a Jet database, and the password
// opens it. Nothing here blocks (a FIFO is refused, never read).
#include "wire/JetHeader.h"

#include <QString>

namespace sorvane::data {

// The message for a file that stat() or open() refused with errno err.
QString openFailure(const QString& path, int err);

// An open, checked database file. The descriptor is handed to the reader, so
// it reads exactly the file checked here, even if the path changes meanwhile.
class CheckedFile {
public:
    CheckedFile(const QString& path, const QString& password);
    ~CheckedFile();
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;

    int fd() const { return fd_; }
    const wire::JetHeader& header() const { return header_; }

private:
    int fd_ = -1;
    wire::JetHeader header_;
};

} // namespace sorvane::data
