#include "mdbreader/Fields.h"

#include "wire/Utf.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_set>

namespace sorvane::mdbreader {

namespace {

constexpr std::uint32_t kOffsetMask = 0x1fff;

std::uint32_t le32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

template <class T>
T load(const unsigned char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

std::string guidText(const unsigned char* p)
{
    static const char hex[] = "0123456789ABCDEF";
    // Data1..Data3 are little endian, the last 8 bytes in order.
    static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string s = "{";
    for (int k = 0; k < 16; ++k) {
        if (k == 4 || k == 6 || k == 8 || k == 10)
            s.push_back('-');
        unsigned char b = p[order[k]];
        s.push_back(hex[b >> 4]);
        s.push_back(hex[b & 15]);
    }
    s.push_back('}');
    return s;
}

std::string numericText(const unsigned char* p, int scale)
{
    // 128-bit magnitude as four 32-bit limbs, most significant first.
    std::uint32_t limb[4];
    for (std::size_t w = 0; w < 4; ++w)
        limb[w] = le32(p + 1 + 4 * w);
    std::string digits;
    auto zero = [&] { return !(limb[0] | limb[1] | limb[2] | limb[3]); };
    while (!zero()) {
        std::uint64_t rem = 0;
        for (std::uint32_t& l : limb) {
            std::uint64_t cur = (rem << 32) | l;
            l = std::uint32_t(cur / 10);
            rem = cur % 10;
        }
        digits.push_back(char('0' + rem));
    }
    if (scale < 0 || scale > 38)
        scale = 0;
    while (digits.size() < std::size_t(scale) + 1)
        digits.push_back('0');
    bool negative = (p[0] & 0x80) && digits.find_first_not_of('0') != std::string::npos;
    std::string s;
    if (negative)
        s.push_back('-');
    for (std::size_t k = digits.size(); k-- > 0;) {
        s.push_back(digits[k]);
        if (k == std::size_t(scale) && scale > 0)
            s.push_back('.');
    }
    return s;
}

FieldDecoder::FieldDecoder(MdbHandle* mdb, int codePage)
    : mdb_(mdb), jet3_(mdb->f->jet_version == MDB_VER_JET3), codePage_(codePage)
{}

void FieldDecoder::text(const unsigned char* p, std::size_t n, std::string& out)
{
    if (jet3_)
        codePage_.decode(std::string_view(reinterpret_cast<const char*>(p), n), out);
    else
        wire::decodeJet4Text(p, n, out);
}

const unsigned char* FieldDecoder::longValueRow(std::uint32_t pgRow, std::size_t& size)
{
    void* buf = nullptr;
    int off = 0;
    std::size_t rlen = 0;
    if ((pgRow >> 8) == 0 || mdb_find_pg_row(mdb_, int(pgRow), &buf, &off, &rlen) != 0)
        return nullptr;
    const auto* page = static_cast<const unsigned char*>(buf);
    const std::size_t pageSize = std::size_t(mdb_->fmt->pg_size);
    if (page[0] != MDB_PAGE_DATA || std::memcmp(page + 4, "LVAL", 4) != 0)
        return nullptr;
    const std::size_t start = std::size_t(off) & kOffsetMask;
    if (rlen > pageSize || start + rlen > pageSize)
        return nullptr;
    size = rlen;
    return page + start;
}

void FieldDecoder::longValue(const unsigned char* p, std::size_t n, std::string& out)
{
    out.clear();
    if (n == 0)
        return;
    if (n < 12)
        throw DamagedValue({}, wire::kChainTooShort);
    const std::uint32_t head = le32(p);
    const std::size_t len = head & kMaxLongValue;
    if (head & 0x80000000) { // the data follows the header in the row
        if (n - 12 < len)
            throw DamagedValue({}, wire::kChainTooShort);
        out.assign(reinterpret_cast<const char*>(p + 12), len);
        return;
    }
    if (len == 0)
        return;
    std::uint32_t pgRow = le32(p + 4);
    std::size_t rlen = 0;
    if (head & 0x40000000) { // all of it in one long-value row
        const unsigned char* row = longValueRow(pgRow, rlen);
        if (!row)
            throw DamagedValue({}, wire::kChainMissing);
        if (rlen < len)
            throw DamagedValue({}, wire::kChainTooShort);
        out.assign(reinterpret_cast<const char*>(row), len);
        return;
    }
    // A chain of rows, each with the pointer to the next. It must hold
    // exactly the recorded length: one that comes back to a row it passed,
    // or goes on past that length, is damage, not a longer value.
    std::unordered_set<std::uint32_t> seen;
    out.reserve(std::min<std::size_t>(len, 64u << 20));
    for (;;) {
        if (pgRow == 0)
            throw DamagedValue({}, wire::kChainTooShort);
        if (!seen.insert(pgRow).second)
            throw DamagedValue({}, wire::kChainLoops);
        const unsigned char* row = longValueRow(pgRow, rlen);
        if (!row || rlen < 4)
            throw DamagedValue({}, wire::kChainMissing);
        const std::uint32_t next = le32(row);
        if (rlen - 4 > len - out.size())
            throw DamagedValue({}, wire::kChainTooLong);
        out.append(reinterpret_cast<const char*>(row + 4), rlen - 4);
        if (alive_)
            alive_();
        if (out.size() == len) {
            if (next != 0)
                throw DamagedValue({}, wire::kChainTooLong);
            return;
        }
        pgRow = next;
    }
}

void FieldDecoder::decode(const MdbColumn& col, const MdbField& f, wire::Value& v)
{
    using wire::Kind;
    if (col.col_type == MDB_BOOL) { // the null-mask bit is the value
        v.kind = Kind::Bool;
        v.i = f.is_null ? 0 : 1;
        return;
    }
    v.kind = Kind::Null;
    if (f.is_null)
        return;
    const std::size_t pageSize = std::size_t(mdb_->fmt->pg_size);
    if (f.start < 0 || f.siz < 0 || std::size_t(f.start) + std::size_t(f.siz) > pageSize)
        return;
    const unsigned char* p = mdb_->pg_buf + f.start;
    const std::size_t n = std::size_t(f.siz);
    auto fixed = [&](std::size_t need) { return n >= need; };
    switch (col.col_type) {
    case MDB_BYTE:
        if (fixed(1)) {
            v.kind = Kind::Int;
            v.i = p[0];
        }
        break;
    case MDB_INT:
        if (fixed(2)) {
            v.kind = Kind::Int;
            v.i = load<std::int16_t>(p);
        }
        break;
    case MDB_LONGINT:
        if (fixed(4)) {
            v.kind = Kind::Int;
            v.i = load<std::int32_t>(p);
        }
        break;
    case MDB_MONEY:
        if (fixed(8)) {
            v.kind = Kind::Currency;
            v.i = load<std::int64_t>(p);
        }
        break;
    case MDB_FLOAT:
        if (fixed(4)) {
            v.kind = Kind::Single;
            v.d = double(load<float>(p));
        }
        break;
    case MDB_DOUBLE:
        if (fixed(8)) {
            v.kind = Kind::Double;
            v.d = load<double>(p);
        }
        break;
    case MDB_DATETIME:
        if (fixed(8)) {
            v.kind = Kind::DateTime;
            v.d = load<double>(p);
        }
        break;
    case MDB_REPID:
        if (fixed(16)) {
            v.kind = Kind::Guid;
            v.bytes = guidText(p);
        }
        break;
    case MDB_NUMERIC:
        // libmdb swaps the two: its col_prec holds the scale.
        if (fixed(17)) {
            v.kind = Kind::Decimal;
            v.bytes = numericText(p, col.col_prec);
        }
        break;
    case MDB_TEXT:
        v.kind = Kind::Text;
        text(p, n, v.bytes);
        break;
    case MDB_MEMO:
    case MDB_OLE:
        try {
            if (col.col_type == MDB_OLE) {
                longValue(p, n, v.bytes);
                v.kind = Kind::Binary;
            } else {
                longValue(p, n, scratch_);
                v.kind = Kind::Text;
                text(reinterpret_cast<const unsigned char*>(scratch_.data()), scratch_.size(), v.bytes);
            }
        } catch (const DamagedValue& e) {
            throw DamagedValue(col.name, e.reason());
        }
        break;
    default: // Binary and types of later versions: the bytes as stored
        v.kind = Kind::Binary;
        v.bytes.assign(reinterpret_cast<const char*>(p), n);
        break;
    }
}

} // namespace sorvane::mdbreader
