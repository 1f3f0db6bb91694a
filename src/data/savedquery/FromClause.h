#pragma once
// The FROM clause of a saved select query: its tables (attribute 5) combined
// by its joins (attribute 7).
#include <QString>

#include <vector>

namespace sorvane::data::savedquery {

struct FromTable {
    QString source; // SQL text of the table: [Name] or [Name] AS [Alias] or (SELECT …) AS [Alias]
    QString name;   // the name that columns and joins use: the alias if there is one
};

struct FromJoin {
    QString left, right; // table names (FromTable::name)
    QString on;          // the ON condition, Jet syntax as stored
    int flag = 0;        // 1 INNER, 2 LEFT, 3 RIGHT
};

// Joins are taken in stored order. A join between tables that are already
// joined (directly or through others) adds its condition to the ON of the
// join that brought them together; any other join nests the two groups.
// Groups that no join connects are listed with commas, in table order.
// Throws DataError (naming queryName) for joins it cannot place.
QString buildFromClause(const QString& queryName, const std::vector<FromTable>& tables,
                        const std::vector<FromJoin>& joins);

} // namespace sorvane::data::savedquery
