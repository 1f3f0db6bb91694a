#pragma once
// Runs a prepared SQLite statement to its end and keeps every row in a
// ResultTable. Fields come from the catalogue column a result column is
// taken from, or from the values (tables/FieldMapping.h).
#include "data/core/Catalogue.h"
#include "data/resultset/ResultTable.h"

#include <sqlite3.h>

namespace sorvane::data {

std::unique_ptr<ResultTable> runToResult(sqlite3* db, sqlite3_stmt* statement, const Catalogue& catalogue);

} // namespace sorvane::data
