#include "data/readerclient/Messages.h"

#include <QDir>

namespace sorvane::data::readmsg {

namespace {
QString q(const QString& path) { return QStringLiteral("“%1”").arg(QDir::toNativeSeparators(path)); }
QString cannotRead(const QString& path) { return QStringLiteral("无法读取数据库文件 %1：").arg(q(path)); }
} // namespace

QString missing(const QString& path) { return QStringLiteral("数据库文件 %1 不存在").arg(q(path)); }
QString folder(const QString& path) { return QStringLiteral("%1 是文件夹，不是数据库文件").arg(q(path)); }
QString notRegular(const QString& path) { return QStringLiteral("%1 不是普通文件，不能作为数据库打开").arg(q(path)); }
QString noPermission(const QString& path) { return QStringLiteral("没有读取数据库文件 %1 的权限").arg(q(path)); }
QString cannotOpen(const QString& path, const QString& reason) { return cannotRead(path) + reason; }
QString notDatabase(const QString& path) { return QStringLiteral("%1 不是有效的数据库文件").arg(q(path)); }
QString wrongPassword(const QString& path) { return QStringLiteral("无法打开数据库文件 %1：密码无效").arg(q(path)); }
QString damaged(const QString& path, const QString& why)
{
    return cannotRead(path) + QStringLiteral("文件已损坏（%1）").arg(why);
}
QString timedOut(const QString& path, int seconds)
{
    return cannotRead(path) + QStringLiteral("读取超时（%1 秒内没有进展），文件可能已损坏").arg(seconds);
}
QString outOfMemory(const QString& path)
{
    return cannotRead(path) + QStringLiteral("内存不足（读取进程超出内存上限），文件可能已损坏");
}
QString noSuchTable(const QString& path, const QString& table)
{
    return QStringLiteral("数据库文件 %1 中没有表“%2”").arg(q(path), table);
}
QString readerMissing(const QString& executable)
{
    return QStringLiteral("找不到读取程序 %1，请重新安装本程序").arg(q(executable));
}
QString readerFailed(const QString& path, const QString& why) { return cannotRead(path) + why; }

} // namespace sorvane::data::readmsg
