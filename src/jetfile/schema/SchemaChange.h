#pragma once
// What a statement that changes the schema asks of the writer, as plain
// data: a table to create (its columns and constraints), a table to drop,
// columns to add, drop or redefine, an index or a relationship to create or
// drop. Names are as the statement writes them; the writer finds tables,
// columns and indexes without regard to case and refuses, with the reason,
// whatever Jet would refuse.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sorvane::jetfile::schema {

struct ColumnDesign {
    std::string name;
    int type = 0;                  // a Jet column type (jetfile::coltype)
    int size = 0;                  // Text: characters, Binary: bytes; 0 takes 255
    int precision = 18, scale = 0; // Numeric
    bool autoNumber = false;       // Long: an incrementing counter; Guid: a new GUID per row
    std::int32_t seed = 1;         // the first value of an incrementing counter
    bool required = false;         // NOT NULL
    bool compressed = false;       // WITH COMPRESSION: Jet 4 Text and Memo
    std::string defaultValue;      // DEFAULT, a Jet expression as written; empty: none
};

struct IndexDesign {
    std::string name;                                  // empty: the writer names it
    std::vector<std::pair<std::string, bool>> columns; // column name, ascending
    bool primaryKey = false;
    bool unique = false;
    bool ignoreNulls = false;
    bool required = false; // DISALLOW NULL
};

struct ForeignKeyDesign {
    std::string name;                 // the relationship's name; empty: the writer names it
    std::vector<std::string> columns; // in the table that refers
    std::string referencedTable;
    std::vector<std::string> referencedColumns; // empty: the referenced table's primary key
    bool cascadeUpdates = false;
    bool cascadeDeletes = false;
    bool deleteSetsNull = false;
};

enum class SchemaOp : std::uint8_t {
    CreateTable = 1,    // table, columns, indexes, foreignKeys
    DropTable = 2,      // table
    AddColumns = 3,     // table, columns (and their single-column indexes / foreign keys)
    DropColumn = 4,     // table, name
    AlterColumn = 5,    // table, columns[0]: the column's new definition
    CreateIndex = 6,    // table, indexes[0]
    DropIndex = 7,      // table, name
    AddConstraint = 8,  // table, indexes[0] or foreignKeys[0]
    DropConstraint = 9, // table, name: an index or a relationship
};

struct SchemaChange {
    SchemaOp op = SchemaOp::CreateTable;
    std::string table;
    std::vector<ColumnDesign> columns;
    std::vector<IndexDesign> indexes;
    std::vector<ForeignKeyDesign> foreignKeys;
    std::string name;
    double now = 0; // DateCreate / DateUpdate in the catalogue, a Jet date (local time)
};

} // namespace sorvane::jetfile::schema
