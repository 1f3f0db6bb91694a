#pragma once
// Pages a schema change makes and gives back: the rows that hold a table's
// usage maps (Access keeps them together on a data page of no table) and
// the pages of a map when it goes.
#include "jetfile/PageStore.h"
#include "jetfile/RowPointer.h"

#include <cstdint>
#include <set>
#include <vector>

namespace sorvane::jetfile::schema {

// New empty inline usage maps, each a row of the page given (while it has
// room) or of a new page kept for maps.
class MapRows {
public:
    explicit MapRows(PageStore& store, std::uint32_t preferredPage = 0) : store_(store), page_(preferredPage) {}
    // An empty map whose window starts at the page given.
    RowPointer add(std::uint32_t startPage);

private:
    PageStore& store_;
    std::uint32_t page_;
};

// Every page a usage map names, and the map pages (type 5) of a reference
// map; both ascending.
std::vector<std::uint32_t> pagesInMap(PageStore& store, RowPointer map);
std::vector<std::uint32_t> mapPagesOf(PageStore& store, RowPointer map);

// Gives pages back to the database, each once; freed collects them.
class PageRelease {
public:
    explicit PageRelease(PageStore& store) : store_(store) {}
    void free(std::uint32_t page);
    // Marks the rows deleted; a page left without a live row is given back.
    void deleteRows(const std::vector<RowPointer>& rows);
    const std::set<std::uint32_t>& freed() const { return freed_; }

private:
    PageStore& store_;
    std::set<std::uint32_t> freed_;
};

} // namespace sorvane::jetfile::schema
