#include "mdbreader/Fields.h"

#include "mdbreader/decode/Decode.h"
#include "wire/StoredValue.h"
#include "wire/Utf.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_set>

namespace sorvane::mdbreader {

namespace {

constexpr std::uint32_t kOffsetMask = 0x1fff;

} // namespace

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
    readLongValue(
        p, n, [this](std::uint32_t pgRow, std::size_t& size) { return longValueRow(pgRow, size); }, out, alive_);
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
    // libmdb's type codes are the file's. A fixed-size value cut short stays NULL.
    if (const std::size_t need = wire::fixedValueLength(col.col_type)) {
        // libmdb swaps precision and scale: its col_prec holds a Numeric's scale.
        if (n >= need)
            wire::decodeFixedValue(col.col_type, p, col.col_prec, v);
        return;
    }
    switch (col.col_type) {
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
