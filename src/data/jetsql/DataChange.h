#pragma once
// Jet's three statements that change rows, taken apart into the pieces the
// data layer needs: which table changes, which columns get which values,
// which rows. Every expression, table source and condition stays Jet text,
// cut from the statement as written; the data layer puts them into SELECT
// statements for translate(), so INSERT, UPDATE and DELETE understand
// exactly the expressions, functions, names and joins a SELECT does.
//
//   INSERT INTO t [(c, …)] VALUES (e, …)
//   INSERT INTO t [(c, …)] SELECT …            (also a UNION, or in parentheses)
//   UPDATE [DISTINCTROW] source SET [q.]c = e, … [WHERE cond]
//   DELETE [DISTINCTROW] [* | q.* | q.c, …] FROM source [WHERE cond]
// where source is a table or a join of tables (INNER/LEFT/RIGHT JOIN … ON).
#include <QString>
#include <QStringList>
#include <vector>

namespace sorvane::data::jetsql {

// True when the statement begins with INSERT, UPDATE or DELETE.
bool isDataChange(const QString& jetSql);

struct SourceTable {
    QString table; // as written
    QString alias; // as written; empty when none
};

struct Assignment {
    QString qualifier;  // the table or alias before the column; empty when none
    QString column;     // as written
    QString expression; // Jet text
};

struct DataChange {
    enum class Kind { Insert, Update, Delete };
    Kind kind = Kind::Insert;
    bool distinctRow = false;

    // INSERT
    QString target;      // the table as written
    QStringList columns; // the column list; empty when the statement gives none
    QStringList values;  // VALUES (…): each expression as Jet text
    QString select;      // INSERT … SELECT: the query as Jet text
    bool hasValues = false;

    // UPDATE and DELETE
    QString from;                        // the table source as Jet text
    std::vector<SourceTable> sources;    // the tables it names, in order (derived tables left out)
    std::vector<Assignment> assignments; // UPDATE's SET list
    QStringList deleteFrom;              // DELETE q.*: the qualifiers named; empty for * or none
    QString where;                       // the condition as Jet text; empty when none
};

// Throws DataError with a Chinese message naming the offending text.
DataChange parseDataChange(const QString& jetSql);

} // namespace sorvane::data::jetsql
