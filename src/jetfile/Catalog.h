#pragma once
// Tables of a database by the names stored in its catalogue (MSysObjects,
// whose definition is always page 2).
#include "jetfile/PageStore.h"

#include <cstdint>
#include <map>
#include <string>

namespace sorvane::jetfile {

// Name (UTF-8, as stored) to first definition page, for every table.
std::map<std::string, std::uint32_t> catalogTables(PageStore& store, int codePage);

} // namespace sorvane::jetfile
