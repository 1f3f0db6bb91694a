#pragma once
// Walks a table's rows in its stored order: data pages in the order of the
// table's page map, slots in page order. libmdb finds the pages and splits a
// row into fields; which slots hold rows is read here from the page's row
// table, whose two flags libmdb 1.0.0 reads the wrong way round:
//   0x8000  deleted, or the new place of a moved row (reached only through
//           the pointer its old slot keeps): never read as a row;
//   0x4000  the slot holds a 4-byte pointer to where its row now is: the row
//           is read there and named by this slot.
// Damage that can be read around (a slot outside its page, a pointer to
// another table's page, a row that does not split) skips that row and is
// reported as a warning.
#include "wire/Wire.h"

#include "mdbreader/LibMdb.h"

#include <cstdint>
#include <functional>
#include <string>

namespace sorvane::mdbreader {

struct ScanHooks {
    // at names the row (its slot); data is where its bytes are, another
    // page for a moved row. fields is indexed like table->columns and lies
    // in mdb->pg_buf.
    std::function<void(wire::RowPointer at, wire::RowPointer data, const MdbField* fields)> row;
    std::function<void(const std::string& what)> warning;
    std::function<void()> alive; // called once per page
};

// Returns the number of rows handed to hooks.row.
std::uint64_t scanRows(MdbTableDef* table, const ScanHooks& hooks);

} // namespace sorvane::mdbreader
