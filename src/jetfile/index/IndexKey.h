#pragma once
// Index keys: the bytes an index entry holds for its columns' values, built
// so that comparing keys byte by byte orders them as Jet orders the values.
//
// Each column gives a flag byte (0x7F a value, 0x00 NULL; descending columns
// use 0x80 / 0xFF and every byte of the value inverted) and then its value:
// numbers big-endian with the sign bit turned so that negatives sort first,
// binary in chunks of eight bytes, text as codes of the index's sort order.
// Text keys are written only for characters whose codes the project has seen
// in Access-written indexes (see TextCodes.h); anything else is refused.
#include "jetfile/PageStore.h"
#include "wire/Wire.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvane::jetfile::index {

using Key = std::vector<std::uint8_t>;

// The sort order of a text column. Jet 4: lcid from the column block's misc
// field, version from the second byte of misc_ext; Jet 3: the column's
// sort_order field, version 0. 0x409 is "General".
struct SortOrder {
    std::uint16_t lcid = 0x409;
    std::uint8_t version = 0;
    bool operator==(const SortOrder&) const = default;
};

struct KeyColumn {
    int type = 0; // Jet column type code
    bool ascending = true;
    SortOrder sort;
};

// Why a value has no key this code may write.
struct KeyProblem {
    enum Kind {
        None,
        SortOrderUnknown,
        Character,
        EmptyText,
        TrailingBlank,
        BadText,
        TypeUnsupported,
        BadValue,
        TooLong
    };
    Kind kind = None;
    char32_t character = 0; // Character: the first one without a known code
    explicit operator bool() const { return kind != None; }
};

// True when every character of the text has a known code in that sort order.
// Jet 3 drops trailing blanks, as its keys show; no Jet 4 key shows what a
// trailing blank becomes, so a Jet 4 text ending in one is refused.
bool canEncode(std::string_view utf8, SortOrder sort, const Format& format);
KeyProblem textProblem(std::string_view utf8, SortOrder sort, const Format& format);

// Appends one column's part of a key; returns the problem instead when the
// value cannot be written (nothing appended then).
KeyProblem appendKey(Key& key, const KeyColumn& column, const wire::Value& value, const Format& format);

// The whole key of an entry, or the first problem and the column it is in.
struct EncodedKey {
    Key key;
    KeyProblem problem;
    int problemColumn = -1;
};
EncodedKey encodeKey(const std::vector<KeyColumn>& columns, const std::vector<wire::Value>& values,
                     const Format& format);

// The column types whose keys this code writes at all (text with the limits
// above). Boolean, GUID and Numeric keys are not written: no Access-written
// index in the project's evidence shows their layout.
bool keyTypeSupported(int type);

} // namespace sorvane::jetfile::index
