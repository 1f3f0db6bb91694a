#include "data/tables/RowWrite.h"

#include "data/sqlite/Sqlite.h"
#include "data/tables/TableLoad.h"

#include "data/core/DataError.h"

#include <QStringList>
#include <algorithm>

namespace sorvane::data {

void putRows(sqlite3* db, const TableSchema& table, const QString& sqlName, const std::vector<KeyedRow>& rows)
{
    if (rows.empty() || table.columns.empty())
        return;
    const int columns = int(table.columns.size()) + 1;
    // Many rows per statement, as a load binds them; within the parameters
    // every SQLite build allows.
    const int perStatement = std::max(1, std::min(32, 999 / columns));
    QString names = rowidName(table), one = QStringLiteral("(?");
    for (const ColumnSchema& c : table.columns) {
        names += u',' + sqlite::quoteIdentifier(c.name);
        one += QStringLiteral(",?");
    }
    one += u')';
    auto prepare = [&](int n) {
        QStringList values;
        for (int i = 0; i < n; ++i)
            values << one;
        return sqlite::prepare(db,
                               QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES %3")
                                   .arg(sqlite::quoteIdentifier(sqlName), names, values.join(u',')));
    };
    sqlite::Statement many = prepare(perStatement);
    sqlite::Statement single = prepare(1);
    std::vector<wire::Value> bound(std::size_t(perStatement) * std::size_t(columns - 1));
    for (std::size_t at = 0; at < rows.size();) {
        const bool full = rows.size() - at >= std::size_t(perStatement);
        sqlite3_stmt* st = full ? many.get() : single.get();
        const std::size_t n = full ? std::size_t(perStatement) : 1;
        for (std::size_t k = 0; k < n; ++k) {
            const KeyedRow& r = rows[at + k];
            const int first = int(k) * columns;
            if (sqlite3_bind_int64(st, first + 1, r.rowid) != SQLITE_OK)
                sqlite::fail(db);
            for (int i = 0; i < columns - 1; ++i) {
                wire::Value& b = bound[k * std::size_t(columns - 1) + std::size_t(i)];
                if (std::size_t(i) < r.values.size())
                    copyForBinding(r.values[std::size_t(i)], b);
                else
                    b = wire::Value{};
                if (bindValue(st, first + i + 2, b) != SQLITE_OK)
                    sqlite::fail(db);
            }
        }
        if (sqlite3_step(st) != SQLITE_DONE)
            sqlite::fail(db);
        sqlite3_reset(st);
        at += n;
    }
}

void updateColumns(sqlite3* db, const TableSchema& table, const QString& sqlName, const std::vector<int>& columns,
                   const std::vector<RowRef>& rows)
{
    if (rows.empty() || columns.empty())
        return;
    QStringList sets;
    for (int c : columns)
        sets << sqlite::quoteIdentifier(table.columns[std::size_t(c)].name) + QStringLiteral(" = ?");
    sqlite::Statement st = sqlite::prepare(
        db,
        QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
            .arg(sqlite::quoteIdentifier(sqlName), sets.join(u','), rowidName(table)));
    std::vector<wire::Value> bound(columns.size());
    for (const RowRef& r : rows) {
        for (std::size_t k = 0; k < columns.size(); ++k) {
            copyForBinding((*r.values)[std::size_t(columns[k])], bound[k]);
            if (bindValue(st.get(), int(k) + 1, bound[k]) != SQLITE_OK)
                sqlite::fail(db);
        }
        if (sqlite3_bind_int64(st.get(), int(columns.size()) + 1, r.rowid) != SQLITE_OK)
            sqlite::fail(db);
        if (sqlite3_step(st.get()) != SQLITE_DONE)
            sqlite::fail(db);
        sqlite3_reset(st.get());
    }
}

void deleteRows(sqlite3* db, const TableSchema& table, const QString& sqlName, const std::vector<std::int64_t>& rowids)
{
    if (rowids.empty())
        return;
    sqlite::Statement st = sqlite::prepare(
        db, QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(sqlite::quoteIdentifier(sqlName), rowidName(table)));
    for (std::int64_t id : rowids) {
        sqlite3_bind_int64(st.get(), 1, id);
        if (sqlite3_step(st.get()) != SQLITE_DONE)
            sqlite::fail(db);
        sqlite3_reset(st.get());
    }
}

} // namespace sorvane::data
