#pragma once
// Copies a file's table into the connection's SQLite database: one SQLite
// table per catalogue table (under the name the caller gives, else the
// table's own), columns with the declared types of
// FieldMapping.h; rows streamed from the reader in one transaction, in the
// file's stored order.
//
// Each row's rowid is its pointer in the file (wire::RowPointer::rowid():
// data page × 256 + slot), so that the rows of a table without ORDER BY
// come in stored order and a statement that changes rows can tell the
// writer which ones. The rowid is hidden from "select *"; rowidName() says
// under which of SQLite's three names it can be read for a table (a Jet
// column may take one).
#include "data/core/Catalogue.h"
#include "data/readerclient/MdbReader.h"
#include "data/resultset/ResultTable.h"

#include <sqlite3.h>

namespace sorvane::data {

// "rowid", "_rowid_" or "oid", the first that no column of the table is
// called; empty when it has all three.
QString rowidName(const TableSchema& table);

void createTable(sqlite3* db, const TableSchema& table, const QString& sqlName = {});

// What `select *` gives of a whole table, built from its rows while they
// load: the same fields and cells, in the same order, as reading the SQLite
// copy back. A load feeds it each row as it binds it. It gives up, and lets
// go of what it held, past byteBound bytes (counted as a statement's result
// is) or on a row it cannot be sure of: then the copy is read as usual.
class TableImage {
public:
    // textOrder: the file's, which a title click sorts text in.
    TableImage(const TableSchema& table, std::int64_t byteBound, SortOrder textOrder);
    ~TableImage();
    TableImage(const TableImage&) = delete;
    TableImage& operator=(const TableImage&) = delete;

    void begin(std::uint64_t recordedRows);
    // A row with its rowid and its values as bound (copyForBinding).
    void add(std::int64_t rowid, const wire::Row& bound);
    // The rows, once all are in; nullptr when it gave up.
    std::unique_ptr<ResultTable> take();

private:
    struct State;
    std::unique_ptr<State> d;
};
// All rows or none: a failure rolls the table back to empty and throws, also
// when the file changed while it was read. Returns what the read found
// besides the rows (see readerclient/DamageCheck.h).
// With image, the image of the table is built too.
TableRead loadRows(sqlite3* db, MdbReader& reader, const TableSchema& table, const QString& sqlName = {},
                   TableImage* image = nullptr);

} // namespace sorvane::data
