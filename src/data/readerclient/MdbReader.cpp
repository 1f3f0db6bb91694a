#include "data/readerclient/MdbReader.h"

#include "data/core/DataError.h"
#include "data/core/NativePath.h"
#include "data/process/ChildProcess.h"
#include "data/readerclient/FileCheck.h"
#include "data/readerclient/Messages.h"
#include "data/readerclient/ReaderProcess.h"

#include <algorithm>
#include <unistd.h>

namespace sorvane::data {

namespace {

// The reader opens the checked descriptor rather than the path, so the file
// it reads is the one checked (/dev/fd needs /proc; without it, the path).
std::string readerPath(const QString& path)
{
    static const bool haveDevFd = ::access("/proc/self/fd", X_OK) == 0;
    return haveDevFd ? std::string("/dev/fd/3") : nativePath(path).toStdString();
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

ColumnSchema columnSchema(const wire::ColumnInfo& c)
{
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
    return cs;
}

// The table read now has the columns that the catalogue gave when the file
// was opened: same names and types, in the same order. Values are mapped by
// position, so anything else would put one column's values under another's
// name.
bool sameColumns(const std::vector<ColumnSchema>& expected, const std::vector<wire::ColumnInfo>& found)
{
    if (expected.size() != found.size())
        return false;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const ColumnSchema now = columnSchema(found[i]);
        if (now.name != expected[i].name || now.jetType != expected[i].jetType || now.size != expected[i].size)
            return false;
    }
    return true;
}

// Turns every way a reader run can go wrong into one message.
[[noreturn]] void failRun(const ReaderProcess& p, ReaderProcess::Outcome o, const QString& path,
                          const ReaderLimits& limits, const QString& table = {})
{
    using O = ReaderProcess::Outcome;
    switch (o) {
    case O::TimedOut: throw DataError(readmsg::timedOut(path, std::max(1, (limits.inactivityMs + 999) / 1000)));
    case O::CpuLimit: throw DataError(readmsg::cpuLimit(path, limits.cpuSeconds));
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
        case wire::ErrorCode::DamagedValue: {
            const std::string& d = p.errorDetail();
            const std::size_t cut = d.find('\n');
            const std::string column = d.substr(0, cut);
            const std::string reason = cut == std::string::npos ? std::string() : d.substr(cut + 1);
            throw DataError(readmsg::damagedValue(path, table, QString::fromStdString(column), reason));
        }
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

MdbReader::~MdbReader() = default;

QString MdbReader::readerExecutable() { return process::helperExecutable(QStringLiteral(SORVANE_READER_NAME)); }

CheckedFile& MdbReader::file()
{
    if (!file_)
        file_ = std::make_unique<CheckedFile>(path_, password_);
    return *file_;
}

bool MdbReader::fileChanged() const
{
    if (!file_)
        return false;
    const FileIdentity& opened = file_->identity();
    return !(file_->current() == opened) || !file_->atPath().sameFile(opened);
}

ReaderLimits MdbReader::limitsFor() const
{
    ReaderLimits l = limits_;
    if (l.cpuSeconds <= 0) {
        const std::int64_t mib = file_ ? file_->identity().size >> 20 : 0;
        l.cpuSeconds = int(std::min<std::int64_t>(30 + mib / 4, std::int64_t(24) * 3600));
    }
    return l;
}

Catalogue MdbReader::readCatalogue()
{
    CheckedFile& f = file();
    Catalogue cat;
    cat.jetVersion = f.header().jet3() ? 3 : 4;
    if (f.header().sortOrder != 0)
        cat.sortOrder = f.header().sortOrder;
    const ReaderLimits limits = limitsFor();
    ReaderProcess p(readerExecutable(), {"catalogue", readerPath(path_)}, f.fd(), limits);
    auto outcome = p.run([&](const wire::Record& r) {
        if (r.tag == wire::Tag::Warning)
            return;
        if (r.tag != wire::Tag::Object)
            throw wire::FormatError("row in a catalogue");
        wire::ObjectInfo o = wire::parseObject(r.payload);
        TableSchema t;
        t.name = QString::fromStdString(o.name);
        t.kind = kindOf(o.type);
        t.objectId = o.objectId;
        t.columns.reserve(o.columns.size());
        for (const wire::ColumnInfo& c : o.columns)
            t.columns.push_back(columnSchema(c));
        t.validationRule = QString::fromStdString(o.validationRule);
        t.validationText = QString::fromStdString(o.validationText);
        cat.objects.push_back(std::move(t));
    });
    if (outcome != ReaderProcess::Outcome::Finished)
        failRun(p, outcome, path_, limits);
    return cat;
}

TableRead MdbReader::readRows(const QString& table, RowSink& sink, const std::vector<ColumnSchema>* expected)
{
    CheckedFile& f = file();
    const ReaderLimits limits = limitsFor();
    ReaderProcess p(readerExecutable(), {"rows", readerPath(path_), table.toStdString()}, f.fd(), limits);
    TableRead read;
    bool headSeen = false;
    wire::Row row;
    wire::RowPointer at;
    auto outcome = p.run([&](const wire::Record& r) {
        switch (r.tag) {
        case wire::Tag::Table: {
            if (headSeen)
                throw wire::FormatError("second table head");
            headSeen = true;
            const wire::TableHead head = wire::parseTableHead(r.payload);
            read.recordedRows = head.recordedRows;
            if (expected && !sameColumns(*expected, head.columns))
                throw DataError(readmsg::columnsChanged(path_, table));
            sink.begin(head.recordedRows);
            break;
        }
        case wire::Tag::Row:
            if (!headSeen)
                throw wire::FormatError("row before its table head");
            wire::parseRow(r.payload, at, row);
            if (expected && row.size() != expected->size())
                throw wire::FormatError("row of another width");
            ++read.rows;
            for (const wire::Value& v : row)
                read.longestValue = std::max<std::uint64_t>(read.longestValue, v.bytes.size());
            sink.rowAt(at, row);
            break;
        case wire::Tag::Warning: read.warnings << QString::fromStdString(wire::parseWarning(r.payload)); break;
        default: throw wire::FormatError("object among rows");
        }
    });
    if (outcome != ReaderProcess::Outcome::Finished)
        failRun(p, outcome, path_, limits, table);
    if (!headSeen)
        throw DataError(readmsg::damaged(path_, QStringLiteral("读取进程输出无效")));
    read.longestSilenceMs = p.longestSilenceMs();
    if (!p.stderrText().empty())
        read.warnings << QString::fromUtf8(p.stderrText().data(), qsizetype(p.stderrText().size())).trimmed();
    return read;
}

} // namespace sorvane::data
