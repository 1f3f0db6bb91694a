#include "data/readerclient/FileCheck.h"

#include "data/core/DataError.h"
#include "data/core/NativePath.h"
#include "data/core/SystemError.h"
#include "data/readerclient/Messages.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::data {

QString openFailure(const QString& path, int err)
{
    switch (err) {
    case ENOENT:
    case ENOTDIR: return readmsg::missing(path);
    case EACCES:
    case EPERM: return readmsg::noPermission(path);
    case EISDIR: return readmsg::folder(path);
    default: return readmsg::cannotOpen(path, systemErrorText(err));
    }
}

namespace {

FileIdentity identityOf(const struct stat& st)
{
    return {std::uint64_t(st.st_dev), std::uint64_t(st.st_ino), std::int64_t(st.st_size),
            std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

[[noreturn]] void failErrno(const QString& path, int err) { throw DataError(openFailure(path, err)); }

} // namespace

CheckedFile::CheckedFile(const QString& path, const QString& password) : path_(path)
{
    if (path.isEmpty())
        throw DataError(readmsg::missing(path));
    const QByteArray native = nativePath(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        failErrno(path, errno);
    if (S_ISDIR(st.st_mode))
        throw DataError(readmsg::folder(path));
    if (!S_ISREG(st.st_mode))
        throw DataError(readmsg::notRegular(path));
    // Non-blocking, so that a FIFO swapped in after stat() cannot hang us;
    // fstat() below then refuses it.
    fd_ = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0)
        failErrno(path, errno);
    try {
        if (::fstat(fd_, &st) != 0)
            failErrno(path, errno);
        if (!S_ISREG(st.st_mode))
            throw DataError(S_ISDIR(st.st_mode) ? readmsg::folder(path) : readmsg::notRegular(path));
        identity_ = identityOf(st);
        int flags = ::fcntl(fd_, F_GETFL);
        ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);

        unsigned char buf[wire::kJetHeaderBytes];
        std::size_t got = 0;
        while (got < sizeof buf) {
            ssize_t n = ::pread(fd_, buf + got, sizeof buf - got, off_t(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                failErrno(path, errno);
            if (n == 0)
                break;
            got += std::size_t(n);
        }
        auto header = wire::parseJetHeader(buf, got);
        if (!header)
            throw DataError(readmsg::notDatabase(path));
        header_ = *header;
        // A header without its catalogue pages: a truncated copy.
        if (std::uint64_t(st.st_size) < 3 * header_.pageSize())
            throw DataError(readmsg::damaged(path, QStringLiteral("文件不完整")));
        // As Jet does: a protected file opens only with its password;
        // an unprotected one with any.
        if (!header_.password.empty() && password != QString::fromStdString(header_.password))
            throw DataError(readmsg::wrongPassword(path));
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        throw;
    }
}

FileIdentity CheckedFile::current() const
{
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return {};
    return identityOf(st);
}

FileIdentity CheckedFile::atPath() const
{
    struct stat st {};
    if (::stat(nativePath(path_).constData(), &st) != 0)
        return {};
    return identityOf(st);
}

CheckedFile::~CheckedFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace sorvane::data
