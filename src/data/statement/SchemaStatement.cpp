#include "data/statement/SchemaStatement.h"

#include "data/core/DataError.h"
#include "data/core/ExactNumber.h"
#include "data/core/JetDate.h"
#include "data/jetsql/Ddl.h"
#include "data/writerclient/MdbWriter.h"
#include "data/writerclient/WriteLock.h"
#include "jetfile/TableDef.h"

#include <QDateTime>
#include <cmath>

namespace sorvane::data {

namespace sc = jetfile::schema;

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }

sc::ColumnDesign columnOf(const jetsql::DdlColumn& c)
{
    sc::ColumnDesign d;
    d.name = utf8(c.name);
    d.type = int(c.type);
    d.size = c.size;
    d.precision = c.precision;
    d.scale = c.scale;
    d.autoNumber = c.autoNumber;
    d.seed = c.seed;
    d.required = c.notNull;
    d.compressed = c.compressed;
    d.defaultValue = utf8(c.defaultValue);
    if (c.autoNumber && c.increment != 1)
        throw DataError(QStringLiteral("字段“%1”：自动编号的增量只能是 1。").arg(c.name));
    return d;
}

sc::IndexDesign indexOf(const jetsql::DdlIndex& i)
{
    sc::IndexDesign d;
    d.name = utf8(i.name);
    for (const auto& [column, ascending] : i.columns)
        d.columns.emplace_back(utf8(column), ascending);
    d.primaryKey = i.primaryKey;
    d.unique = i.unique;
    d.ignoreNulls = i.ignoreNulls;
    d.required = i.disallowNull;
    return d;
}

sc::ForeignKeyDesign foreignKeyOf(const jetsql::DdlForeignKey& f)
{
    sc::ForeignKeyDesign d;
    d.name = utf8(f.name);
    for (const QString& c : f.columns)
        d.columns.push_back(utf8(c));
    d.referencedTable = utf8(f.referencedTable);
    for (const QString& c : f.referencedColumns)
        d.referencedColumns.push_back(utf8(c));
    d.cascadeUpdates = f.cascadeUpdates;
    d.cascadeDeletes = f.cascadeDeletes;
    d.deleteSetsNull = f.deleteSetsNull;
    return d;
}

sc::SchemaOp opOf(jetsql::DdlStatement::Kind k)
{
    using K = jetsql::DdlStatement::Kind;
    switch (k) {
    case K::CreateTable:
    case K::SelectInto: return sc::SchemaOp::CreateTable;
    case K::DropTable: return sc::SchemaOp::DropTable;
    case K::AddColumns: return sc::SchemaOp::AddColumns;
    case K::DropColumn: return sc::SchemaOp::DropColumn;
    case K::AlterColumn: return sc::SchemaOp::AlterColumn;
    case K::CreateIndex: return sc::SchemaOp::CreateIndex;
    case K::DropIndex: return sc::SchemaOp::DropIndex;
    case K::AddConstraint: return sc::SchemaOp::AddConstraint;
    case K::DropConstraint: return sc::SchemaOp::DropConstraint;
    }
    return sc::SchemaOp::CreateTable;
}

// The column a make-table query makes for one column of its result: the
// type of the column it reads, or for a computed one the type its values
// have (text longer than a Text column holds makes a Memo).
sc::ColumnDesign columnForField(const ResultTable& rows, int column)
{
    const ResultField& f = rows.field(column);
    sc::ColumnDesign d;
    d.name = utf8(f.fieldName);
    const FieldDef& def = f.def;
    switch (def.dataType) {
    case FieldType::ftBoolean: d.type = jetfile::coltype::Bool; break;
    case FieldType::ftWord: d.type = jetfile::coltype::Byte; break;
    case FieldType::ftSmallint: d.type = jetfile::coltype::Int; break;
    case FieldType::ftInteger:
    case FieldType::ftAutoInc: d.type = jetfile::coltype::Long; break;
    case FieldType::ftLargeint: d.type = jetfile::coltype::Double; break;
    case FieldType::ftFloat: d.type = def.precision == 7 ? jetfile::coltype::Single : jetfile::coltype::Double; break;
    case FieldType::ftCurrency: d.type = jetfile::coltype::Currency; break;
    case FieldType::ftBCD:
    case FieldType::ftFMTBcd:
        if (def.dataType == FieldType::ftBCD && def.size == 4 && def.precision == 19) {
            d.type = jetfile::coltype::Currency;
        } else {
            d.type = jetfile::coltype::Numeric;
            d.precision = def.precision > 0 ? def.precision : 18;
            d.scale = def.size;
        }
        break;
    case FieldType::ftDate:
    case FieldType::ftTime:
    case FieldType::ftDateTime:
    case FieldType::ftTimeStamp: d.type = jetfile::coltype::DateTime; break;
    case FieldType::ftMemo:
    case FieldType::ftFmtMemo: d.type = jetfile::coltype::Memo; break;
    case FieldType::ftBytes:
    case FieldType::ftVarBytes: {
        d.type = jetfile::coltype::Binary;
        d.size = def.size > 0 && def.size <= 255 ? def.size : 255;
        for (int r = 0; r < rows.rowCount(); ++r)
            if (!rows.isNull(r, column) && rows.value(r, column).toByteArray().size() > d.size)
                d.type = jetfile::coltype::Ole;
        break;
    }
    case FieldType::ftBlob:
    case FieldType::ftGraphic:
    case FieldType::ftTypedBinary: d.type = jetfile::coltype::Ole; break;
    case FieldType::ftGuid: d.type = jetfile::coltype::Guid; break;
    default: {
        d.type = jetfile::coltype::Text;
        int longest = 0;
        for (int r = 0; r < rows.rowCount(); ++r)
            if (!rows.isNull(r, column))
                longest = std::max<int>(longest, int(rows.editText(r, column).size()));
        if (def.size > 0 && def.size <= 255 && longest <= def.size)
            d.size = def.size;
        else if (longest <= 255)
            d.size = 255;
        else
            d.type = jetfile::coltype::Memo;
        break;
    }
    }
    return d;
}

wire::Value valueFor(const ResultTable& rows, int row, int column, const sc::ColumnDesign& d)
{
    wire::Value v;
    if (rows.isNull(row, column))
        return v;
    const QVariant x = rows.value(row, column);
    switch (d.type) {
    case jetfile::coltype::Bool:
        v.kind = wire::Kind::Bool;
        v.i = x.toLongLong() != 0 || x.toBool();
        break;
    case jetfile::coltype::Byte:
    case jetfile::coltype::Int:
    case jetfile::coltype::Long:
        v.kind = wire::Kind::Int;
        v.i = x.toLongLong();
        break;
    case jetfile::coltype::Single:
        v.kind = wire::Kind::Single;
        v.d = double(float(x.toDouble()));
        break;
    case jetfile::coltype::Double:
        v.kind = wire::Kind::Double;
        v.d = x.toDouble();
        break;
    case jetfile::coltype::Currency: {
        // From the exact text: a Currency or Numeric result to its last digit.
        const auto exact = parseDecimal(utf8(rows.canonicalText(row, column)));
        const auto units = exact ? currencyOfDecimal(*exact) : currencyOfDouble(x.toDouble());
        if (!units)
            throw DataError(QStringLiteral("字段“%1”的值“%2”超出了货币类型的范围。")
                                .arg(QString::fromStdString(d.name), rows.canonicalText(row, column)));
        v.kind = wire::Kind::Currency;
        v.i = *units;
        break;
    }
    case jetfile::coltype::Numeric:
        v.kind = wire::Kind::Decimal;
        v.bytes = utf8(rows.canonicalText(row, column));
        break;
    case jetfile::coltype::DateTime: {
        const std::optional<CivilDateTime> t = fromIsoText(utf8(rows.canonicalText(row, column)));
        if (!t)
            throw DataError(QStringLiteral("字段“%1”的值“%2”不是日期。")
                                .arg(QString::fromStdString(d.name), rows.canonicalText(row, column)));
        v.kind = wire::Kind::DateTime;
        v.d = toJetDouble(*t);
        break;
    }
    case jetfile::coltype::Binary:
    case jetfile::coltype::Ole: {
        const QByteArray b = x.toByteArray();
        v.kind = wire::Kind::Binary;
        v.bytes.assign(b.constData(), std::size_t(b.size()));
        break;
    }
    case jetfile::coltype::Guid:
        v.kind = wire::Kind::Guid;
        v.bytes = utf8(rows.editText(row, column));
        break;
    default:
        v.kind = wire::Kind::Text;
        v.bytes = utf8(x.typeId() == QMetaType::QString ? x.toString() : rows.canonicalText(row, column));
        break;
    }
    return v;
}

} // namespace

jetfile::ChangeSet schemaChangeSet(const jetsql::DdlStatement& s, const SchemaContext& context, double now)
{
    sc::SchemaChange c;
    c.op = opOf(s.kind);
    c.table = utf8(s.table);
    c.name = utf8(s.name);
    c.now = now;
    for (const jetsql::DdlColumn& col : s.columns)
        c.columns.push_back(columnOf(col));
    for (const jetsql::DdlIndex& i : s.indexes)
        c.indexes.push_back(indexOf(i));
    for (const jetsql::DdlForeignKey& f : s.foreignKeys)
        c.foreignKeys.push_back(foreignKeyOf(f));
    jetfile::ChangeSet cs;
    if (s.kind == jetsql::DdlStatement::Kind::SelectInto) {
        if (!context.query)
            throw DataError(QStringLiteral("SELECT … INTO 无法在此执行。"));
        const std::unique_ptr<ResultTable> rows = context.query(s.select);
        if (!rows || rows->columnCount() == 0)
            throw DataError(QStringLiteral("SELECT … INTO 的查询没有字段。"));
        for (int k = 0; k < rows->columnCount(); ++k)
            c.columns.push_back(columnForField(*rows, k));
        jetfile::TableChanges inserts;
        inserts.table = c.table;
        inserts.inserts.reserve(std::size_t(rows->rowCount()));
        for (int r = 0; r < rows->rowCount(); ++r) {
            wire::Row row;
            row.reserve(c.columns.size());
            for (int k = 0; k < rows->columnCount(); ++k)
                row.push_back(valueFor(*rows, r, k, c.columns[std::size_t(k)]));
            inserts.inserts.push_back(std::move(row));
        }
        if (!inserts.inserts.empty())
            cs.tables.push_back(std::move(inserts));
    }
    cs.schema.push_back(std::move(c));
    return cs;
}

std::uint64_t executeSchemaChange(const SchemaContext& context, WriteLock& lock, const QString& jetSql)
{
    const jetsql::DdlStatement statement = jetsql::parseDdl(jetSql);
    const jetfile::ChangeSet changes = schemaChangeSet(statement, context, jetNow());
    return MdbWriter().commit(lock, changes).rowsAffected();
}

double jetNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    CivilDateTime t;
    t.year = now.date().year();
    t.month = now.date().month();
    t.day = now.date().day();
    t.hour = now.time().hour();
    t.minute = now.time().minute();
    t.second = now.time().second();
    return toJetDouble(t);
}

} // namespace sorvane::data
