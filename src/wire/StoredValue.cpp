#include "wire/StoredValue.h"

#include <cstdint>
#include <cstring>

namespace sorvane::wire {

namespace {

// Jet's codes of the fixed-size types (the file's own, which libmdb keeps).
enum FixedType : int {
    Byte = 2,
    Int = 3,
    Long = 4,
    Currency = 5,
    Single = 6,
    Double = 7,
    DateTime = 8,
    Guid = 15,
    Numeric = 16,
};

// Stored little endian, which is this machine's order too.
template <class T>
T load(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

} // namespace

std::size_t fixedValueLength(int type)
{
    switch (type) {
    case Byte: return 1;
    case Int: return 2;
    case Long:
    case Single: return 4;
    case Currency:
    case Double:
    case DateTime: return 8;
    case Guid: return 16;
    case Numeric: return 17;
    default: return 0;
    }
}

bool decodeFixedValue(int type, const unsigned char* p, int scale, Value& v)
{
    switch (type) {
    case Byte:
        v.kind = Kind::Int;
        v.i = p[0];
        return true;
    case Int:
        v.kind = Kind::Int;
        v.i = load<std::int16_t>(p);
        return true;
    case Long:
        v.kind = Kind::Int;
        v.i = load<std::int32_t>(p);
        return true;
    case Currency:
        v.kind = Kind::Currency;
        v.i = load<std::int64_t>(p);
        return true;
    case Single:
        v.kind = Kind::Single;
        v.d = double(load<float>(p));
        return true;
    case Double:
        v.kind = Kind::Double;
        v.d = load<double>(p);
        return true;
    case DateTime:
        v.kind = Kind::DateTime;
        v.d = load<double>(p);
        return true;
    case Guid:
        v.kind = Kind::Guid;
        v.bytes = guidText(p);
        return true;
    case Numeric:
        v.kind = Kind::Decimal;
        v.bytes = numericText(p, scale);
        return true;
    default: return false;
    }
}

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
