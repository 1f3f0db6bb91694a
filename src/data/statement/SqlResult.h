#pragma once
// Runs a prepared SQLite statement to its end and keeps every row in a
// ResultTable. Fields come from the catalogue column a result column is
// taken from, or from the values (tables/FieldMapping.h).
#include "data/core/Catalogue.h"
#include "data/resultset/ResultTable.h"

#include <sqlite3.h>

namespace sorvane::data {

namespace sqlite {
class StatementGuard;
}

// With a guard, the statement's bounds hold for the rows gathered too.
std::unique_ptr<ResultTable> runToResult(sqlite3* db, sqlite3_stmt* statement, const Catalogue& catalogue,
                                         sqlite::StatementGuard* guard = nullptr);

} // namespace sorvane::data
