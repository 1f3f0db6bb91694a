#include "data/writerclient/WriteLock.h"

#include "data/core/DataError.h"
#include "data/core/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::data {

namespace {

QString named(const QString& path) { return QStringLiteral("“%1”").arg(QFileInfo(path).absoluteFilePath()); }

QString field(const QByteArray& raw)
{
    const int nul = raw.indexOf('\0');
    // Names in the lock file are in the writer's ANSI code page; Latin-1
    // keeps any byte readable.
    return QString::fromLatin1(nul < 0 ? raw : raw.left(nul)).trimmed();
}

} // namespace

QStringList lockFileUsers(const QString& mdbPath)
{
    const QFileInfo info(mdbPath);
    QStringList out;
    for (const QString& suffix : {QStringLiteral("ldb"), QStringLiteral("LDB")}) {
        QFile f(info.dir().filePath(info.completeBaseName() + "." + suffix));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // 64-byte records: computer name, then user name, 32 bytes each.
        const QByteArray all = f.read(64 * 256);
        for (qsizetype at = 0; at + 64 <= all.size(); at += 64) {
            const QString computer = field(all.mid(at, 32)), user = field(all.mid(at + 32, 32));
            if (!computer.isEmpty() || !user.isEmpty())
                out << QStringLiteral("%1 / %2").arg(computer, user);
        }
        break;
    }
    return out;
}

WriteLock::WriteLock(const QString& path) : path_(path)
{
    const QByteArray native = QFile::encodeName(path);
    fd_ = ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        const int err = errno;
        if (err == EACCES || err == EPERM || err == EROFS)
            throw DataError(QStringLiteral("文件 %1 是只读的，无法写入，文件未被修改").arg(named(path)));
        if (err == ENOENT)
            throw DataError(QStringLiteral("找不到文件 %1").arg(named(path)));
        throw DataError(QStringLiteral("无法打开文件 %1 进行写入：%2").arg(named(path), systemErrorText(err)));
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw DataError(QStringLiteral("%1 不是普通文件，无法写入").arg(named(path)));
    }
    // A file or folder without write bits is read-only to the user, root
    // or not, as the read-only attribute is in Access.
    if ((st.st_mode & 0222) == 0) {
        ::close(fd_);
        throw DataError(QStringLiteral("文件 %1 是只读的，无法写入，文件未被修改").arg(named(path)));
    }
    struct stat dir {};
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::stat(folder.constData(), &dir) != 0 || (dir.st_mode & 0222) == 0 || ::access(folder.constData(), W_OK) != 0) {
        ::close(fd_);
        throw DataError(QStringLiteral("文件 %1 所在的文件夹是只读的，无法写入，文件未被修改").arg(named(path)));
    }
    dev_ = st.st_dev;
    ino_ = st.st_ino;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    if (::fcntl(fd_, F_OFD_SETLK, &fl) != 0) {
        ::close(fd_);
        throw DataError(QStringLiteral("文件 %1 正被本程序的另一个窗口或进程写入，请稍后再试").arg(named(path)));
    }
    const QStringList users = lockFileUsers(path);
    if (!users.isEmpty()) {
        ::close(fd_);
        throw DataError(QStringLiteral("文件 %1 正在被其他程序使用（%2），无法写入，文件未被修改")
                            .arg(named(path), users.join(QStringLiteral("；"))));
    }
    try {
        checkSameFile();
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

WriteLock::~WriteLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void WriteLock::checkSameFile() const
{
    struct stat now {};
    if (::stat(QFile::encodeName(path_).constData(), &now) != 0 || now.st_dev != dev_ || now.st_ino != ino_)
        throw DataError(QStringLiteral("文件 %1 在读取之后被替换或移动了，请重新执行").arg(named(path_)));
}

} // namespace sorvane::data
