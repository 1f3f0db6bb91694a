#include "jetfile/DataPage.h"

#include <cstring>

namespace sorvane::jetfile {

int rowCount(ConstBytes page, const Format& f)
{
    const PageLayout l(f);
    const int n = u16(page, l.rowCountAt);
    if (n > kMaxRowsPerPage + 1 || l.offsetsAt + 2 * std::size_t(n) > page.size())
        throw Damaged("row count past the page");
    return n;
}

Slot slot(ConstBytes page, const Format& f, int row)
{
    const PageLayout l(f);
    const int n = rowCount(page, f);
    if (row < 0 || row >= n)
        throw Damaged("row number past the page's rows");
    const std::uint16_t raw = u16(page, l.offsetsAt + 2 * std::size_t(row));
    Slot s;
    s.flags = raw & (kDeletedFlag | kPointerFlag);
    s.start = raw & kOffsetMask;
    s.end = row == 0 ? page.size() : (u16(page, l.offsetsAt + 2 * std::size_t(row - 1)) & kOffsetMask);
    if (s.start < l.offsetsAt + 2 * std::size_t(n) || s.start > s.end || s.end > page.size())
        throw Damaged("row bytes outside the page");
    return s;
}

std::uint32_t owner(ConstBytes page) { return u32(page, 4); }

bool isLongValuePage(ConstBytes page)
{
    return u8(page, 0) == kDataPage && page.size() >= 8 && std::memcmp(page.data() + 4, "LVAL", 4) == 0;
}

std::vector<SlotContent> readSlots(ConstBytes page, const Format& f)
{
    const int n = rowCount(page, f);
    std::vector<SlotContent> out(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) {
        const Slot s = slot(page, f, r);
        out[std::size_t(r)].flags = s.flags;
        out[std::size_t(r)].bytes.assign(page.begin() + std::ptrdiff_t(s.start), page.begin() + std::ptrdiff_t(s.end));
    }
    return out;
}

std::size_t spaceNeeded(const std::vector<SlotContent>& slots)
{
    std::size_t n = 0;
    for (const SlotContent& s : slots)
        n += 2 + s.bytes.size();
    return n;
}

std::size_t pageCapacity(const Format& f) { return f.pageSize - PageLayout(f).offsetsAt; }

std::size_t freeSpace(ConstBytes page, const Format& f)
{
    (void)f;
    return u16(page, 2);
}

void writeSlots(MutableBytes page, const Format& f, const std::vector<SlotContent>& slots)
{
    const PageLayout l(f);
    if (slots.size() > std::size_t(kMaxRowsPerPage) || spaceNeeded(slots) > pageCapacity(f))
        throw Damaged("rows do not fit their page");
    std::size_t at = page.size();
    for (std::size_t r = 0; r < slots.size(); ++r) {
        const SlotContent& s = slots[r];
        at -= s.bytes.size();
        if (!s.bytes.empty())
            std::memcpy(page.data() + at, s.bytes.data(), s.bytes.size());
        put16(page, l.offsetsAt + 2 * r, std::uint16_t(at | s.flags));
    }
    const std::size_t tableEnd = l.offsetsAt + 2 * slots.size();
    // The gap between the offset table and the rows holds nothing.
    std::memset(page.data() + tableEnd, 0, at - tableEnd);
    put16(page, l.rowCountAt, std::uint16_t(slots.size()));
    put16(page, 2, std::uint16_t(at - tableEnd));
}

void initDataPage(MutableBytes page, const Format& f, std::uint32_t ownerPage, bool longValues)
{
    std::memset(page.data(), 0, page.size());
    put8(page, 0, kDataPage);
    put8(page, 1, 1);
    if (longValues)
        std::memcpy(page.data() + 4, "LVAL", 4);
    else
        put32(page, 4, ownerPage);
    writeSlots(page, f, {});
}

} // namespace sorvane::jetfile
