#pragma once
// Copies a file's table into the connection's SQLite database: one SQLite
// table per catalogue table, same name, columns with the declared types of
// FieldMapping.h; rows streamed from the reader in one transaction.
#include "data/core/Catalogue.h"

#include <sqlite3.h>

namespace sorvane::data {

class MdbReader;

void createTable(sqlite3* db, const TableSchema& table);
// All rows or none: a failure rolls the table back to empty and throws.
void loadRows(sqlite3* db, MdbReader& reader, const TableSchema& table);

} // namespace sorvane::data
