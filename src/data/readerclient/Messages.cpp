#include "data/readerclient/Messages.h"

#include "wire/Wire.h"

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
QString cpuLimit(const QString& path, int seconds)
{
    return cannotRead(path) + QStringLiteral("读取进程用完了 %1 秒的处理时间，文件可能已损坏").arg(seconds);
}
QString damagedValue(const QString& path, const QString& table, const QString& column, const std::string& reason)
{
    QString why = QStringLiteral("数据页无法读取");
    if (reason == wire::kChainLoops)
        why = QStringLiteral("数据页的链接成环");
    else if (reason == wire::kChainTooLong)
        why = QStringLiteral("数据超出记录的长度");
    else if (reason == wire::kChainTooShort)
        why = QStringLiteral("数据短于记录的长度");
    else if (reason == wire::kChainMissing)
        why = QStringLiteral("指向不存在的数据页");
    return cannotRead(path)
        + QStringLiteral("文件已损坏（表“%1”字段“%2”中的长文本或 OLE 值%3）").arg(table, column, why);
}
QString columnsChanged(const QString& path, const QString& table)
{
    return cannotRead(path) + QStringLiteral("表“%1”的字段与打开文件时读到的不同，文件可能已被修改或已损坏").arg(table);
}
QString changedWhileRead(const QString& path)
{
    return QStringLiteral("数据库文件 %1 在读取时被修改，请重新执行").arg(q(path));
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
