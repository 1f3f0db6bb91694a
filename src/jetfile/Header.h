#pragma once
// The database definition page (page 0): format, page size, code page, sort
// order and the database key. Its encoded part is only read here; the writer
// never rewrites page 0, so a password stays exactly as it was.
#include "jetfile/Bytes.h"
#include "jetfile/PageStore.h"

#include <cstdint>

namespace sorvane::jetfile {

struct DatabaseHeader {
    Format format;
    int codePage = 0;              // Jet 3 text is stored in it
    std::uint32_t sortOrder = 0;   // default text sort order of the database
    std::uint32_t databaseKey = 0; // non-zero: every page but 0 is RC4-encoded

    // Throws Damaged for bytes that are no Jet 3 or Jet 4 database, Refused
    // for the later formats the writer does not know.
    static DatabaseHeader parse(ConstBytes firstBytes);
};

// Bytes needed from the start of the file to parse the header.
inline constexpr std::size_t kHeaderBytes = 0x18 + 128 + 8;

} // namespace sorvane::jetfile
