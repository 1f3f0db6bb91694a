#pragma once
// Codes of characters in text index keys, per sort order, as learned from
// indexes Access wrote (the test TextCodesTest derives them again from those
// files and compares). A character missing here has no known code: its key
// is not written.
#include "jetfile/index/IndexKey.h"

#include <cstdint>
#include <span>

namespace sorvane::jetfile::index {

struct TextCode {
    char32_t character;
    std::uint8_t code;
};

// The table for a format and sort order, sorted by character; empty when the
// sort order is one the project has no evidence for.
std::span<const TextCode> textCodes(int jetVersion, SortOrder sort);

} // namespace sorvane::jetfile::index
