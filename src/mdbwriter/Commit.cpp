#include "mdbwriter/Commit.h"

#include "jetfile/Apply.h"
#include "jetfile/FilePageStore.h"
#include "jetfile/index/TableIndexes.h"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace sorvane::mdbwriter {

namespace {

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

void copyAll(int from, int to)
{
    struct stat st {};
    if (::fstat(from, &st) != 0)
        fail("stat");
    if (::ftruncate(to, 0) != 0)
        fail("truncate");
    off_t inAt = 0, outAt = 0;
    while (inAt < st.st_size) {
        const ssize_t n = ::copy_file_range(from, &inAt, to, &outAt, std::size_t(st.st_size - inAt), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
            char buf[1 << 16];
            while (inAt < st.st_size) {
                const ssize_t got = ::pread(from, buf, sizeof buf, inAt);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    fail("read");
                for (ssize_t done = 0; done < got;) {
                    const ssize_t put = ::pwrite(to, buf + done, std::size_t(got - done), outAt);
                    if (put < 0 && errno == EINTR)
                        continue;
                    if (put < 0)
                        fail("write");
                    done += put;
                    outAt += put;
                }
                inAt += got;
            }
            break;
        }
        if (n < 0)
            fail("copy");
        if (n == 0)
            throw std::system_error(EIO, std::generic_category(), "file shrank while copied");
    }
    // The copy keeps the original's owner, group and permission bits; a
    // group we are not in is the one thing we may not give it.
    if (::fchown(to, st.st_uid, st.st_gid) != 0 && errno != EPERM)
        fail("chown");
    if (::fchmod(to, st.st_mode & 07777) != 0)
        fail("chmod");
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

void commit(const CommitFiles& files, const jetfile::ChangeSet& changes, const std::function<void(const char*)>& step,
            const std::function<void(const jetfile::ChangeResult&)>& prepared)
{
    step("copy");
    copyAll(files.original, files.temporary);

    step("apply");
    std::optional<jetfile::index::JetIndexUpkeep> indexes;
    jetfile::ChangeResult result;
    {
        jetfile::FilePageStore store(files.temporary, true);
        indexes.emplace(store.header().codePage);
        result = jetfile::applyChanges(store, store.header().codePage, changes, *indexes);
        step("flush");
        store.flush();
    }
    step("fsync");
    if (::fsync(files.temporary) != 0)
        fail("fsync");

    step("verify");
    {
        jetfile::FilePageStore written(files.temporary, false);
        jetfile::verifyChanges(written, written.header().codePage, result, *indexes);
    }

    step("report");
    prepared(result);

    step("rename");
    // The path must still name the file that was read and locked.
    struct stat was {
    }, now{};
    if (::fstat(files.original, &was) != 0)
        fail("stat");
    if (::stat(files.path.c_str(), &now) != 0 || now.st_dev != was.st_dev || now.st_ino != was.st_ino)
        throw std::system_error(ESTALE, std::generic_category(), "the path names another file now");
    if (::rename(files.temporaryPath.c_str(), files.path.c_str()) != 0)
        fail("rename");

    step("syncdir");
    const int dir = ::open(folderOf(files.path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        fail("open folder");
    const int rc = ::fsync(dir);
    const int err = errno;
    ::close(dir);
    if (rc != 0 && err != EINVAL)
        throw std::system_error(err, std::generic_category(), "fsync folder");
    step("done");
}

} // namespace sorvane::mdbwriter
