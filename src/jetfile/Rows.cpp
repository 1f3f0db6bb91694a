#include "jetfile/Rows.h"

#include "jetfile/DataPage.h"
#include "jetfile/UsageMap.h"

namespace sorvane::jetfile {

namespace {

ConstBytes tablePage(PageStore& store, const TableDef& table, std::uint32_t page)
{
    const ConstBytes p = store.page(page);
    if (u8(p, 0) != kDataPage || owner(p) != table.page)
        throw Damaged("row pointer names a page of another table");
    return p;
}

} // namespace

ConstBytes rowBytes(PageStore& store, const TableDef& table, RowPointer data)
{
    const ConstBytes p = tablePage(store, table, data.page);
    const Slot s = slot(p, store.format(), data.row);
    return p.subspan(s.start, s.size());
}

std::optional<RowPlace> locateRow(PageStore& store, const TableDef& table, RowPointer at)
{
    const ConstBytes p = tablePage(store, table, at.page);
    const Slot s = slot(p, store.format(), at.row);
    if (s.deleted())
        return std::nullopt;
    RowPlace place{at, at};
    if (s.pointer()) {
        if (s.size() < 4)
            throw Damaged("moved row's pointer too short");
        place.data = RowPointer::fromField(u32(p, s.start));
        const ConstBytes q = tablePage(store, table, place.data.page);
        const Slot t = slot(q, store.format(), place.data.row);
        if (t.pointer())
            throw Damaged("moved row points at another pointer");
    }
    return place;
}

void walkRows(PageStore& store, const TableDef& table, const std::function<void(const RowPlace&, ConstBytes)>& visit)
{
    UsageMap owned(store, table.ownedPages);
    for (std::uint32_t pg : owned.pages()) {
        const ConstBytes p = store.page(pg);
        if (u8(p, 0) != kDataPage || owner(p) != table.page)
            throw Damaged("the table's page map names a page that is not one of its data pages");
        const int n = rowCount(p, store.format());
        for (int r = 0; r < n; ++r) {
            const std::optional<RowPlace> place = locateRow(store, table, {pg, std::uint8_t(r)});
            if (place)
                visit(*place, rowBytes(store, table, place->data));
        }
    }
}

} // namespace sorvane::jetfile
