#pragma once
// Values as the reader process decodes them from a file and sends them to the
// program. Plain C++ (no Qt), shared by both sides of the pipe.
#include <cstdint>
#include <string>
#include <vector>

namespace sorvane::wire {

enum class Kind : std::uint8_t {
    Null = 0,
    Bool,      // i: 0 or 1 (Jet stores booleans in the row's null mask)
    Int,       // i: Byte, Integer, Long Integer
    Single,    // d: the float widened exactly
    Double,    // d
    Currency,  // i: value x 10000, exact
    DateTime,  // d: the stored Jet double, untouched (see data/JetDate.h)
    Text,      // bytes: UTF-8 (Text and Memo), exact, characters outside the BMP included
    Binary,    // bytes: raw (Binary and OLE), exact, NUL bytes included
    Guid,      // bytes: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case
    Decimal,   // bytes: exact decimal text, e.g. "-12345.6789" (scale digits kept)
};

struct Value {
    Kind kind = Kind::Null;
    std::int64_t i = 0;
    double d = 0;
    std::string bytes;
};

using Row = std::vector<Value>;

} // namespace sorvane::wire
