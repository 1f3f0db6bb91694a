#include "jetfile/UsageMap.h"

#include "jetfile/DataPage.h"
#include "jetfile/Refused.h"

#include <algorithm>
#include <cstring>

namespace sorvane::jetfile {

UsageMap::UsageMap(PageStore& store, RowPointer where) : store_(store), where_(where)
{
    const ConstBytes r = rowView();
    if (r.size() < 5)
        throw Damaged("usage map row too short");
    const std::uint8_t type = r[0];
    if (type > 1)
        throw Damaged("unknown usage map type");
    inline_ = type == 0;
    rowLength_ = r.size();
    if (!inline_) {
        for (std::size_t at = 1; at + 4 <= r.size(); at += 4) {
            const std::uint32_t p = u32(r, at);
            if (p == 0)
                continue;
            const ConstBytes mp = store_.page(p);
            if (u8(mp, 0) != kUsageMapPage)
                throw Damaged("usage map points at a page of another kind");
        }
    }
}

ConstBytes UsageMap::rowView()
{
    const ConstBytes page = store_.page(where_.page);
    if (u8(page, 0) != kDataPage)
        throw Damaged("usage map row on a page that holds no rows");
    const Slot s = slot(page, store_.format(), where_.row);
    return page.subspan(s.start, s.size());
}

MutableBytes UsageMap::row()
{
    const ConstBytes view = rowView();
    const std::size_t start = std::size_t(view.data() - store_.page(where_.page).data());
    return store_.writablePage(where_.page).subspan(start, view.size());
}

std::uint32_t UsageMap::pagesPerMapPage() const { return (store_.format().pageSize - 4) * 8; }

bool UsageMap::contains(std::uint32_t page)
{
    const ConstBytes r = rowView();
    if (inline_) {
        const std::uint32_t start = u32(r, 1);
        if (page < start)
            return false;
        const std::uint64_t bit = page - start;
        if (bit >= std::uint64_t(r.size() - 5) * 8)
            return false;
        return (r[5 + bit / 8] >> (bit % 8)) & 1;
    }
    const std::uint32_t idx = page / pagesPerMapPage();
    const std::size_t at = 1 + 4 * std::size_t(idx);
    if (at + 4 > r.size())
        return false;
    const std::uint32_t mp = u32(r, at);
    if (mp == 0)
        return false;
    const ConstBytes m = store_.page(mp);
    const std::uint32_t bit = page % pagesPerMapPage();
    return (u8(m, 4 + bit / 8) >> (bit % 8)) & 1;
}

bool UsageMap::covers(std::uint32_t page)
{
    const ConstBytes r = rowView();
    if (inline_) {
        const std::uint32_t start = u32(r, 1);
        return page >= start && std::uint64_t(page - start) < std::uint64_t(r.size() - 5) * 8;
    }
    return 1 + 4 * (std::size_t(page / pagesPerMapPage()) + 1) <= r.size();
}

std::vector<std::uint32_t> UsageMap::pages(bool pastEndIsDamage)
{
    std::vector<std::uint32_t> out;
    const std::uint32_t count = store_.pageCount();
    auto take = [&](std::uint64_t p) {
        if (p >= count) {
            if (pastEndIsDamage)
                throw Damaged("usage map names a page past the end of the file");
            return;
        }
        out.push_back(std::uint32_t(p));
    };
    const ConstBytes r = rowView();
    if (inline_) {
        const std::uint64_t start = u32(r, 1);
        for (std::size_t i = 5; i < r.size(); ++i)
            for (int b = 0; b < 8; ++b)
                if ((r[i] >> b) & 1)
                    take(start + (i - 5) * 8 + std::size_t(b));
        return out;
    }
    const std::vector<std::uint8_t> copy(r.begin(), r.end());
    const ConstBytes c(copy);
    for (std::size_t at = 1, idx = 0; at + 4 <= c.size(); at += 4, ++idx) {
        const std::uint32_t mp = u32(c, at);
        if (mp == 0)
            continue;
        const ConstBytes m = store_.page(mp);
        const std::uint64_t base = std::uint64_t(idx) * pagesPerMapPage();
        for (std::size_t i = 4; i < m.size(); ++i)
            if (m[i])
                for (int b = 0; b < 8; ++b)
                    if ((m[i] >> b) & 1)
                        take(base + (i - 4) * 8 + std::size_t(b));
    }
    return out;
}

void UsageMap::setBit(std::uint32_t page, bool on)
{
    if (inline_) {
        MutableBytes r = row();
        const std::uint32_t bit = page - u32(r, 1);
        std::uint8_t& byte = r[5 + bit / 8];
        byte = on ? std::uint8_t(byte | (1u << (bit % 8))) : std::uint8_t(byte & ~(1u << (bit % 8)));
        return;
    }
    const std::uint32_t idx = page / pagesPerMapPage();
    const std::size_t at = 1 + 4 * std::size_t(idx);
    std::uint32_t mp = u32(rowView(), at);
    if (mp == 0) {
        if (!on)
            return;
        mp = store_.allocatePage();
        MutableBytes m = store_.writablePage(mp);
        put8(m, 0, kUsageMapPage);
        put8(m, 1, 1);
        put32(row(), at, mp);
    }
    MutableBytes m = store_.writablePage(mp);
    const std::uint32_t bit = page % pagesPerMapPage();
    std::uint8_t& byte = m[4 + bit / 8];
    byte = on ? std::uint8_t(byte | (1u << (bit % 8))) : std::uint8_t(byte & ~(1u << (bit % 8)));
}

void UsageMap::add(std::uint32_t page)
{
    if (inline_) {
        const ConstBytes r = rowView();
        const std::uint32_t start = u32(r, 1);
        const std::uint64_t bits = std::uint64_t(r.size() - 5) * 8;
        if (page >= start && page - start < bits) {
            setBit(page, true);
            return;
        }
        // Shift the window when all pages, old and new, fit in it; else the
        // map becomes a reference map.
        std::vector<std::uint32_t> all = pages(false);
        all.push_back(page);
        const auto [lo, hi] = std::minmax_element(all.begin(), all.end());
        const std::uint32_t newStart = *lo - *lo % 8;
        if (*hi - newStart < bits) {
            MutableBytes w = row();
            std::memset(w.data() + 5, 0, w.size() - 5);
            put32(w, 1, newStart);
            for (std::uint32_t p : all)
                setBit(p, true);
            return;
        }
        promote(page);
        return;
    }
    const std::uint32_t idx = page / pagesPerMapPage();
    if (1 + 4 * std::size_t(idx) + 4 > rowLength_)
        throw Refused("表太大，页面使用表无法记录更多的页");
    setBit(page, true);
}

bool UsageMap::addTakesPage(std::uint32_t page)
{
    if (inline_) {
        if (covers(page))
            return false;
        std::vector<std::uint32_t> all = pages(false);
        all.push_back(page);
        const auto [lo, hi] = std::minmax_element(all.begin(), all.end());
        return *hi - (*lo - *lo % 8) >= std::uint64_t(rowLength_ - 5) * 8;
    }
    const std::size_t at = 1 + 4 * std::size_t(page / pagesPerMapPage());
    return at + 4 <= rowLength_ && u32(rowView(), at) == 0;
}

void UsageMap::remove(std::uint32_t page)
{
    if (contains(page))
        setBit(page, false);
}

void UsageMap::promote(std::uint32_t extra)
{
    std::vector<std::uint32_t> all = pages(false);
    all.push_back(extra);
    const std::uint32_t maxPage = *std::max_element(all.begin(), all.end());
    if (1 + 4 * (std::size_t(maxPage / pagesPerMapPage()) + 1) > rowLength_)
        throw Refused("表太大，页面使用表无法记录更多的页");
    MutableBytes w = row();
    std::memset(w.data(), 0, w.size());
    put8(w, 0, 1);
    inline_ = false;
    for (std::uint32_t p : all)
        setBit(p, true);
}

} // namespace sorvane::jetfile
