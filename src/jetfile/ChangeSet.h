#pragma once
// What the SQL side asks the writer to do, and what it did. Tables are named
// as stored in the catalogue; rows are full rows in catalogue column order
// (ascending column number, as the reader delivers them).
#include "jetfile/RowPointer.h"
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

struct ChangeResult {
    std::vector<TableResult> tables;
    std::uint64_t rowsAffected() const
    {
        std::uint64_t n = 0;
        for (const TableResult& t : tables)
            n += t.deleted + t.updated + t.inserted;
        return n;
    }
};

} // namespace sorvane::jetfile
