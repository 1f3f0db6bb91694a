#pragma once
// What a statement that changes rows puts into a column: a value computed by
// SQLite turned into the value the file stores for the column's type, as Jet
// converts it (numbers rounded half to even into whole-number columns,
// numeric text taken as a number, date text as a date), and the column's
// rules (Required, AllowZeroLength, field size, range). Every refusal is a
// DataError naming the table and column.
#include "data/core/Catalogue.h"
#include "data/jetsql/JetSql.h"
#include "wire/Wire.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <sqlite3.h>

namespace sorvane::data {

// A value as SQLite holds it, exact numbers read by their type.
struct SqlValue {
    enum class Type { Null, Integer, Real, Text, Blob, Currency, Decimal };
    Type type = Type::Null;
    std::int64_t i = 0; // Integer; Currency: ten-thousandths
    double d = 0;
    QByteArray bytes; // Text: UTF-8; Blob: raw; Decimal: its exact text
};

// `type`: the translation's type of the value's column (a Currency one is
// ten-thousandths, a Decimal one a key).
SqlValue sqlValue(sqlite3_value* v, jetsql::NumberType type = jetsql::NumberType::Plain);
SqlValue sqlColumn(sqlite3_stmt* st, int column, jetsql::NumberType type = jetsql::NumberType::Plain);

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
