#pragma once
// Rows written into a table's SQLite copy one by one, bound exactly as a load
// binds them, so that a copy brought up to date after a change holds what a
// fresh load of the changed file would. The row's SQLite rowid is its name in
// the file (its row pointer).
#include "data/core/Catalogue.h"
#include "wire/Wire.h"

#include <cstdint>
#include <sqlite3.h>
#include <vector>

namespace sorvane::data {

// A value as it will be bound: dates already as their text, a Decimal's
// bytes its key (data/core/ExactNumber.h: decimalKey; decimalOfKey reads it
// back). Currency is bound as its ten-thousandths.
void copyForBinding(const wire::Value& from, wire::Value& to);
// SQLite's result code of the bind. The value's bytes must outlive the step.
int bindValue(sqlite3_stmt* st, int parameter, const wire::Value& v);

struct KeyedRow {
    std::int64_t rowid = 0;
    wire::Row values; // catalogue column order
};

// Inserts the rows into the table's copy (the SQLite table sqlName), or
// replaces those whose rowid is already there.
void putRows(sqlite3* db, const TableSchema& table, const QString& sqlName, const std::vector<KeyedRow>& rows);
struct RowRef {
    std::int64_t rowid = 0;
    const wire::Row* values = nullptr;
};

// Sets the given columns (indexes into the table's columns) of rows that are
// there; the rows' other values are not read.
void updateColumns(sqlite3* db, const TableSchema& table, const QString& sqlName, const std::vector<int>& columns,
                   const std::vector<RowRef>& rows);
void deleteRows(sqlite3* db, const TableSchema& table, const QString& sqlName, const std::vector<std::int64_t>& rowids);

} // namespace sorvane::data
