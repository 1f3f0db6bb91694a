#pragma once
// The Jet SQL dialect on SQLite. translate() turns one statement in Jet's
// dialect into SQLite SQL over the tables the data layer loads (one SQLite
// table per catalogue table, same names; saved queries as views).
// registerFunctions() gives a connection what that SQL calls: the Jet
// functions and aggregates, the JETTEXT collation and Jet's LIKE.
//
// Files are read-only in this build: translate() accepts SELECT statements
// only and refuses everything else with a message saying nothing is written.
#include "data/core/TextOrder.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_value;

namespace sorvane::data::jetsql {

struct Translation {
    QString sql;        // for SQLite
    QStringList tables; // canonical names of the catalogue objects read, each once, in order of first mention
    // Result columns (by name) that are Currency in Jet though SQLite
    // computes them: Currency arithmetic, CCur, aggregates of Currency.
    QStringList currencyColumns;
    // A crosstab query (TRANSFORM ... PIVOT) without an In list needs its
    // pivot values first: run this (one column, the distinct values in
    // ascending order), then translate again with them.
    QString pivotValuesSql;
};

// One value of a crosstab's pivot column: it names a column of the result.
struct PivotValue {
    QString sql;  // as an SQLite literal; empty for Null
    QString name; // the column's name: the value's text, "<>" for Null
};

// A catalogue object as a statement reaches it: its canonical catalogue name
// and the name of the SQLite table or view that holds it. The data layer
// gives every object an SQLite name of its own (a Jet table may be called
// sqlite_stat1, which SQLite reserves), so FROM reads `"<sqlName>" AS
// "<alias>"`, the alias being the statement's own or else the canonical
// name: column references, SQLite's messages and result names keep the Jet
// names.
struct TableRef {
    QString name;
    QString sqlName;
    // Its Currency columns: arithmetic on them is Currency too, rounded to
    // four decimals as Jet rounds it.
    QStringList currencyColumns = {};
};

// The object for a name as the statement writes it, matched
// case-insensitively; nullopt when it names none.
using TableLookup = std::function<std::optional<TableRef>(const QString& nameAsWritten)>;

// Throws sorvane::data::DataError with a Chinese message naming the
// offending text.
// pivotValues: a crosstab's pivot values, from running pivotValuesSql.
Translation translate(const QString& jetSql, const TableLookup& lookup,
                      const std::vector<PivotValue>* pivotValues = nullptr);

// The pivot value of one row of pivotValuesSql.
PivotValue pivotValueOf(sqlite3_value* value);

// Jet functions, aggregates, the JETTEXT collation and LIKE. Also turns off
// extension loading on the connection.
// JETTEXT follows the file's sort order.
void registerFunctions(sqlite3* db, SortOrder order = SortOrder::General);

} // namespace sorvane::data::jetsql
