#include "data/core/SystemError.h"

#include <QFileDevice>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace sorvane::data {

namespace {

struct Reason {
    int error;
    const char16_t* text;
};

// The four that Qt words itself use Qt's Chinese words, so that a reason
// reads the same whichever of the two produced it.
constexpr Reason reasons[] = {
    {ENOENT, u"此文件或目录不存在"},
    {EACCES, u"权限被拒绝"},
    {EMFILE, u"打开的文件太多"},
    {ENOSPC, u"设备中已没有剩余空间"},
    {EPERM, u"不允许的操作"},
    {EEXIST, u"文件已存在"},
    {ENOTDIR, u"路径中有一部分不是文件夹"},
    {EISDIR, u"这是一个文件夹"},
    {EROFS, u"文件系统是只读的"},
    {EDQUOT, u"超出了磁盘配额"},
    {ENFILE, u"系统中打开的文件太多"},
    {ENAMETOOLONG, u"文件名太长"},
    {EIO, u"输入/输出错误"},
    {EBUSY, u"设备或资源忙"},
    {ETXTBSY, u"文件正被使用"},
    {ELOOP, u"符号链接的层数太多"},
    {EFBIG, u"文件太大"},
    {ENOMEM, u"内存不足"},
    {EINVAL, u"无效的参数"},
    {ENODEV, u"没有这个设备"},
    {ENXIO, u"没有这个设备或地址"},
    {EAGAIN, u"资源暂时不可用"},
    {EINTR, u"操作被中断"},
    {EXDEV, u"不能跨文件系统移动"},
    {ESTALE, u"网络文件句柄已失效"},
    {ETIMEDOUT, u"连接超时"},
    {ECONNREFUSED, u"连接被拒绝"},
    {EHOSTUNREACH, u"无法连接到主机"},
    {ENOLCK, u"没有可用的锁"},
    {EWOULDBLOCK == EAGAIN ? 0 : EWOULDBLOCK, u"资源暂时不可用"},
};

} // namespace

QString systemErrorText(int error)
{
    if (error != 0)
        for (const Reason& r : reasons)
            if (r.error == error)
                return QString::fromUtf16(r.text);
    return QString::fromLocal8Bit(std::strerror(error));
}

QString fileFailureReason(const QFileDevice& file, int savedErrno)
{
    if (savedErrno != 0)
        return systemErrorText(savedErrno);
    // The toolkit refuses a folder itself, before any system call.
    if (!file.fileName().isEmpty() && QFileInfo(file.fileName()).isDir())
        return systemErrorText(EISDIR);
    return file.errorString();
}

} // namespace sorvane::data
