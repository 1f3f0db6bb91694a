#include "data/TableLoad.h"

#include "data/DataError.h"
#include "data/FieldMapping.h"
#include "data/JetDate.h"
#include "data/Sqlite.h"
#include "data/jetsql/JetSql.h"
#include "data/reader/MdbReader.h"

#include <cstdlib>
#include <string>

namespace sorvane::data {

namespace {

class InsertSink final : public RowSink {
public:
    InsertSink(sqlite3* db, sqlite3_stmt* insert, int columns) : db_(db), insert_(insert), columns_(columns) {}

    void row(const wire::Row& values) override
    {
        const int n = std::min(columns_, static_cast<int>(values.size()));
        for (int i = 0; i < n; ++i)
            bind(i + 1, values[i]);
        for (int i = n; i < columns_; ++i)
            sqlite3_bind_null(insert_, i + 1);
        if (sqlite3_step(insert_) != SQLITE_DONE)
            sqlite::fail(db_);
        sqlite3_reset(insert_);
    }

private:
    void bind(int p, const wire::Value& v)
    {
        using wire::Kind;
        switch (v.kind) {
        case Kind::Null: sqlite3_bind_null(insert_, p); break;
        case Kind::Bool: sqlite3_bind_int(insert_, p, v.i ? -1 : 0); break;
        case Kind::Int: sqlite3_bind_int64(insert_, p, v.i); break;
        case Kind::Single: case Kind::Double: sqlite3_bind_double(insert_, p, v.d); break;
        // Division by an exact 10000 is correctly rounded: the nearest double
        // to the stored decimal.
        case Kind::Currency: sqlite3_bind_double(insert_, p, static_cast<double>(v.i) / 10000.0); break;
        case Kind::DateTime: {
            const std::string text = toIsoText(fromJetDouble(v.d));
            sqlite3_bind_text(insert_, p, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            break;
        }
        case Kind::Text: case Kind::Guid:
            sqlite3_bind_text(insert_, p, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_STATIC);
            break;
        case Kind::Binary:
            sqlite3_bind_blob(insert_, p, v.bytes.data(), static_cast<int>(v.bytes.size()), SQLITE_STATIC);
            break;
        case Kind::Decimal: sqlite3_bind_double(insert_, p, std::strtod(v.bytes.c_str(), nullptr)); break;
        }
    }

    sqlite3* db_;
    sqlite3_stmt* insert_;
    int columns_;
};

QString tableName(const TableSchema& t) { return jetsql::quoteIdentifier(t.name); }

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
    const int n = static_cast<int>(table.columns.size());
    if (n == 0)
        return;
    QStringList params;
    for (int i = 0; i < n; ++i)
        params << QStringLiteral("?");
    sqlite::Statement insert = sqlite::prepare(
        db, QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(tableName(table), params.join(u',')));
    sqlite::exec(db, QStringLiteral("BEGIN"));
    try {
        InsertSink sink(db, insert.get(), n);
        reader.readRows(table.name, sink);
        sqlite::exec(db, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace sorvane::data
