#pragma once
// The user-facing texts of reading a file, in one place so they stay alike.
#include <QString>
#include <string>

namespace sorvane::data::readmsg {

QString missing(const QString& path);
QString folder(const QString& path);
QString notRegular(const QString& path);
QString noPermission(const QString& path);
QString cannotOpen(const QString& path, const QString& reason);
QString notDatabase(const QString& path);
QString wrongPassword(const QString& path);
// why: what went wrong, e.g. "读取进程崩溃"
QString damaged(const QString& path, const QString& why);
QString timedOut(const QString& path, int seconds);
QString outOfMemory(const QString& path);
QString cpuLimit(const QString& path, int seconds);
// reason: one of wire::kChain*
QString damagedValue(const QString& path, const QString& table, const QString& column, const std::string& reason);
// The table's columns differ from those the file had when it was opened.
QString columnsChanged(const QString& path, const QString& table);
// The file changed while a table was read from it.
QString changedWhileRead(const QString& path);
QString noSuchTable(const QString& path, const QString& table);
QString readerMissing(const QString& executable);
QString readerFailed(const QString& path, const QString& why);

} // namespace sorvane::data::readmsg
