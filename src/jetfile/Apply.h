#pragma once
// Applies a change set to the pages of a database: deletes, updates (in place,
// or moved to another page with a pointer left in the slot when the row no
// longer fits), inserts (into pages with room, else new pages), long values,
// usage maps, row counts, autonumbers, and the indexes through IndexUpkeep.
// Nothing reaches the file here: the store holds the changes until its owner
// writes them. Throws Refused or Damaged; the store is then to be discarded.
#include "jetfile/ChangeSet.h"
#include "jetfile/IndexUpkeep.h"
#include "jetfile/PageStore.h"

namespace sorvane::jetfile {

ChangeResult applyChanges(PageStore& store, int codePage, const ChangeSet& changes, IndexUpkeep& indexes);

// Reads back what a change did, from a store of the written file: the row
// counts, every changed row decoding to what was meant, deleted rows gone,
// the usage maps readable, the indexes in order. Throws Damaged on the first
// difference.
void verifyChanges(PageStore& store, int codePage, const ChangeResult& result, IndexUpkeep& indexes);

} // namespace sorvane::jetfile
