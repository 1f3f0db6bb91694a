#include "data/TableLoad.h"

#include "data/DataError.h"
#include "data/FieldMapping.h"
#include "data/JetDate.h"
#include "data/Sqlite.h"
#include "data/jetsql/JetSql.h"
#include "data/reader/MdbReader.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace sorvane::data {

namespace {

// Rows go in by statements of many rows each: one sqlite3_step per row costs
// about three times as much per row as a statement of 32.
constexpr int kRowsPerInsert = 32;
// Within what every SQLite build allows for parameters of one statement.
constexpr int kMaxParameters = 999;

QString tableName(const TableSchema& t) { return jetsql::quoteIdentifier(t.name); }

sqlite::Statement prepareInsert(sqlite3* db, const TableSchema& table, int rows)
{
    const int n = static_cast<int>(table.columns.size());
    QString row = QStringLiteral("(");
    for (int i = 0; i < n; ++i)
        row += i ? QStringLiteral(",?") : QStringLiteral("?");
    row += u')';
    QStringList rowList;
    for (int r = 0; r < rows; ++r)
        rowList << row;
    return sqlite::prepare(db, QStringLiteral("INSERT INTO %1 VALUES %2").arg(tableName(table), rowList.join(u',')));
}

class InsertSink final : public RowSink {
public:
    InsertSink(sqlite3* db, const TableSchema& table)
        : db_(db), table_(table), columns_(static_cast<int>(table.columns.size())),
          batch_(std::max(1, std::min(kRowsPerInsert, kMaxParameters / columns_))),
          many_(prepareInsert(db, table, batch_)), pending_(batch_, wire::Row(columns_))
    {
    }

    // The rows stay with us until their statement runs, so values bind
    // without SQLite copying them; copying into the kept rows reuses their
    // strings' storage.
    void row(const wire::Row& values) override
    {
        wire::Row& keep = pending_[count_];
        const int n = std::min(columns_, static_cast<int>(values.size()));
        for (int i = 0; i < n; ++i)
            copy(values[i], keep[i]);
        for (int i = n; i < columns_; ++i)
            keep[i].kind = wire::Kind::Null;
        if (++count_ == batch_) {
            for (int r = 0; r < batch_; ++r)
                bindRow(many_.get(), r * columns_, pending_[r]);
            step(many_.get());
            count_ = 0;
        }
    }

    // The rows of a last, partial statement.
    void finish()
    {
        if (count_ == 0)
            return;
        sqlite::Statement one = prepareInsert(db_, table_, 1);
        for (int r = 0; r < count_; ++r) {
            bindRow(one.get(), 0, pending_[r]);
            step(one.get());
        }
        count_ = 0;
    }

private:
    static void copy(const wire::Value& from, wire::Value& to)
    {
        to.kind = from.kind;
        to.i = from.i;
        to.d = from.d;
        switch (from.kind) {
        case wire::Kind::Text: case wire::Kind::Guid: case wire::Kind::Binary: case wire::Kind::Decimal:
            to.bytes.assign(from.bytes);
            break;
        case wire::Kind::DateTime: toIsoText(fromJetDouble(from.d), to.bytes); break;
        default: break;
        }
    }

    void step(sqlite3_stmt* st)
    {
        if (sqlite3_step(st) != SQLITE_DONE)
            sqlite::fail(db_);
        sqlite3_reset(st);
    }

    void bindRow(sqlite3_stmt* st, int first, const wire::Row& values)
    {
        for (int i = 0; i < columns_; ++i)
            bind(st, first + i + 1, values[i]);
    }

    static void bind(sqlite3_stmt* st, int p, const wire::Value& v)
    {
        using wire::Kind;
        switch (v.kind) {
        case Kind::Null: sqlite3_bind_null(st, p); break;
        case Kind::Bool: sqlite3_bind_int(st, p, v.i ? -1 : 0); break;
        case Kind::Int: sqlite3_bind_int64(st, p, v.i); break;
        case Kind::Single: case Kind::Double: sqlite3_bind_double(st, p, v.d); break;
        // Division by an exact 10000 is correctly rounded: the nearest double
        // to the stored decimal.
        case Kind::Currency: sqlite3_bind_double(st, p, static_cast<double>(v.i) / 10000.0); break;
        case Kind::DateTime:  // copy() made the text
        case Kind::Text: case Kind::Guid:
            sqlite3_bind_text(st, p, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_STATIC);
            break;
        case Kind::Binary:
            sqlite3_bind_blob(st, p, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_STATIC);
            break;
        case Kind::Decimal: sqlite3_bind_double(st, p, std::strtod(v.bytes.c_str(), nullptr)); break;
        }
    }

    sqlite3* db_;
    const TableSchema& table_;
    int columns_;
    int batch_;
    sqlite::Statement many_;
    std::vector<wire::Row> pending_;
    int count_ = 0;
};

} // namespace

void createTable(sqlite3* db, const TableSchema& table)
{
    QStringList columns;
    for (const ColumnSchema& c : table.columns)
        columns << jetsql::quoteIdentifier(c.name) + u' ' + declaredType(c);
    if (columns.isEmpty())
        columns << QStringLiteral("\"\"");  // SQLite needs a column
    sqlite::exec(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(tableName(table), columns.join(QStringLiteral(", "))));
}

void loadRows(sqlite3* db, MdbReader& reader, const TableSchema& table)
{
    if (table.columns.empty())
        return;
    sqlite::exec(db, QStringLiteral("BEGIN"));
    try {
        InsertSink sink(db, table);
        reader.readRows(table.name, sink);
        sink.finish();
        sqlite::exec(db, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace sorvane::data
