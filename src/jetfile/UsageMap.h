#pragma once
// A map of pages kept as one row of a data page: the database's map of free
// pages (page 1, row 0) and each table's maps of owned pages and of pages with
// free space. Inline form: type 0, a start page, a bitmap in the row itself.
// Reference form: type 1, then page numbers of type-5 pages each holding a
// bitmap of (page size - 4) * 8 pages. The row keeps its length: an inline map
// that cannot cover a new page is promoted to the reference form in place.
#include "jetfile/PageStore.h"
#include "jetfile/RowPointer.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace sorvane::jetfile {

inline constexpr std::uint8_t kUsageMapPage = 0x05;

class UsageMap {
public:
    // Throws Damaged for a row or map page that does not parse.
    UsageMap(PageStore& store, RowPointer where);

    bool contains(std::uint32_t page);
    // Whether the map can hold the page without growing or moving.
    bool covers(std::uint32_t page);
    // Every page in the map, ascending. Pages past the end of the file are
    // left out when pastEndIsDamage is false (the free-page map marks them),
    // and are damage otherwise.
    std::vector<std::uint32_t> pages(bool pastEndIsDamage = true);
    // add() may need a new map page: it comes from the store.
    void add(std::uint32_t page);
    // Whether add(page) would take a new map page (a promotion, or a
    // reference map's first page for that range).
    bool addTakesPage(std::uint32_t page);
    void remove(std::uint32_t page);
    bool inlineForm() const { return inline_; }
    RowPointer where() const { return where_; }

private:
    MutableBytes row();
    ConstBytes rowView();
    std::uint32_t pagesPerMapPage() const;
    void setBit(std::uint32_t page, bool on);
    void promote(std::uint32_t extra);

    PageStore& store_;
    RowPointer where_;
    bool inline_ = true;
    std::size_t rowLength_ = 0;
};

} // namespace sorvane::jetfile
