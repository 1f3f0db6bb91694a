#pragma once
// Saved queries are stored in MSysQueries as rows of parts (type, flags,
// tables, columns, joins, clauses), not as text. This rebuilds the Jet SQL of
// a saved select query from those rows so that it can be run like any other
// statement. Queries that cannot be run as a plain select (crosstab,
// parameter and action queries) are refused with a clear message rather than
// rebuilt into something that returns the wrong rows.
#include <QByteArray>
#include <QString>

#include <vector>

namespace sorvane::data::savedquery {

// One MSysQueries row: Attribute, Name1, Name2, Expression, Flag, Order.
struct QueryRow {
    int attribute = 0;
    QString name1, name2, expression;
    int flag = 0;
    bool flagNull = true;
    QByteArray order;
};

enum class QueryKind { Select, Crosstab, Parameters, Action, Other };

// What kind of query the rows describe (attribute 1's Flag, and attribute 2
// rows for parameters).
QueryKind classify(const std::vector<QueryRow>& rows);

// The Jet SQL of a saved select query (or a plain UNION stored whole). The
// rows are those of one query in stored order. Throws sorvane::data::DataError
// with a message naming the query for crosstab, parameter and action queries
// and for rows it cannot make sense of.
QString rebuildSql(const QString& queryName, const std::vector<QueryRow>& rows);

} // namespace sorvane::data::savedquery
