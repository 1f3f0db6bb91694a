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

#include <memory>
#include <sqlite3.h>
#include <vector>

namespace sorvane::data {

// "rowid", "_rowid_" or "oid", the first that no column of the table is
// called; empty when it has all three.
QString rowidName(const TableSchema& table);

void createTable(sqlite3* db, const TableSchema& table, const QString& sqlName = {});

// What `select *` gives of a whole table, built from its rows as the reader
// sends them: the same fields and cells, in the same order, as reading the
// table's SQLite copy back. It gives up, and lets go of what it held, past
// byteBound bytes (counted as a statement's result is) or on a row it cannot
// be sure of: then the table is loaded as usual.
class TableImage final : public RowSink {
public:
    // textOrder: the file's, which a title click sorts text in.
    TableImage(const TableSchema& table, std::int64_t byteBound, SortOrder textOrder);
    ~TableImage() override;
    TableImage(const TableImage&) = delete;
    TableImage& operator=(const TableImage&) = delete;

    void begin(std::uint64_t recordedRows) override;
    void row(const wire::Row& values) override;
    void rowAt(const wire::RowPointer& at, const wire::Row& values) override;

    // The rows, once all are in; nullptr when it gave up.
    std::shared_ptr<const ResultTable> rows();
    // The rows' pointers in the file, their rowids in the copy.
    std::vector<std::uint32_t> takeRowids();

private:
    struct State;
    std::unique_ptr<State> d;
};

// Reads a table's rows into an image only. Throws as loadRows does, also
// when the file changed while it was read.
TableRead readImage(MdbReader& reader, const TableSchema& table, TableImage& image);

// Copies an image's rows into the table's (empty) SQLite copy on a thread of
// its own, all or none, in one transaction: a select * of the table has its
// answer before its copy is done. Nothing else may use the database until
// finish() or the destructor.
class BackgroundLoad {
public:
    BackgroundLoad(sqlite3* db, const TableSchema& table, const QString& sqlName,
                   std::shared_ptr<const ResultTable> rows, std::vector<std::uint32_t> rowids);
    // Stops and rolls back a copy not finished.
    ~BackgroundLoad();
    BackgroundLoad(const BackgroundLoad&) = delete;
    BackgroundLoad& operator=(const BackgroundLoad&) = delete;
    // Waits for the copy and commits it; rolls it back and throws on a failure.
    void finish();

private:
    struct State;
    std::unique_ptr<State> d;
};

// All rows or none: a failure rolls the table back to empty and throws, also
// when the file changed while it was read. Returns what the read found
// besides the rows (see readerclient/DamageCheck.h).
TableRead loadRows(sqlite3* db, MdbReader& reader, const TableSchema& table, const QString& sqlName = {});

} // namespace sorvane::data
