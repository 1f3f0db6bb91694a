#pragma once
// Where a row lives: its page and its slot in that page's row offset table.
// In the file a pointer is one 32-bit field, slot in the low byte.
#include <compare>
#include <cstdint>

namespace sorvane::jetfile {

struct RowPointer {
    std::uint32_t page = 0;
    std::uint8_t row = 0;

    static RowPointer fromField(std::uint32_t v) { return {v >> 8, std::uint8_t(v & 0xff)}; }
    std::uint32_t field() const { return (page << 8) | row; }
    auto operator<=>(const RowPointer&) const = default;
};

} // namespace sorvane::jetfile
