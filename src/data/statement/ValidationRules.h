#pragma once
// The validation rules of a table's columns and of the table itself, checked
// on the rows a statement changed, in the connection's SQLite copy. A rule
// fails only when it is False (Null passes, as in Jet); a rule that cannot be
// evaluated refuses the statement.
#include "data/core/Catalogue.h"
#include "data/jetsql/JetSql.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <sqlite3.h>
#include <vector>

namespace sorvane::data {

// A column's rule as a condition over the column, written as Jet writes
// such rules: the column is the left side of every comparison the rule
// begins with (">0" -> "[c] >0", "Is Null Or >=1" -> "[c] Is Null Or [c] >=1",
// "\"A\"" -> "[c] = \"A\"").
QString columnCondition(const QString& column, const QString& rule);

// Throws DataError naming the table, the column and the rule (with its
// ValidationText when there is one). ids are rowids of the changed rows.
void checkValidationRules(sqlite3* db, const TableSchema& table, const QString& rowidName,
                          const std::vector<std::int64_t>& ids,
                          const std::function<jetsql::Translation(const QString&)>& translate);

} // namespace sorvane::data
