#pragma once
// Owners of libmdb handles and the one place that opens a file with libmdb.
#include "mdbreader/LibMdb.h"

#include <memory>
#include <string>

namespace sorvane::mdbreader {

struct MdbCloser {
    void operator()(MdbHandle* h) const noexcept { mdb_close(h); }
};
using MdbPtr = std::unique_ptr<MdbHandle, MdbCloser>;

struct TableFreer {
    void operator()(MdbTableDef* t) const noexcept { mdb_free_tabledef(t); }
};
using TablePtr = std::unique_ptr<MdbTableDef, TableFreer>;

// Opens read-only and makes libmdb decode names exactly: UTF-16 with
// surrogate pairs for Jet 4 (its default UCS-2 turns 𠮷 into ??), the
// header's code page for Jet 3 (its default is always 1252).
MdbPtr openDatabase(const std::string& path, int codePage);

// Reads the table definition and its columns; nullptr when it does not read.
TablePtr openTable(MdbCatalogEntry* entry);

} // namespace sorvane::mdbreader
