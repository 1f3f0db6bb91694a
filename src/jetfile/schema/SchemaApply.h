#pragma once
// Makes a schema change on the pages of a database: table definitions and
// their usage maps, index roots and entries, freed pages, and the rows of
// the system tables (MSysObjects, MSysACEs, MSysRelationships), which go
// through applyChanges like any other rows so their indexes are kept.
// Nothing reaches the file here. Throws Refused with the reason Jet would
// give, or Damaged; the store is then to be discarded.
#include "jetfile/ChangeSet.h"
#include "jetfile/IndexUpkeep.h"
#include "jetfile/PageStore.h"

#include <set>
#include <vector>

namespace sorvane::jetfile::schema {

SchemaResult applySchema(PageStore& store, int codePage, const std::vector<SchemaChange>& changes,
                         IndexUpkeep& indexes);

// Reads back, from a store of the written file, what a schema change did:
// every created or changed table parses, its rows match its row count and
// every one of its indexes is complete and in order; dropped tables are gone
// from the catalogue; freed pages are free. Throws Damaged on a difference.
void verifySchema(PageStore& store, int codePage, const SchemaResult& result, IndexUpkeep& indexes);

// The autonumber columns (by number) of a table whose new values are random:
// Jet marks them with the column property DefaultValue "GenUniqueID()".
std::set<int> randomAutoNumbers(PageStore& store, int codePage, const TableDef& table);

} // namespace sorvane::jetfile::schema
