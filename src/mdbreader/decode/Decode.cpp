#include "mdbreader/decode/Decode.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

namespace sorvane::mdbreader {

namespace {

std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

} // namespace

void readLongValue(const unsigned char* p, std::size_t n, const LongValueRows& fetchRow, std::string& out,
                   const std::function<void()>& alive)
{
    out.clear();
    if (n == 0)
        return;
    if (n < 12)
        throw DamagedValue({}, wire::kChainTooShort);
    const std::uint32_t head = le32(p);
    const std::size_t len = head & kMaxLongValue;
    if (head & 0x80000000) { // the data follows the header in the row
        if (n - 12 < len)
            throw DamagedValue({}, wire::kChainTooShort);
        out.assign(reinterpret_cast<const char*>(p + 12), len);
        return;
    }
    if (len == 0)
        return;
    std::uint32_t pgRow = le32(p + 4);
    std::size_t rlen = 0;
    if (head & 0x40000000) { // all of it in one long-value row
        const unsigned char* row = fetchRow(pgRow, rlen);
        if (!row)
            throw DamagedValue({}, wire::kChainMissing);
        if (rlen < len)
            throw DamagedValue({}, wire::kChainTooShort);
        out.assign(reinterpret_cast<const char*>(row), len);
        return;
    }
    // A chain of rows, each with the pointer to the next. It must hold
    // exactly the recorded length: one that comes back to a row it passed,
    // or goes on past that length, is damage, not a longer value.
    std::unordered_set<std::uint32_t> seen;
    // Grown as the rows come: a damaged header may claim a gigabyte.
    out.reserve(std::min<std::size_t>(len, 1u << 20));
    for (;;) {
        if (pgRow == 0)
            throw DamagedValue({}, wire::kChainTooShort);
        if (!seen.insert(pgRow).second)
            throw DamagedValue({}, wire::kChainLoops);
        const unsigned char* row = fetchRow(pgRow, rlen);
        if (!row || rlen < 4)
            throw DamagedValue({}, wire::kChainMissing);
        const std::uint32_t next = le32(row);
        if (rlen - 4 > len - out.size())
            throw DamagedValue({}, wire::kChainTooLong);
        out.append(reinterpret_cast<const char*>(row + 4), rlen - 4);
        if (alive)
            alive();
        if (out.size() == len) {
            if (next != 0)
                throw DamagedValue({}, wire::kChainTooLong);
            return;
        }
        pgRow = next;
    }
}

} // namespace sorvane::mdbreader
