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
    std::uint8_t code;  // its code among the characters of the key
    std::uint8_t code2; // the second byte of a two-byte code (Jet 3 ß as ss, the Jet 4 underscore), 0 for none
    // What it adds to the list of diacritics that follows the codes (Jet 3):
    // its diacritic (one nibble, 3 to 9), placeholders (2 per nibble) for a
    // letter that takes diacritics but has none, 0 for nothing, kUnknown
    // where no Access-written key shows what it adds. Only characters before
    // the last diacritic of a text add anything.
    std::uint8_t extra;
};

inline constexpr std::uint8_t kUnknown = 0xFF;

// The table for a format and sort order, sorted by character; empty when the
// sort order is one the project has no evidence for.
std::span<const TextCode> textCodes(int jetVersion, SortOrder sort);

} // namespace sorvane::jetfile::index
