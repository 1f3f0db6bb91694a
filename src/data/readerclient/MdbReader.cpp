#include "data/readerclient/MdbReader.h"

#include "data/core/DataError.h"
#include "data/readerclient/FileCheck.h"
#include "data/readerclient/Messages.h"
#include "data/readerclient/ReaderProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <unistd.h>

namespace sorvane::data {

namespace {

// The reader opens the checked descriptor rather than the path, so the file
// it reads is the one checked (/dev/fd needs /proc; without it, the path).
std::string readerPath(const QString& path)
{
    static const bool haveDevFd = ::access("/proc/self/fd", X_OK) == 0;
    return haveDevFd ? std::string("/dev/fd/3") : QFile::encodeName(path).toStdString();
}

ObjectKind kindOf(wire::ObjectType t)
{
    switch (t) {
    case wire::ObjectType::View: return ObjectKind::View;
    case wire::ObjectType::SystemTable: return ObjectKind::SystemTable;
    case wire::ObjectType::Table: break;
    }
    return ObjectKind::Table;
}

// Turns every way a reader run can go wrong into one message.
[[noreturn]] void failRun(const ReaderProcess& p, ReaderProcess::Outcome o, const QString& path,
                          const ReaderLimits& limits, const QString& table = {})
{
    using O = ReaderProcess::Outcome;
    switch (o) {
    case O::TimedOut: throw DataError(readmsg::timedOut(path, std::max(1, (limits.inactivityMs + 999) / 1000)));
    case O::OutOfMemory: throw DataError(readmsg::outOfMemory(path));
    case O::Crashed: throw DataError(readmsg::damaged(path, QStringLiteral("读取进程崩溃")));
    case O::Garbage: throw DataError(readmsg::damaged(path, QStringLiteral("读取进程输出无效")));
    case O::Truncated: throw DataError(readmsg::damaged(path, QStringLiteral("读取进程意外退出")));
    case O::Failed:
        switch (p.errorCode()) {
        case wire::ErrorCode::NotDatabase: throw DataError(readmsg::notDatabase(path));
        case wire::ErrorCode::NoSuchTable: throw DataError(readmsg::noSuchTable(path, table));
        case wire::ErrorCode::OutOfMemory: throw DataError(readmsg::outOfMemory(path));
        case wire::ErrorCode::Damaged: throw DataError(readmsg::damaged(path, QStringLiteral("结构无法读取")));
        case wire::ErrorCode::Usage: break;
        }
        throw DataError(readmsg::readerFailed(path, QStringLiteral("读取程序不接受这个请求")));
    case O::Finished: break;
    }
    throw DataError(readmsg::damaged(path, QStringLiteral("读取进程输出无效")));
}

} // namespace

MdbReader::MdbReader(QString path, QString password, ReaderLimits limits)
    : path_(std::move(path)), password_(std::move(password)), limits_(limits)
{}

QString MdbReader::readerExecutable()
{
    const QString name = QStringLiteral(SORVANE_READER_NAME);
    const QString dir = qEnvironmentVariable("SORVANE_READER_DIR");
    if (!dir.isEmpty())
        return QDir(dir).filePath(name);
    if (QCoreApplication::instance())
        return QDir(QCoreApplication::applicationDirPath()).filePath(name);
    return QDir(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath()).filePath(name);
}

Catalogue MdbReader::readCatalogue()
{
    CheckedFile file(path_, password_);
    Catalogue cat;
    cat.jetVersion = file.header().jet3() ? 3 : 4;
    ReaderProcess p(readerExecutable(), {"catalogue", readerPath(path_)}, file.fd(), limits_);
    auto outcome = p.run([&](const wire::Record& r) {
        if (r.tag != wire::Tag::Object)
            throw wire::FormatError("row in a catalogue");
        wire::ObjectInfo o = wire::parseObject(r.payload);
        TableSchema t;
        t.name = QString::fromStdString(o.name);
        t.kind = kindOf(o.type);
        t.objectId = o.objectId;
        t.columns.reserve(o.columns.size());
        for (const wire::ColumnInfo& c : o.columns) {
            ColumnSchema cs;
            cs.name = QString::fromStdString(c.name);
            cs.jetType = c.type;
            cs.size = c.size;
            cs.precision = c.precision;
            cs.scale = c.scale;
            cs.required = c.required;
            cs.autoNumber = c.autoNumber;
            cs.allowZeroLength = c.allowZeroLength;
            cs.defaultValue = QString::fromStdString(c.defaultValue);
            cs.validationRule = QString::fromStdString(c.validationRule);
            cs.validationText = QString::fromStdString(c.validationText);
            t.columns.push_back(std::move(cs));
        }
        t.validationRule = QString::fromStdString(o.validationRule);
        t.validationText = QString::fromStdString(o.validationText);
        cat.objects.push_back(std::move(t));
    });
    if (outcome != ReaderProcess::Outcome::Finished)
        failRun(p, outcome, path_, limits_);
    return cat;
}

void MdbReader::readRows(const QString& table, RowSink& sink)
{
    CheckedFile file(path_, password_);
    ReaderProcess p(readerExecutable(), {"rows", readerPath(path_), table.toStdString()}, file.fd(), limits_);
    wire::Row row;
    auto outcome = p.run([&](const wire::Record& r) {
        if (r.tag != wire::Tag::Row)
            throw wire::FormatError("object among rows");
        wire::parseRow(r.payload, row);
        sink.row(row);
    });
    if (outcome != ReaderProcess::Outcome::Finished)
        failRun(p, outcome, path_, limits_, table);
}

} // namespace sorvane::data
