#pragma once
// Exact values from a row's raw field bytes. libmdb only finds the row and
// its fields; every value is decoded here (its own string binding loses empty
// strings, NUL bytes, long memos, far dates and digits).
#include "wire/CodePage.h"
#include "wire/Wire.h"

#include "mdbreader/LibMdb.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sorvane::mdbreader {

// A structure of the file that does not read (reported as a damaged file).
class Damaged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A memo or OLE value whose long-value chain does not read: it loops, runs
// past the length its header records or stops short of it, or points at a
// page that is no long-value page. reason is one of wire::kChain*.
class DamagedValue : public Damaged {
public:
    DamagedValue(const std::string& column, std::string_view reason)
        : Damaged("long value of column " + column + ": " + std::string(reason)), column_(column), reason_(reason)
    {}
    const std::string& column() const { return column_; }
    const std::string& reason() const { return reason_; }

private:
    std::string column_;
    std::string reason_;
};

// A value is at most what its 30-bit length field can record: 1 GiB less one
// byte as stored, which is Jet's own limit for memo and OLE values.
inline constexpr std::size_t kMaxLongValue = 0x3fffffff;

class FieldDecoder {
public:
    FieldDecoder(MdbHandle* mdb, int codePage);
    // Called for every page of a long value read, so that a long one keeps
    // the reader's output alive.
    void setAlive(std::function<void()> alive) { alive_ = std::move(alive); }

    // field comes from mdb_crack_row on the row now in mdb->pg_buf.
    void decode(const MdbColumn& col, const MdbField& field, wire::Value& out);

private:
    void text(const unsigned char* p, std::size_t n, std::string& out);
    // Memo and OLE: the 12-byte long-value header and the data it points to.
    // Throws DamagedValue (with an empty column name) when it does not read.
    void longValue(const unsigned char* p, std::size_t n, std::string& out);
    // One long-value row: its bytes and size; nullptr for a pointer that names
    // no row of a long-value page.
    const unsigned char* longValueRow(std::uint32_t pgRow, std::size_t& size);

    MdbHandle* mdb_;
    bool jet3_;
    wire::CodePageDecoder codePage_;
    std::string scratch_;
    std::function<void()> alive_;
};

// Numeric (Decimal): sign byte, then 16 bytes as four little-endian 32-bit
// words, most significant word first; scale digits after the point.
std::string numericText(const unsigned char* p, int scale);

std::string guidText(const unsigned char* p);

} // namespace sorvane::mdbreader
