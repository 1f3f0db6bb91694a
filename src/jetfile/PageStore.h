#pragma once
// Pages of one Jet file, as the table, row and index code sees them: plain
// (already decoded when the file encodes its pages), numbered from 0, all of
// one size. Changes stay in the store until its owner commits them.
#include "jetfile/Bytes.h"

#include <cstdint>

namespace sorvane::jetfile {

struct Format {
    int jetVersion = 4;            // 3 or 4
    std::uint32_t pageSize = 4096; // 2048 for Jet 3
};

class PageStore {
public:
    virtual ~PageStore() = default;
    virtual const Format& format() const = 0;
    virtual std::uint32_t pageCount() const = 0;
    // Throws Damaged for a page number past the end of the file.
    virtual ConstBytes page(std::uint32_t number) = 0;
    // The page for changing; the store remembers it as changed.
    virtual MutableBytes writablePage(std::uint32_t number) = 0;
    // A new zeroed page at the end of the file (or a free one reused), marked
    // used in the database's own page map. Registering it in a table's map of
    // owned pages is the caller's work.
    virtual std::uint32_t allocatePage() = 0;
    // Gives a page back to the database's page map.
    virtual void freePage(std::uint32_t number) = 0;
};

} // namespace sorvane::jetfile
