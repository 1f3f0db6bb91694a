#include "jetfile/LongValue.h"

#include "jetfile/DataPage.h"
#include "jetfile/Refused.h"

#include <algorithm>
#include <set>

namespace sorvane::jetfile {

namespace {

ConstBytes longValueRow(PageStore& store, RowPointer p)
{
    const ConstBytes page = store.page(p.page);
    if (!isLongValuePage(page))
        throw Damaged("long value points at a page that holds none");
    const Slot s = slot(page, store.format(), p.row);
    if (s.deleted())
        throw Damaged("long value points at a deleted row");
    return page.subspan(s.start, s.size());
}

} // namespace

std::string readLongValue(PageStore& store, ConstBytes field, std::vector<RowPointer>* rows)
{
    if (field.empty())
        return {};
    if (field.size() < kLongValueHeader)
        throw Damaged("long value field too short");
    const std::uint32_t head = u32(field, 0);
    const std::size_t len = head & kMaxLongValue;
    std::string out;
    if (head & 0x80000000u) {
        if (field.size() - kLongValueHeader < len)
            throw Damaged("inline long value shorter than its length");
        out.assign(reinterpret_cast<const char*>(field.data() + kLongValueHeader), len);
        return out;
    }
    RowPointer p = RowPointer::fromField(u32(field, 4));
    if (head & 0x40000000u) {
        const ConstBytes r = longValueRow(store, p);
        if (rows)
            rows->push_back(p);
        if (r.size() < len)
            throw Damaged("long value row shorter than its length");
        out.assign(reinterpret_cast<const char*>(r.data()), len);
        return out;
    }
    std::set<RowPointer> seen;
    while (out.size() < len) {
        if (p.page == 0 || !seen.insert(p).second || seen.size() > store.pageCount() * 256ull)
            throw Damaged("long value chain loops or ends early");
        const ConstBytes r = longValueRow(store, p);
        if (rows)
            rows->push_back(p);
        if (r.size() < 4)
            throw Damaged("long value link too short");
        const std::size_t take = std::min(r.size() - 4, len - out.size());
        out.append(reinterpret_cast<const char*>(r.data() + 4), take);
        p = RowPointer::fromField(u32(r, 0));
    }
    return out;
}

namespace {

// A long-value page's slots with its deleted rows emptied and those at the
// end of the table dropped: no row of any value points at them.
std::vector<SlotContent> liveSlots(ConstBytes page, const Format& f)
{
    std::vector<SlotContent> slots = readSlots(page, f);
    for (SlotContent& s : slots)
        if (s.flags & kDeletedFlag) {
            s.flags = kFreedSlot;
            s.bytes.clear();
        }
    while (!slots.empty() && (slots.back().flags & kDeletedFlag))
        slots.pop_back();
    return slots;
}

std::size_t roomFor(const std::vector<SlotContent>& slots, const Format& f)
{
    const bool freedSlot = std::any_of(slots.begin(), slots.end(),
                                       [](const SlotContent& s) { return s.flags & kDeletedFlag; });
    if (!freedSlot && slots.size() >= std::size_t(kMaxRowsPerPage))
        return 0;
    const std::size_t used = spaceNeeded(slots) + (freedSlot ? 0 : 2);
    return used < pageCapacity(f) ? pageCapacity(f) - used : 0;
}

} // namespace

std::optional<RowPointer> LongValueWriter::putOn(std::uint32_t page, SlotContent& row)
{
    const Format& f = store_.format();
    std::vector<SlotContent> slots = liveSlots(store_.page(page), f);
    if (roomFor(slots, f) < row.bytes.size())
        return std::nullopt;
    auto at = std::find_if(slots.begin(), slots.end(), [](const SlotContent& s) { return s.flags & kDeletedFlag; });
    if (at == slots.end())
        at = slots.insert(slots.end(), SlotContent{});
    *at = std::move(row);
    const std::uint8_t number = std::uint8_t(at - slots.begin());
    writeSlots(store_.writablePage(page), f, slots);
    if (auto r = released_.find(page); r != released_.end())
        r->second = roomFor(slots, f);
    return RowPointer{page, number};
}

RowPointer LongValueWriter::put(const std::uint8_t* data, std::size_t n, std::uint32_t next, bool withNext)
{
    const Format& f = store_.format();
    SlotContent c;
    if (withNext) {
        c.bytes.resize(4);
        put32(c.bytes, 0, next);
    }
    c.bytes.insert(c.bytes.end(), data, data + n);
    if (current_ != 0)
        if (const auto at = putOn(current_, c))
            return *at;
    // A value written again (an UPDATE rewrites every memo of its rows)
    // takes the room its old rows left: the file does not grow each time.
    for (const auto& [page, room] : released_)
        if (room >= c.bytes.size())
            if (const auto at = putOn(page, c)) {
                current_ = page;
                return *at;
            }
    current_ = store_.allocatePage();
    initDataPage(store_.writablePage(current_), f, 0, true);
    if (const auto at = putOn(current_, c))
        return *at;
    throw Damaged("long value row does not fit an empty page");
}

std::vector<std::uint8_t> LongValueWriter::write(const std::string& data)
{
    if (data.size() > kMaxLongValue)
        throw Refused("备注或 OLE 值超过 1 GB，无法写入");
    const Format& f = store_.format();
    std::vector<std::uint8_t> field(kLongValueHeader, 0);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    const std::size_t single = pageCapacity(f) - 2;
    if (data.size() <= kMaxInlineLongValue) {
        put32(field, 0, std::uint32_t(data.size()) | 0x80000000u);
        field.insert(field.end(), bytes, bytes + data.size());
        return field;
    }
    if (data.size() <= single) {
        const RowPointer p = put(bytes, data.size(), 0, false);
        put32(field, 0, std::uint32_t(data.size()) | 0x40000000u);
        put32(field, 4, p.field());
        return field;
    }
    // A chain is written from its end, so each link knows the next one. Every
    // link but the last fills a page of its own.
    const std::size_t chunk = single - 4;
    std::size_t links = (data.size() + chunk - 1) / chunk;
    std::uint32_t next = 0;
    for (std::size_t k = links; k-- > 0;) {
        const std::size_t at = k * chunk;
        const std::size_t n = std::min(chunk, data.size() - at);
        if (n == chunk)
            current_ = 0; // a full link takes a page of its own
        next = put(bytes + at, n, next, true).field();
    }
    put32(field, 0, std::uint32_t(data.size()));
    put32(field, 4, next);
    return field;
}

void LongValueWriter::release(const std::vector<RowPointer>& rows)
{
    const Format& f = store_.format();
    std::set<std::uint32_t> pages;
    for (RowPointer p : rows)
        pages.insert(p.page);
    for (std::uint32_t pg : pages) {
        std::vector<SlotContent> slots = readSlots(store_.page(pg), f);
        for (RowPointer p : rows) {
            if (p.page != pg || p.row >= slots.size())
                continue;
            slots[p.row].flags = kFreedSlot;
            slots[p.row].bytes.clear();
        }
        writeSlots(store_.writablePage(pg), f, slots);
        released_[pg] = roomFor(liveSlots(store_.page(pg), f), f);
    }
}

} // namespace sorvane::jetfile
