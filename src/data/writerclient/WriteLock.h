#pragma once
// The write lock the data layer takes before it reads what a statement
// changes and keeps until the changed file is in place: the file opened for
// writing (a read-only file fails here, clearly), an fcntl open-file lock on
// it (so two windows or processes of ours never write over each other), and
// no Access lock file with users in it beside the file.
#include <QString>
#include <sys/types.h>

namespace sorvane::data {

class WriteLock {
public:
    // Throws DataError naming the file: not writable, locked by another of
    // our windows, in use in Access (naming the computer and user).
    explicit WriteLock(const QString& path);
    ~WriteLock();
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    int fd() const { return fd_; }
    const QString& path() const { return path_; }
    // Throws DataError when the path names another file than the locked one
    // (replaced, moved or renamed over since).
    void checkSameFile() const;

private:
    QString path_;
    int fd_ = -1;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

// The users an Access lock file (.ldb beside the .mdb) lists: "computer / user"
// per record; empty when there is no lock file or it holds no records.
QStringList lockFileUsers(const QString& mdbPath);

} // namespace sorvane::data
