#pragma once
// Rows of a table in stored order (pages in the order of the table's map of
// owned pages, slots in page order), each with the pointer that names it: a
// moved row is named by its slot, where the pointer to it is kept. Deleted
// slots and the moved rows' new places are skipped.
#include "jetfile/PageStore.h"
#include "jetfile/RowPointer.h"
#include "jetfile/TableDef.h"

#include <functional>
#include <optional>

namespace sorvane::jetfile {

struct RowPlace {
    RowPointer slot; // the row's name
    RowPointer data; // where its bytes are (another page for a moved row)
};

// The row named by a pointer; nullopt for a deleted slot. Throws Damaged for
// a slot or pointer that is not the table's.
std::optional<RowPlace> locateRow(PageStore& store, const TableDef& table, RowPointer slot);
ConstBytes rowBytes(PageStore& store, const TableDef& table, RowPointer data);

void walkRows(PageStore& store, const TableDef& table,
              const std::function<void(const RowPlace&, ConstBytes row)>& visit);

} // namespace sorvane::jetfile
