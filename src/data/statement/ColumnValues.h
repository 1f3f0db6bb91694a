#pragma once
// What a statement that changes rows puts into a column: a value computed by
// SQLite turned into the value the file stores for the column's type, as Jet
// converts it (numbers rounded half to even into whole-number columns,
// numeric text taken as a number, date text as a date), and the column's
// rules (Required, AllowZeroLength, field size, range). Every refusal is a
// DataError naming the table and column.
#include "data/core/Catalogue.h"
#include "wire/Wire.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <sqlite3.h>

namespace sorvane::data {

// A value as SQLite holds it.
struct SqlValue {
    enum class Type { Null, Integer, Real, Text, Blob };
    Type type = Type::Null;
    std::int64_t i = 0;
    double d = 0;
    QByteArray bytes; // Text: UTF-8; Blob: raw
};

SqlValue sqlValue(sqlite3_value* v);
SqlValue sqlColumn(sqlite3_stmt* st, int column);

// The value for the column; NULL stays NULL (a Boolean's NULL is No).
// jetVersion decides how text becomes bytes in a binary column.
wire::Value columnValue(const ColumnSchema& column, const SqlValue& v, const QString& table, int jetVersion);

// Required and AllowZeroLength. An autonumber's NULL is allowed: the writer
// assigns it.
void checkColumnRules(const ColumnSchema& column, const wire::Value& v, const QString& table);

// An exact decimal from text ("-12.5", " 3 ", "1E3"), rounded half to even
// to `scale` places: the digits without a point, and the sign. False for
// text that is no number.
bool scaledDecimal(const QString& text, int scale, bool& negative, QString& digits);

} // namespace sorvane::data
