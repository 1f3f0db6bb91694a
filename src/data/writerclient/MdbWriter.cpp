#include "data/writerclient/MdbWriter.h"

#include "data/core/DataError.h"
#include "data/process/ChildProcess.h"
#include "jetfile/ChangeSetWire.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sorvane::data {

namespace cw = jetfile::changewire;

namespace {

QString named(const QString& path) { return QStringLiteral("“%1”").arg(QFileInfo(path).absoluteFilePath()); }

bool sameFile(const QString& path, int fd)
{
    struct stat a {
    }, b{};
    return ::stat(QFile::encodeName(path).constData(), &a) == 0 && ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev
        && a.st_ino == b.st_ino;
}

QString outcomeMessage(cw::ErrorCode code, const std::string& detail, const QString& path)
{
    QString d = QString::fromStdString(detail);
    while (d.endsWith(u'。'))
        d.chop(1);
    switch (code) {
    case cw::ErrorCode::Refused: return QStringLiteral("%1。文件 %2 未被修改").arg(d, named(path));
    // What the writer found is a check of its own, in its own terms; the user
    // is told what it means for the file, as the reader tells it.
    case cw::ErrorCode::Damaged: return QStringLiteral("文件 %1 的结构已损坏，无法写入，文件未被修改").arg(named(path));
    case cw::ErrorCode::NoSpace: return QStringLiteral("磁盘空间不足，无法写入文件 %1，文件未被修改").arg(named(path));
    case cw::ErrorCode::NotWritable:
        return QStringLiteral("文件 %1 或它所在的文件夹不可写，文件未被修改").arg(named(path));
    case cw::ErrorCode::FileChanged:
        return QStringLiteral("文件 %1 在读取之后被替换或移动了，文件未被修改，请重新执行").arg(named(path));
    case cw::ErrorCode::OutOfMemory: return QStringLiteral("写入文件 %1 时内存不足，文件未被修改").arg(named(path));
    default: return QStringLiteral("写入文件 %1 失败，文件未被修改（%2）").arg(named(path), d);
    }
}

} // namespace

QString MdbWriter::writerExecutable() { return process::helperExecutable(QStringLiteral("sorvane-mdbwriter")); }

jetfile::ChangeResult MdbWriter::commit(const WriteLock& lock, const jetfile::ChangeSet& changes)
{
    // Through a symbolic link the file it names is replaced, the link stays:
    // a new file in the link's place would leave the database as it was.
    const QFileInfo given(lock.path());
    const QString path = given.isSymLink() && !given.canonicalFilePath().isEmpty() ? given.canonicalFilePath()
                                                                                   : given.absoluteFilePath();
    lock.checkSameFile();
    const QByteArray exe = QFile::encodeName(writerExecutable());
    if (::access(exe.constData(), X_OK) != 0)
        throw DataError(QStringLiteral("找不到写入程序 %1").arg(named(writerExecutable())));

    // The copy is made in the file's own folder, so the rename is atomic.
    const QFileInfo info(path);
    QByteArray tempName = QFile::encodeName(info.dir().filePath(QStringLiteral(".~%1.XXXXXX").arg(info.fileName())));
    const process::Fd temp(::mkostemp(tempName.data(), O_CLOEXEC));
    if (!temp.valid()) {
        if (errno == ENOSPC || errno == EDQUOT)
            throw DataError(QStringLiteral("磁盘空间不足，无法写入文件 %1，文件未被修改").arg(named(path)));
        throw DataError(QStringLiteral("文件 %1 所在的文件夹不可写，文件未被修改").arg(named(path)));
    }
    bool committed = false;
    auto cleanup = [&] {
        // Only our own copy is removed: the name must still be that file.
        if (!committed && sameFile(QFile::decodeName(tempName), temp.get()))
            ::unlink(tempName.constData());
    };

    process::Fd childIn, toChild, fromChild, childOut;
    if (!process::openPipe(childIn, toChild) || !process::openPipe(fromChild, childOut)) {
        cleanup();
        throw DataError(QStringLiteral("无法启动写入程序：无法创建管道"));
    }
    process::Child child;
    {
        const process::Fd in = process::highCopy(childIn.get());
        const process::Fd out = process::highCopy(childOut.get());
        childIn.reset();
        childOut.reset();
        const process::Fd db = process::highCopy(lock.fd());
        const process::Fd copy = process::highCopy(temp.get());
        std::vector<std::string> args = {exe.toStdString(), std::to_string(limits_.memoryBytes),
                                         QFile::encodeName(path).toStdString(), tempName.toStdString()};
        const int rc = process::spawnChild(
            child, exe, std::move(args), process::environmentWithout({}),
            {{0, in.get()}, {1, out.get()}, {2, process::ChildFd::kNull, O_WRONLY}, {3, db.get()}, {4, copy.get()}});
        if (rc != 0) {
            cleanup();
            throw DataError(QStringLiteral("无法启动写入程序 %1").arg(named(writerExecutable())));
        }
    }

    std::string request;
    for (const jetfile::schema::SchemaChange& c : changes.schema)
        cw::appendRecord(request, cw::Tag::Schema, cw::encodeSchema(c));
    for (const jetfile::TableChanges& t : changes.tables)
        cw::appendRecord(request, cw::Tag::Table, cw::encodeTable(t));
    cw::appendRecord(request, cw::Tag::End, {});

    // The writer reads its whole change set before it writes a byte, so the
    // request goes first; then its answer, with silence bounded in time.
    using Clock = std::chrono::steady_clock;
    std::string answer;
    std::size_t sent = 0;
    bool killed = false;
    auto deadline = Clock::now() + std::chrono::milliseconds(limits_.inactivityMs);
    ::signal(SIGPIPE, SIG_IGN);
    char chunk[1 << 16];
    while (fromChild.valid()) {
        if (Clock::now() >= deadline) {
            child.kill();
            killed = true;
            break;
        }
        pollfd fds[2];
        nfds_t n = 0;
        int outAt = -1, inAt = -1;
        fds[n] = {fromChild.get(), POLLIN, 0};
        outAt = int(n++);
        if (toChild.valid()) {
            fds[n] = {toChild.get(), POLLOUT, 0};
            inAt = int(n++);
        }
        const int waitMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count())
            + 1;
        if (::poll(fds, n, waitMs) < 0) {
            if (errno == EINTR)
                continue;
            child.kill();
            killed = true;
            break;
        }
        if (inAt >= 0 && fds[inAt].revents) {
            const ssize_t put = ::write(toChild.get(), request.data() + sent,
                                        std::min<std::size_t>(request.size() - sent, 1 << 20));
            if (put > 0) {
                sent += std::size_t(put);
                deadline = Clock::now() + std::chrono::milliseconds(limits_.inactivityMs);
            }
            if (put < 0 && errno != EINTR && errno != EAGAIN)
                toChild.reset();
            if (sent == request.size())
                toChild.reset();
        }
        if (fds[outAt].revents) {
            const ssize_t got = ::read(fromChild.get(), chunk, sizeof chunk);
            if (got > 0) {
                answer.append(chunk, std::size_t(got));
                deadline = Clock::now() + std::chrono::milliseconds(limits_.inactivityMs);
            } else if (got == 0 || errno != EINTR) {
                fromChild.reset();
            }
        }
    }
    toChild.reset();
    const int status = child.wait();

    jetfile::ChangeResult result;
    bool prepared = false, done = false;
    cw::ErrorCode code = cw::ErrorCode::Internal;
    std::string detail;
    bool error = false;
    try {
        std::size_t pos = 0;
        cw::Tag tag;
        std::string_view payload;
        while (cw::nextRecord(answer, pos, tag, payload)) {
            if (tag == cw::Tag::Result && !prepared)
                result.tables.push_back(cw::decodeResult(payload));
            else if (tag == cw::Tag::Prepared)
                prepared = true;
            else if (tag == cw::Tag::End && prepared)
                done = true;
            else if (tag == cw::Tag::Error) {
                error = true;
                code = cw::decodeError(payload, detail);
            }
        }
    } catch (const cw::FormatError&) {
        prepared = done = false;
    }
    // The copy is in place exactly when the path names it now: a writer that
    // died after its rename still committed.
    committed = prepared && sameFile(path, temp.get());
    cleanup();
    if (committed)
        return result;
    if (error)
        throw DataError(outcomeMessage(code, detail, path));
    if (killed)
        throw DataError(QStringLiteral("写入文件 %1 超时，写入程序已被终止，文件未被修改").arg(named(path)));
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        throw DataError(QStringLiteral("写入程序被终止（可能是内存不足），文件 %1 未被修改").arg(named(path)));
    (void)done;
    throw DataError(QStringLiteral("写入程序意外终止，文件 %1 未被修改").arg(named(path)));
}

} // namespace sorvane::data
