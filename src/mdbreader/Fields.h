#pragma once
// Exact values from a row's raw field bytes. libmdb only finds the row and
// its fields; every value is decoded here (its own string binding loses empty
// strings, NUL bytes, long memos, far dates and digits).
#include "wire/CodePage.h"
#include "wire/Wire.h"

#include "mdbreader/LibMdb.h"

#include <stdexcept>
#include <string>

namespace sorvane::mdbreader {

// A structure of the file that does not read (reported as a damaged file).
class Damaged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FieldDecoder {
public:
    FieldDecoder(MdbHandle* mdb, int codePage);

    // field comes from mdb_crack_row on the row now in mdb->pg_buf.
    void decode(const MdbColumn& col, const MdbField& field, wire::Value& out);

private:
    void text(const unsigned char* p, std::size_t n, std::string& out);
    // Memo and OLE: the 12-byte long-value header and the data it points to.
    bool longValue(const unsigned char* p, std::size_t n, std::string& out);

    MdbHandle* mdb_;
    bool jet3_;
    wire::CodePageDecoder codePage_;
    std::string scratch_;
};

// Numeric (Decimal): sign byte, then 16 bytes as four little-endian 32-bit
// words, most significant word first; scale digits after the point.
std::string numericText(const unsigned char* p, int scale);

std::string guidText(const unsigned char* p);

} // namespace sorvane::mdbreader
