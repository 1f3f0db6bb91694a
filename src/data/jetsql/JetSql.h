#pragma once
// The Jet SQL dialect on SQLite. translate() turns one statement in Jet's
// dialect into SQLite SQL over the tables the data layer loads (one SQLite
// table per catalogue table, same names; saved queries as views).
// registerFunctions() gives a connection what that SQL calls: the Jet
// functions and aggregates, the JETTEXT collation and Jet's LIKE.
//
// translate() accepts SELECT statements only and refuses everything else
// (the data layer runs statements that change a file itself).
//
// Exact numbers: in the SQLite copy a Currency value is its count of
// ten-thousandths (INTEGER) and a Decimal the order-preserving key of
// data/core/ExactNumber.h (BLOB). Every expression of a translation has a
// number type, Plain, Currency or Decimal: the translator scales literals
// where an exact value is compared with them, calls Jet's exact arithmetic
// where one takes part, and hands exact values to functions tagged with
// their type (sqlite3_value_subtype, see Values.h). A number literal with
// more digits than a double holds is a Decimal where it is a result column's
// whole value. A result column's type says how to read its values.
#include "data/core/TextOrder.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_value;

namespace sorvane::data::jetsql {

// How a value is held in SQLite: Plain (SQLite's own integers, doubles,
// texts, blobs), Currency (ten-thousandths) or Decimal (a key).
enum class NumberType : unsigned char { Plain, Currency, Decimal };

struct ColumnType {
    QString name;
    NumberType type = NumberType::Plain;
};

struct Translation {
    QString sql;        // for SQLite
    QStringList tables; // canonical names of the catalogue objects read, each once, in order of first mention
    // Every result column with its type, in order; empty when the
    // translator cannot tell them all (a * over an object whose columns it
    // was not told).
    std::vector<ColumnType> columns;
    // A crosstab query (TRANSFORM ... PIVOT) without an In list needs its
    // pivot values first: run this (one column, the distinct values in
    // ascending order, of type pivotType), then translate again with them.
    QString pivotValuesSql;
    NumberType pivotType = NumberType::Plain;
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
    // Its columns in order, with their types; empty when not known (every
    // column is then taken as Plain).
    std::vector<ColumnType> columns = {};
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
PivotValue pivotValueOf(sqlite3_value* value, NumberType type = NumberType::Plain);

// Jet functions, aggregates, the JETTEXT collation and LIKE. Also turns off
// extension loading on the connection.
// JETTEXT follows the file's sort order.
void registerFunctions(sqlite3* db, SortOrder order = SortOrder::General);

} // namespace sorvane::data::jetsql
