#pragma once
// The objects a file lists, read from MSysObjects in its physical order: the
// order in which the entries' bytes lie in the file (what libmdb's catalogue
// and mdb-tables give, also for entries an update has moved).
//
// Which tables are listed, and as what:
// - "SYSTEM TABLE": tables the engine flags as its own (MSysObjects flag
//   0x80000000): MSysObjects, MSysACEs, MSysQueries, MSysRelationships, and
//   hidden engine tables such as the f_<GUID>_Data tables of Access 2002-2003
//   files, which carry the same flag.
// - left out: tables Access itself keeps for its user interface, flagged
//   0x00000002 without the engine flag (MSysAccessObjects, MSysAccessStorage,
//   MSysAccessXML, MSysNavPane*, MSysNameMap, MSysIMEX*, MSysModules*,
//   MSysCmdbars). They are a kind of table of their own, which a list of
//   tables, views and system tables does not include.
// - "TABLE": every other local table, hidden ones (flag 0x8) included.
// - "VIEW": saved queries that return rows (MSysQueries attribute 1: select,
//   union, crosstab); action queries are not listed.
// Linked tables are not listed: their data is not in this file.
#include "wire/Wire.h"

#include "mdbreader/LibMdb.h"

#include <functional>
#include <vector>

namespace sorvane::mdbreader {

class FieldDecoder;

struct CatalogueObject {
    wire::ObjectInfo info;            // columns not filled in
    MdbCatalogEntry* entry = nullptr; // tables: libmdb's entry for reading
};

// alive is called while the system tables are read (see Output::alive).
std::vector<CatalogueObject> readObjects(MdbHandle* mdb, FieldDecoder& fields, const std::function<void()>& alive);

// Columns in column order, as the table definition gives them, with the
// properties statements that change rows obey.
std::vector<wire::ColumnInfo> readColumns(MdbTableDef* table);
// The table's own validation rule and its text.
void readTableRule(MdbTableDef* table, wire::ObjectInfo& info);

} // namespace sorvane::mdbreader
