#include "jetfile/schema/Pages.h"

#include "jetfile/DataPage.h"
#include "jetfile/UsageMap.h"

#include <map>

namespace sorvane::jetfile::schema {

namespace {

std::size_t inlineMapBytes(const Format& f) { return f.jetVersion == 3 ? 128 : 64; }

ConstBytes mapRow(PageStore& store, RowPointer map)
{
    const ConstBytes page = store.page(map.page);
    if (u8(page, 0) != kDataPage)
        throw Damaged("usage map row on a page that holds no rows");
    const Slot s = slot(page, store.format(), map.row);
    if (s.deleted())
        throw Damaged("usage map row deleted");
    return page.subspan(s.start, s.size());
}

} // namespace

RowPointer MapRows::add(std::uint32_t startPage)
{
    const Format& f = store_.format();
    SlotContent row;
    row.bytes.assign(5 + inlineMapBytes(f), 0);
    put32(row.bytes, 1, startPage - startPage % 8);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (page_ != 0) {
            const ConstBytes p = store_.page(page_);
            if (u8(p, 0) == kDataPage && !isLongValuePage(p)) {
                std::vector<SlotContent> slots = readSlots(p, f);
                if (slots.size() < std::size_t(kMaxRowsPerPage)
                    && spaceNeeded(slots) + 2 + row.bytes.size() <= pageCapacity(f)) {
                    slots.push_back(row);
                    writeSlots(store_.writablePage(page_), f, slots);
                    return {page_, std::uint8_t(slots.size() - 1)};
                }
            }
        }
        page_ = store_.allocatePage();
        initDataPage(store_.writablePage(page_), f, 0, false);
    }
    throw Damaged("a usage map does not fit an empty page");
}

std::vector<std::uint32_t> pagesInMap(PageStore& store, RowPointer map) { return UsageMap(store, map).pages(); }

std::vector<std::uint32_t> mapPagesOf(PageStore& store, RowPointer map)
{
    const ConstBytes r = mapRow(store, map);
    std::vector<std::uint32_t> out;
    if (u8(r, 0) != 1)
        return out;
    for (std::size_t at = 1; at + 4 <= r.size(); at += 4)
        if (const std::uint32_t p = u32(r, at))
            out.push_back(p);
    return out;
}

void PageRelease::free(std::uint32_t page)
{
    if (page < 3)
        throw Damaged("a table names a page of the database itself");
    if (freed_.insert(page).second)
        store_.freePage(page);
}

void PageRelease::deleteRows(const std::vector<RowPointer>& rows)
{
    const Format& f = store_.format();
    std::map<std::uint32_t, std::vector<std::uint8_t>> byPage;
    for (RowPointer r : rows)
        byPage[r.page].push_back(r.row);
    for (const auto& [page, slots] : byPage) {
        if (freed_.count(page))
            continue;
        std::vector<SlotContent> content = readSlots(store_.page(page), f);
        for (std::uint8_t s : slots) {
            if (s >= content.size())
                throw Damaged("row to delete past its page's rows");
            content[s].flags |= kDeletedFlag;
            content[s].bytes.clear();
        }
        bool live = false;
        for (const SlotContent& c : content)
            live = live || !(c.flags & kDeletedFlag);
        if (live)
            writeSlots(store_.writablePage(page), f, content);
        else
            free(page);
    }
}

} // namespace sorvane::jetfile::schema
