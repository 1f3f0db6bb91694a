#pragma once
// Memo and OLE values. In the row a 12-byte field: length in the low 30 bits
// and the form in the top two (0x80 the data follows in the row, 0x40 one row
// on a long-value page, 0 a chain of such rows each starting with the pointer
// to the next), then the pointer to the first long-value row.
#include "jetfile/DataPage.h"
#include "jetfile/PageStore.h"
#include "jetfile/RowPointer.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sorvane::jetfile {

inline constexpr std::size_t kLongValueHeader = 12;
inline constexpr std::uint32_t kMaxLongValue = 0x3fffffff;
inline constexpr std::size_t kMaxInlineLongValue = 64;

// The value's bytes; Damaged for a chain that loops, ends early or runs past
// the recorded length. rows (if given) receives every long-value row used.
std::string readLongValue(PageStore& store, ConstBytes field, std::vector<RowPointer>* rows = nullptr);

// Writes long values onto long-value pages, filling the last page it used,
// then the room released values left, before taking a new one.
class LongValueWriter {
public:
    explicit LongValueWriter(PageStore& store) : store_(store) {}
    // The 12-byte field (followed by the data when inline).
    std::vector<std::uint8_t> write(const std::string& data);
    // Marks the rows of a value deleted and gives their space back, to the
    // values written after it.
    void release(const std::vector<RowPointer>& rows);

private:
    RowPointer put(const std::uint8_t* data, std::size_t n, std::uint32_t next, bool withNext);
    std::optional<RowPointer> putOn(std::uint32_t page, SlotContent& row);
    PageStore& store_;
    std::uint32_t current_ = 0;
    std::map<std::uint32_t, std::size_t> released_; // pages with released rows: room for a row
};

} // namespace sorvane::jetfile
