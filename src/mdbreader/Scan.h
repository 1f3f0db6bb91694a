#pragma once
// Walks a table's data pages in file order and hands each live row's fields
// to a callback (libmdb finds pages and rows; nothing is bound or converted).
#include "mdbreader/LibMdb.h"

#include <cstdint>
#include <functional>

namespace sorvane::mdbreader {

// fields is indexed like table->columns; returns the number of rows seen.
std::uint64_t scanRows(MdbTableDef* table, const std::function<void(const MdbField* fields)>& onRow);

} // namespace sorvane::mdbreader
