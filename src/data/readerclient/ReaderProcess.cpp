#include "data/readerclient/ReaderProcess.h"

#include "data/core/DataError.h"
#include "data/readerclient/Messages.h"

#include <QFile>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sorvane::data {

namespace {

// The environment minus what could redirect libmdb (MDBPATH: an empty entry
// makes mdb_open loop forever) or what the reader has no business seeing.
std::vector<std::string> childEnvironment()
{
    return process::environmentWithout(
        {"MDBPATH=", "MDBICONV=", "MDB_JET3_CHARSET=", "MDBOPTS=", "SORVANE_DB_PASSWORD="});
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

    process::Fd recWrite, errWrite;
    if (!process::openPipe(out_, recWrite) || !process::openPipe(err_, errWrite))
        throw DataError(QStringLiteral("无法启动读取程序：无法创建管道"));
    // A pipe of 1 MiB instead of the default 64 KiB: the reader writes in
    // blocks of 256 KiB and goes on decoding while the program takes rows
    // off, where a small pipe stops it four times per block. The system may
    // refuse the size (its bound for unprivileged processes); the default
    // still works.
    ::fcntl(recWrite.get(), F_SETPIPE_SZ, 1 << 20);
    const process::Fd outW = process::highCopy(recWrite.get());
    const process::Fd errW = process::highCopy(errWrite.get());
    recWrite.reset();
    errWrite.reset();
    const process::Fd dbChild = process::highCopy(dbFd);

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

    // 0 nothing, 1 and 2 the captured error text (libmdb prints to both),
    // 3 the checked file, 4 the records.
    const int rc = process::spawnChild(child_, exe, std::move(argStore), childEnvironment(),
                                       {{0, process::ChildFd::kNull, O_RDONLY},
                                        {1, errW.get()},
                                        {2, errW.get()},
                                        {3, dbChild.get()},
                                        {4, outW.get()}});
    if (rc != 0) {
        out_.reset();
        err_.reset();
        throw DataError(readmsg::readerMissing(executable));
    }
}

ReaderProcess::~ReaderProcess()
{
    child_.killAndWait();
    out_.reset();
    err_.reset();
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
        while (out_.valid() || err_.valid()) {
            auto now = Clock::now();
            if (now >= deadline) {
                child_.killAndWait();
                return Outcome::TimedOut;
            }
            int waitMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) + 1;
            pollfd fds[2];
            nfds_t n = 0;
            int outAt = -1, errAt = -1;
            if (out_.valid()) {
                outAt = int(n);
                fds[n++] = {out_.get(), POLLIN, 0};
            }
            if (err_.valid()) {
                errAt = int(n);
                fds[n++] = {err_.get(), POLLIN, 0};
            }
            int pr = ::poll(fds, n, waitMs);
            if (pr < 0) {
                if (errno == EINTR)
                    continue;
                child_.killAndWait();
                return Outcome::Crashed;
            }
            if (errAt >= 0 && fds[errAt].revents) {
                ssize_t got = ::read(err_.get(), chunk.data(), chunk.size());
                if (got > 0) {
                    // Keep the head (where the cause is); drain the rest.
                    if (stderr_.size() < cap)
                        stderr_.append(chunk.data(), std::min(std::size_t(got), cap - stderr_.size()));
                } else if (got == 0 || errno != EINTR) {
                    err_.reset();
                }
            }
            if (outAt >= 0 && fds[outAt].revents) {
                ssize_t got = ::read(out_.get(), chunk.data(), chunk.size());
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
                    out_.reset();
                }
            }
        }
    } catch (const wire::FormatError&) {
        child_.killAndWait();
        return Outcome::Garbage;
    } catch (...) {
        child_.killAndWait();
        throw;
    }

    const int status = child_.wait();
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
