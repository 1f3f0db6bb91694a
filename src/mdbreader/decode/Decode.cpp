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

std::string guidText(const unsigned char* p)
{
    static const char hex[] = "0123456789ABCDEF";
    // Data1..Data3 are little endian, the last 8 bytes in order.
    static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string s = "{";
    for (int k = 0; k < 16; ++k) {
        if (k == 4 || k == 6 || k == 8 || k == 10)
            s.push_back('-');
        unsigned char b = p[order[k]];
        s.push_back(hex[b >> 4]);
        s.push_back(hex[b & 15]);
    }
    s.push_back('}');
    return s;
}

std::string numericText(const unsigned char* p, int scale)
{
    // 128-bit magnitude as four 32-bit limbs, most significant first.
    std::uint32_t limb[4];
    for (std::size_t w = 0; w < 4; ++w)
        limb[w] = le32(p + 1 + 4 * w);
    std::string digits;
    auto zero = [&] { return !(limb[0] | limb[1] | limb[2] | limb[3]); };
    while (!zero()) {
        std::uint64_t rem = 0;
        for (std::uint32_t& l : limb) {
            std::uint64_t cur = (rem << 32) | l;
            l = std::uint32_t(cur / 10);
            rem = cur % 10;
        }
        digits.push_back(char('0' + rem));
    }
    if (scale < 0 || scale > 38)
        scale = 0;
    while (digits.size() < std::size_t(scale) + 1)
        digits.push_back('0');
    bool negative = (p[0] & 0x80) && digits.find_first_not_of('0') != std::string::npos;
    std::string s;
    if (negative)
        s.push_back('-');
    for (std::size_t k = digits.size(); k-- > 0;) {
        s.push_back(digits[k]);
        if (k == std::size_t(scale) && scale > 0)
            s.push_back('.');
    }
    return s;
}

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
