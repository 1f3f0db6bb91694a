#pragma once
// Fixed-size values from the bytes Jet stores them in to the values they
// travel as (GUIDs and Numeric as text, see Kind): the reader decodes them so
// from libmdb's rows, the file layer from its own.
#include "wire/Wire.h"

#include <cstddef>
#include <string>

namespace sorvane::wire {

// The bytes a value of this Jet column type takes when its size is fixed:
// Byte 2, Integer 3, Long 4, Currency 5, Single 6, Double 7, Date/Time 8,
// GUID 15, Numeric 16. 0 for the others (a Boolean is its bit in the null
// mask; text, binary and long values vary in size).
std::size_t fixedValueLength(int type);

// The value of a fixed-size type from its fixedValueLength(type) bytes at p;
// scale is a Numeric column's digits after the point. False, and v
// untouched, for a type of another kind.
bool decodeFixedValue(int type, const unsigned char* p, int scale, Value& v);

// 16 bytes: Data1..Data3 little endian, the last 8 bytes in order; the text
// is "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::string guidText(const unsigned char* p);

// Numeric (Decimal), 17 bytes: sign byte, then 16 bytes as four little-endian
// 32-bit words, most significant word first; scale digits after the point (a
// scale outside 0..38 is taken as 0).
std::string numericText(const unsigned char* p, int scale);

} // namespace sorvane::wire
