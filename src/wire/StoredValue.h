#pragma once
// GUID and Numeric values from the bytes Jet stores them in to the text they
// travel as (Kind::Guid, Kind::Decimal): the reader decodes them so from
// libmdb's rows, the file layer from its own.
#include <string>

namespace sorvane::wire {

// 16 bytes: Data1..Data3 little endian, the last 8 bytes in order; the text
// is "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::string guidText(const unsigned char* p);

// Numeric (Decimal), 17 bytes: sign byte, then 16 bytes as four little-endian
// 32-bit words, most significant word first; scale digits after the point (a
// scale outside 0..38 is taken as 0).
std::string numericText(const unsigned char* p, int scale);

} // namespace sorvane::wire
