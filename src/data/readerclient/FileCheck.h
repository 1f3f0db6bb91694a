#pragma once
// Checks made in the program's own process before any reader starts: the
// path is a readable regular file, it is a Jet database, and the password
// opens it. Nothing here blocks (a FIFO is refused, never read).
#include "wire/JetHeader.h"

#include <QString>
#include <cstdint>

namespace sorvane::data {

// The message for a file that stat() or open() refused with errno err.
QString openFailure(const QString& path, int err);

// What tells one state of a file from another.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    bool sameFile(const FileIdentity& o) const { return device == o.device && inode == o.inode; }
    bool operator==(const FileIdentity&) const = default;
};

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
    // As checked.
    const FileIdentity& identity() const { return identity_; }
    // The open file now, and what the path names now (nullopt-like: an
    // identity with inode 0 when the path names nothing).
    FileIdentity current() const;
    FileIdentity atPath() const;

private:
    QString path_;
    int fd_ = -1;
    wire::JetHeader header_;
    FileIdentity identity_;
};

} // namespace sorvane::data
