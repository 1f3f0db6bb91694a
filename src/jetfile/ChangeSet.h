#pragma once
// What the SQL side asks the writer to do, and what it did. Tables are named
// as stored in the catalogue; rows are full rows in catalogue column order
// (ascending column number, as the reader delivers them).
#include "jetfile/RowPointer.h"
#include "jetfile/schema/SchemaChange.h"
#include "wire/Wire.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sorvane::jetfile {

struct RowUpdate {
    RowPointer where; // the row's name, as the row walk gives it
    wire::Row row;    // every column's new value
};

struct TableChanges {
    std::string table;
    std::vector<RowPointer> deletes;
    std::vector<RowUpdate> updates;
    // NULL in an autonumber column: the writer assigns the next value (or a
    // new GUID for a replication ID).
    std::vector<wire::Row> inserts;
};

struct ChangeSet {
    std::vector<TableChanges> tables;
    // A change of the schema (at most one), made before the tables' rows in
    // the same commit: SELECT ... INTO creates its table here and fills it
    // through tables.
    std::vector<schema::SchemaChange> schema;
};

struct TableResult {
    std::string table;
    std::uint64_t deleted = 0, updated = 0, inserted = 0;
    // Rows as stored now, with their names: inserted rows carry the
    // autonumbers assigned to them; an updated row keeps its name even when
    // its bytes moved to another page.
    std::vector<RowUpdate> insertedRows;
    std::vector<RowUpdate> updatedRows;
    std::vector<RowPointer> deletedRows;
    std::uint32_t rowCount = 0;   // the table's row count afterwards
    std::uint32_t autoNumber = 0; // the last autonumber handed out
};

// What a schema change did, for the verification of the written copy: the
// rows it changed in system tables (and rows of a user table it wrote
// again), the tables it made or changed, which are read back whole, the
// tables it dropped and the pages it gave back.
struct SchemaResult {
    std::vector<TableResult> rows;
    std::vector<std::string> changedTables;
    std::vector<std::string> droppedTables;
    std::vector<std::uint32_t> freedPages;
};

struct ChangeResult {
    std::vector<TableResult> tables;
    SchemaResult schema;
    std::uint64_t rowsAffected() const
    {
        std::uint64_t n = 0;
        for (const TableResult& t : tables)
            n += t.deleted + t.updated + t.inserted;
        return n;
    }
};

} // namespace sorvane::jetfile
