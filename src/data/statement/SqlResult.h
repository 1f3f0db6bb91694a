#pragma once
// Runs a prepared SQLite statement to its end and keeps every row in a
// ResultTable. Fields come from the catalogue column a result column is
// taken from, or from the values (tables/FieldMapping.h).
#include "data/core/Catalogue.h"
#include "data/jetsql/JetSql.h"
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
// `types`: each result column's type as the translation gives it (none:
// every computed column is Plain). A column of a Currency or Numeric column
// of a table, and a computed one of type Currency or Decimal, holds exact
// values (ten-thousandths, keys): they become Currency and Numeric fields
// with exact texts. A computed Decimal field has the scale of the value
// with the most decimals.
std::unique_ptr<ResultTable> runToResult(sqlite3* db, sqlite3_stmt* statement, const TableOfSqlName& tableOf,
                                         sqlite::StatementGuard* guard = nullptr,
                                         const std::vector<jetsql::ColumnType>& types = {},
                                         SortOrder textOrder = SortOrder::General);

} // namespace sorvane::data
