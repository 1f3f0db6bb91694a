#include "data/readerclient/ReaderProcess.h"

#include "data/core/DataError.h"
#include "data/readerclient/Messages.h"

#include <QFile>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sorvane::data {

namespace {

// Descriptors the child gets are moved above the standard ones first, so no
// dup2 in the child ever maps a descriptor onto itself.
int highFd(int fd)
{
    int h = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return h;
}

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// The environment minus what could redirect libmdb (MDBPATH: an empty entry
// makes mdb_open loop forever) or what the reader has no business seeing.
std::vector<std::string> childEnvironment()
{
    static const char* const drop[] = {
        "MDBPATH=", "MDBICONV=", "MDB_JET3_CHARSET=", "MDBOPTS=", "SORVANE_DB_PASSWORD="};
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        bool keep = true;
        for (const char* d : drop)
            keep = keep && std::strncmp(*e, d, std::strlen(d)) != 0;
        if (keep)
            env.emplace_back(*e);
    }
    return env;
}

using Clock = std::chrono::steady_clock;

} // namespace

ReaderProcess::ReaderProcess(const QString& executable, const std::vector<std::string>& args, int dbFd,
                             const ReaderLimits& limits)
    : limits_(limits)
{
    const QByteArray exe = QFile::encodeName(executable);
    if (::access(exe.constData(), X_OK) != 0)
        throw DataError(readmsg::readerMissing(executable));

    int recPipe[2], errPipe[2];
    if (::pipe2(recPipe, O_CLOEXEC) != 0)
        throw DataError(QStringLiteral("无法启动读取程序：无法创建管道"));
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(recPipe[0]);
        ::close(recPipe[1]);
        throw DataError(QStringLiteral("无法启动读取程序：无法创建管道"));
    }
    // A pipe of 1 MiB instead of the default 64 KiB: the reader writes in
    // blocks of 256 KiB and goes on decoding while the program takes rows
    // off, where a small pipe stops it four times per block. The system may
    // refuse the size (its bound for unprivileged processes); the default
    // still works.
    ::fcntl(recPipe[1], F_SETPIPE_SZ, 1 << 20);
    out_ = recPipe[0];
    err_ = errPipe[0];
    int outW = highFd(recPipe[1]);
    int errW = highFd(errPipe[1]);
    int dbChild = ::fcntl(dbFd, F_DUPFD_CLOEXEC, 10);

    std::vector<std::string> argStore;
    argStore.push_back(exe.toStdString());
    argStore.push_back("--memory");
    argStore.push_back(std::to_string(limits.memoryBytes));
    if (limits.cpuSeconds > 0) {
        argStore.push_back("--cpu");
        argStore.push_back(std::to_string(limits.cpuSeconds));
    }
    argStore.push_back("--parent");
    argStore.push_back(std::to_string(::getpid()));
    for (const std::string& a : args)
        argStore.push_back(a);
    std::vector<char*> argv;
    argv.reserve(argStore.size() + 1);
    for (std::string& a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore = childEnvironment();
    std::vector<char*> envp;
    envp.reserve(envStore.size() + 1);
    for (std::string& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // 0 nothing, 1 and 2 the captured error text (libmdb prints to both),
    // 3 the checked file, 4 the records.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, errW, 1);
    posix_spawn_file_actions_adddup2(&fa, errW, 2);
    if (dbChild >= 0)
        posix_spawn_file_actions_adddup2(&fa, dbChild, 3);
    posix_spawn_file_actions_adddup2(&fa, outW, 4);
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Whatever another part of the program left inheritable stays with us.
    posix_spawn_file_actions_addclosefrom_np(&fa, 5);
#endif
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    int rc = dbChild >= 0 ? posix_spawn(&pid, exe.constData(), &fa, &attr, argv.data(), envp.data()) : EBADF;
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    closeFd(outW);
    closeFd(errW);
    closeFd(dbChild);
    if (rc != 0) {
        closeFd(out_);
        closeFd(err_);
        throw DataError(readmsg::readerMissing(executable));
    }
    pid_ = pid;
}

ReaderProcess::~ReaderProcess()
{
    killAndReap();
    closeFd(out_);
    closeFd(err_);
}

void ReaderProcess::killAndReap()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        reap();
    }
}

int ReaderProcess::reap()
{
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
    pid_ = -1;
    return status;
}

ReaderProcess::Outcome ReaderProcess::run(const std::function<void(const wire::Record&)>& onRecord)
{
    wire::Decoder decoder;
    // Taken off the pipe a quarter of it at a time: the records are parsed
    // between reads, and the decoder's buffer stays small.
    std::vector<char> chunk(256 << 10);
    bool helloSeen = false, endSeen = false, errorSeen = false;
    auto deadline = Clock::now() + std::chrono::milliseconds(limits_.inactivityMs);
    auto waitingSince = Clock::now();
    const std::size_t cap = std::size_t(std::max(0, limits_.stderrCapBytes));

    auto handle = [&](const wire::Record& r) {
        if (!helloSeen) {
            if (r.tag != wire::Tag::Hello)
                throw wire::FormatError("stream does not start with hello");
            wire::parseHello(r.payload);
            helloSeen = true;
            return;
        }
        if (endSeen || errorSeen)
            throw wire::FormatError("records after the end");
        switch (r.tag) {
        case wire::Tag::Object:
        case wire::Tag::Row:
            ++records_;
            onRecord(r);
            break;
        case wire::Tag::Table:
        case wire::Tag::Warning: onRecord(r); break;
        case wire::Tag::Progress:
            if (!r.payload.empty())
                throw wire::FormatError("progress with a payload");
            break;
        case wire::Tag::End:
            endCount_ = wire::parseEnd(r.payload);
            endSeen = true;
            break;
        case wire::Tag::Error:
            errorCode_ = wire::parseError(r.payload, errorDetail_);
            errorSeen = true;
            break;
        case wire::Tag::Hello: throw wire::FormatError("second hello");
        }
    };

    try {
        while (out_ >= 0 || err_ >= 0) {
            auto now = Clock::now();
            if (now >= deadline) {
                killAndReap();
                return Outcome::TimedOut;
            }
            int waitMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) + 1;
            pollfd fds[2];
            nfds_t n = 0;
            int outAt = -1, errAt = -1;
            if (out_ >= 0) {
                outAt = int(n);
                fds[n++] = {out_, POLLIN, 0};
            }
            if (err_ >= 0) {
                errAt = int(n);
                fds[n++] = {err_, POLLIN, 0};
            }
            int pr = ::poll(fds, n, waitMs);
            if (pr < 0) {
                if (errno == EINTR)
                    continue;
                killAndReap();
                return Outcome::Crashed;
            }
            if (errAt >= 0 && fds[errAt].revents) {
                ssize_t got = ::read(err_, chunk.data(), chunk.size());
                if (got > 0) {
                    // Keep the head (where the cause is); drain the rest.
                    if (stderr_.size() < cap)
                        stderr_.append(chunk.data(), std::min(std::size_t(got), cap - stderr_.size()));
                } else if (got == 0 || errno != EINTR) {
                    closeFd(err_);
                }
            }
            if (outAt >= 0 && fds[outAt].revents) {
                ssize_t got = ::read(out_, chunk.data(), chunk.size());
                if (got > 0) {
                    longestSilenceMs_ = std::max<std::int64_t>(
                        longestSilenceMs_,
                        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - waitingSince).count());
                    decoder.feed(chunk.data(), std::size_t(got));
                    wire::Record r;
                    while (decoder.next(r))
                        handle(r);
                    // Silence is measured while we wait for the reader, not
                    // while its rows are taken in (which can be slower).
                    waitingSince = Clock::now();
                    deadline = waitingSince + std::chrono::milliseconds(limits_.inactivityMs);
                } else if (got == 0 || errno != EINTR) {
                    closeFd(out_);
                }
            }
        }
    } catch (const wire::FormatError&) {
        killAndReap();
        return Outcome::Garbage;
    } catch (...) {
        killAndReap();
        throw;
    }

    int status = reap();
    const bool memoryHint = stderr_.find("failed to allocate") != std::string::npos
        || stderr_.find("out of memory") != std::string::npos || stderr_.find("std::bad_alloc") != std::string::npos;
    if (errorSeen)
        return errorCode_ == wire::ErrorCode::OutOfMemory ? Outcome::OutOfMemory : Outcome::Failed;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
        return Outcome::CpuLimit;
    if (WIFSIGNALED(status)) {
        // SIGKILL from outside us is the kernel's OOM killer.
        if (memoryHint || WTERMSIG(status) == SIGKILL)
            return Outcome::OutOfMemory;
        return Outcome::Crashed;
    }
    if (decoder.pending() > 0 || !helloSeen || !endSeen) {
        if (memoryHint)
            return Outcome::OutOfMemory;
        return Outcome::Truncated;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || endCount_ != records_)
        return Outcome::Garbage;
    return Outcome::Finished;
}

} // namespace sorvane::data
