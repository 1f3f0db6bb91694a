#pragma once
// Exact values from a row's raw field bytes. libmdb only finds the row and
// its fields; every value is decoded here (its own string binding loses empty
// strings, NUL bytes, long memos, far dates and digits).
#include "mdbreader/decode/Decode.h"
#include "wire/CodePage.h"
#include "wire/Wire.h"

#include "mdbreader/LibMdb.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sorvane::mdbreader {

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

} // namespace sorvane::mdbreader
