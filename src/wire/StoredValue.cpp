#include "wire/StoredValue.h"

#include <cstdint>

namespace sorvane::wire {

namespace {

std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

} // namespace

std::string guidText(const unsigned char* p)
{
    static const char hex[] = "0123456789ABCDEF";
    static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string s = "{";
    for (int k = 0; k < 16; ++k) {
        if (k == 4 || k == 6 || k == 8 || k == 10)
            s.push_back('-');
        const unsigned char b = p[order[k]];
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
            const std::uint64_t cur = (rem << 32) | l;
            l = std::uint32_t(cur / 10);
            rem = cur % 10;
        }
        digits.push_back(char('0' + rem));
    }
    if (scale < 0 || scale > 38)
        scale = 0;
    while (digits.size() < std::size_t(scale) + 1)
        digits.push_back('0');
    const bool negative = (p[0] & 0x80) && digits.find_first_not_of('0') != std::string::npos;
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

} // namespace sorvane::wire
