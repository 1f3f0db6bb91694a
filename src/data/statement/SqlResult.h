#pragma once
// Runs a prepared SQLite statement to its end and keeps every row in a
// ResultTable. Fields come from the catalogue column a result column is
// taken from, or from the values (tables/FieldMapping.h).
#include "data/core/Catalogue.h"
#include "data/resultset/ResultTable.h"

#include <functional>
#include <sqlite3.h>

namespace sorvane::data {

namespace sqlite {
class StatementGuard;
}

// The catalogue table that an SQLite table holds (by SQLite's name of it);
// nullptr for none.
using TableOfSqlName = std::function<const TableSchema*(const QString& sqlTable)>;

// With a guard, the statement's bounds hold for the rows gathered too.
// Computed columns named in currencyColumns are Currency fields (Jet's type
// for Currency arithmetic), shown and copied as Currency.
std::unique_ptr<ResultTable> runToResult(sqlite3* db, sqlite3_stmt* statement, const TableOfSqlName& tableOf,
                                         sqlite::StatementGuard* guard = nullptr,
                                         const QStringList& currencyColumns = {},
                                         SortOrder textOrder = SortOrder::General);

} // namespace sorvane::data
