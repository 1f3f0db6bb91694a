#pragma once
// The reader's decoders that need no libmdb: a memo or OLE value from its
// 12-byte header and the long-value rows it points to (found by the caller).
// Plain C++, so that they are tested and fuzzed on their own. Numeric and
// GUID values are decoded by wire/StoredValue.h, which the file layer shares.
#include "wire/Wire.h"

#include <cstddef>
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

// One long-value row by its pointer (page << 8 | slot): its bytes and size,
// nullptr when the pointer names no row of a long-value page.
using LongValueRows = std::function<const unsigned char*(std::uint32_t pgRow, std::size_t& size)>;

// The value of a memo or OLE field of n bytes at p. Throws DamagedValue
// (with an empty column name) when it does not read; alive is called for
// every row of a chain.
void readLongValue(const unsigned char* p, std::size_t n, const LongValueRows& rows, std::string& out,
                   const std::function<void()>& alive = {});

} // namespace sorvane::mdbreader
