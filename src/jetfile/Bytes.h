#pragma once
// Little-endian reads and writes on a span of bytes, each checked against the
// span's end: a damaged offset throws Damaged instead of reading past a page.
#include "jetfile/Damaged.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace sorvane::jetfile {

using ConstBytes = std::span<const std::uint8_t>;
using MutableBytes = std::span<std::uint8_t>;

inline void requireRange(ConstBytes b, std::size_t at, std::size_t n)
{
    if (at > b.size() || n > b.size() - at)
        throw Damaged("offset out of range");
}

inline std::uint8_t u8(ConstBytes b, std::size_t at)
{
    requireRange(b, at, 1);
    return b[at];
}

inline std::uint16_t u16(ConstBytes b, std::size_t at)
{
    requireRange(b, at, 2);
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}

inline std::uint32_t u32(ConstBytes b, std::size_t at)
{
    requireRange(b, at, 4);
    return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16)
        | (std::uint32_t(b[at + 3]) << 24);
}

inline void put8(MutableBytes b, std::size_t at, std::uint8_t v)
{
    requireRange(b, at, 1);
    b[at] = v;
}

inline void put16(MutableBytes b, std::size_t at, std::uint16_t v)
{
    requireRange(b, at, 2);
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}

inline void put32(MutableBytes b, std::size_t at, std::uint32_t v)
{
    requireRange(b, at, 4);
    for (int i = 0; i < 4; ++i)
        b[at + i] = std::uint8_t(v >> (8 * i));
}

} // namespace sorvane::jetfile
