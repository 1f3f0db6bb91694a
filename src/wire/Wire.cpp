#include "wire/Wire.h"

#include <cstdint>
#include <cstring>

namespace sorvane::wire {

namespace {

constexpr char kMagic[4] = {'S', 'V', 'R', 'D'};

std::uint64_t zigzag(std::int64_t v) { return (std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63); }
std::int64_t unzigzag(std::uint64_t v) { return std::int64_t(v >> 1) ^ -std::int64_t(v & 1); }

// Reads a payload front to back; every overrun is a FormatError.
class Cursor {
public:
    explicit Cursor(std::string_view s) : s_(s) {}
    bool done() const { return pos_ == s_.size(); }
    std::uint8_t byte()
    {
        need(1);
        return std::uint8_t(s_[pos_++]);
    }
    std::uint64_t varint()
    {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            std::uint8_t b = byte();
            v |= std::uint64_t(b & 0x7f) << shift;
            if (!(b & 0x80))
                return v;
        }
        throw FormatError("varint too long");
    }
    double real()
    {
        need(8);
        double d;
        std::memcpy(&d, s_.data() + pos_, 8);
        pos_ += 8;
        return d;
    }
    std::string_view bytes()
    {
        std::uint64_t n = varint();
        if (n > s_.size() - pos_)
            throw FormatError("string overruns record");
        std::string_view v = s_.substr(pos_, std::size_t(n));
        pos_ += std::size_t(n);
        return v;
    }
    void expectEnd() const
    {
        if (!done())
            throw FormatError("trailing bytes in record");
    }

private:
    void need(std::size_t n) const
    {
        if (s_.size() - pos_ < n)
            throw FormatError("record too short");
    }
    std::string_view s_;
    std::size_t pos_ = 0;
};

} // namespace

// --- Encoder ----------------------------------------------------------------

std::size_t Encoder::open(Tag t)
{
    const char head[5] = {char(t), 0, 0, 0, 0};
    buf_.append(head, 5);
    const std::size_t at = buf_.size() - 4;
    openAt_ = at;
    return at;
}

void Encoder::close(std::size_t at)
{
    std::uint32_t n = std::uint32_t(buf_.size() - at - 4);
    for (int k = 0; k < 4; ++k)
        buf_[at + k] = char((n >> (8 * k)) & 0xff);
    openAt_ = kNone;
}

void Encoder::dropUnfinished()
{
    if (openAt_ != kNone)
        buf_.resize(openAt_ - 1);
    openAt_ = kNone;
}

namespace {

// Every value of every row passes here: the bytes are gathered on the stack
// and appended at once, one check of the buffer's room for all of them.
inline std::size_t putVarint(char* out, std::uint64_t v)
{
    std::size_t n = 0;
    while (v >= 0x80) {
        out[n++] = char((v & 0x7f) | 0x80);
        v >>= 7;
    }
    out[n++] = char(v);
    return n;
}

} // namespace

void Encoder::varint(std::uint64_t v)
{
    char b[10];
    buf_.append(b, putVarint(b, v));
}

void Encoder::str(std::string_view s)
{
    varint(s.size());
    buf_.append(s.data(), s.size());
}

void Encoder::hello()
{
    std::size_t at = open(Tag::Hello);
    buf_.append(kMagic, 4);
    buf_.push_back(char(kVersion));
    close(at);
}

void Encoder::object(const ObjectInfo& o)
{
    std::size_t at = open(Tag::Object);
    str(o.name);
    buf_.push_back(char(o.type));
    varint(zigzag(o.objectId));
    columns(o.columns);
    str(o.validationRule);
    str(o.validationText);
    close(at);
}

void Encoder::columns(const std::vector<ColumnInfo>& cols)
{
    varint(cols.size());
    for (const ColumnInfo& c : cols) {
        str(c.name);
        varint(zigzag(c.type));
        varint(zigzag(c.size));
        varint(zigzag(c.precision));
        varint(zigzag(c.scale));
        buf_.push_back(char((c.required ? 1 : 0) | (c.autoNumber ? 2 : 0) | (c.allowZeroLength ? 4 : 0)));
        str(c.defaultValue);
        str(c.validationRule);
        str(c.validationText);
    }
}

void Encoder::tableHead(const TableHead& t)
{
    std::size_t at = open(Tag::Table);
    str(t.name);
    varint(t.recordedRows);
    columns(t.columns);
    close(at);
}

void Encoder::beginRow(RowPointer where, std::size_t columns)
{
    open(Tag::Row);
    char b[21];
    std::size_t n = putVarint(b, where.page);
    b[n++] = char(where.row);
    n += putVarint(b + n, columns);
    buf_.append(b, n);
}

void Encoder::intValue(Kind k, std::int64_t i)
{
    char b[11];
    b[0] = char(k);
    buf_.append(b, 1 + putVarint(b + 1, zigzag(i)));
}

void Encoder::realValue(Kind k, double d)
{
    char b[9];
    b[0] = char(k);
    std::memcpy(b + 1, &d, 8);
    buf_.append(b, 9);
}

void Encoder::bytesValue(Kind k, std::string_view bytes)
{
    char b[11];
    b[0] = char(k);
    buf_.append(b, 1 + putVarint(b + 1, bytes.size()));
    buf_.append(bytes.data(), bytes.size());
}

void Encoder::value(const Value& v)
{
    switch (v.kind) {
    case Kind::Null: nullValue(); break;
    case Kind::Bool:
    case Kind::Int:
    case Kind::Currency: intValue(v.kind, v.i); break;
    case Kind::Single:
    case Kind::Double:
    case Kind::DateTime: realValue(v.kind, v.d); break;
    case Kind::Text:
    case Kind::Binary:
    case Kind::Guid:
    case Kind::Decimal: bytesValue(v.kind, v.bytes); break;
    }
}

void Encoder::endRow() { close(openAt_); }

void Encoder::progress() { close(open(Tag::Progress)); }

void Encoder::warning(std::string_view detail)
{
    std::size_t at = open(Tag::Warning);
    str(detail);
    close(at);
}

void Encoder::end(std::uint64_t count)
{
    std::size_t at = open(Tag::End);
    varint(count);
    close(at);
}

void Encoder::error(ErrorCode code, std::string_view detail)
{
    std::size_t at = open(Tag::Error);
    buf_.push_back(char(code));
    str(detail);
    close(at);
}

// --- Decoder ----------------------------------------------------------------

void Decoder::feed(const char* data, std::size_t n)
{
    // Drop what was consumed before growing, so the buffer stays one chunk big.
    if (pos_ > 0 && pos_ >= buf_.size() / 2) {
        buf_.erase(0, pos_);
        pos_ = 0;
    }
    buf_.append(data, n);
}

bool Decoder::next(Record& r)
{
    if (buf_.size() - pos_ < 5)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(buf_.data() + pos_);
    Tag tag = Tag(p[0]);
    switch (tag) {
    case Tag::Hello:
    case Tag::Object:
    case Tag::Table:
    case Tag::Row:
    case Tag::Progress:
    case Tag::Warning:
    case Tag::End:
    case Tag::Error: break;
    default: throw FormatError("unknown record tag");
    }
    std::uint32_t n = std::uint32_t(p[1]) | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]) << 16
        | std::uint32_t(p[4]) << 24;
    if (n > kMaxPayload)
        throw FormatError("record too long");
    if (buf_.size() - pos_ - 5 < n)
        return false;
    r.tag = tag;
    r.payload = std::string_view(buf_.data() + pos_ + 5, n);
    pos_ += 5 + n;
    return true;
}

void parseHello(std::string_view payload)
{
    if (payload.size() != 5 || payload.substr(0, 4) != std::string_view(kMagic, 4))
        throw FormatError("bad hello");
    if (std::uint8_t(payload[4]) != kVersion)
        throw FormatError("wrong stream version");
}

namespace {

std::int32_t int32Field(Cursor& c)
{
    const std::int64_t v = unzigzag(c.varint());
    if (v < INT32_MIN || v > INT32_MAX)
        throw FormatError("number out of range");
    return std::int32_t(v);
}

void parseColumns(Cursor& c, std::size_t payloadSize, std::vector<ColumnInfo>& out)
{
    std::uint64_t n = c.varint();
    if (n > payloadSize)
        throw FormatError("bad column count");
    out.resize(std::size_t(n));
    for (ColumnInfo& col : out) {
        col.name = std::string(c.bytes());
        col.type = int32Field(c);
        col.size = int32Field(c);
        col.precision = int32Field(c);
        col.scale = int32Field(c);
        std::uint8_t f = c.byte();
        if (f > 7)
            throw FormatError("bad column flags");
        col.required = f & 1;
        col.autoNumber = f & 2;
        col.allowZeroLength = f & 4;
        col.defaultValue = std::string(c.bytes());
        col.validationRule = std::string(c.bytes());
        col.validationText = std::string(c.bytes());
    }
}

} // namespace

ObjectInfo parseObject(std::string_view payload)
{
    Cursor c(payload);
    ObjectInfo o;
    o.name = std::string(c.bytes());
    std::uint8_t t = c.byte();
    if (t > std::uint8_t(ObjectType::SystemTable))
        throw FormatError("bad object type");
    o.type = ObjectType(t);
    o.objectId = int32Field(c);
    parseColumns(c, payload.size(), o.columns);
    o.validationRule = std::string(c.bytes());
    o.validationText = std::string(c.bytes());
    c.expectEnd();
    return o;
}

TableHead parseTableHead(std::string_view payload)
{
    Cursor c(payload);
    TableHead t;
    t.name = std::string(c.bytes());
    t.recordedRows = c.varint();
    parseColumns(c, payload.size(), t.columns);
    c.expectEnd();
    return t;
}

std::string parseWarning(std::string_view payload)
{
    Cursor c(payload);
    std::string detail(c.bytes());
    c.expectEnd();
    return detail;
}

void parseRow(std::string_view payload, RowPointer& at, Row& row)
{
    Cursor c(payload);
    const std::uint64_t page = c.varint();
    if (page > 0xffffff)
        throw FormatError("row pointer beyond the file");
    at.page = std::uint32_t(page);
    at.row = c.byte();
    std::uint64_t n = c.varint();
    if (n > payload.size())
        throw FormatError("bad value count");
    row.resize(std::size_t(n));
    for (Value& v : row) {
        std::uint8_t k = c.byte();
        v.kind = Kind(k);
        switch (v.kind) {
        case Kind::Null: break;
        case Kind::Bool:
        case Kind::Int:
        case Kind::Currency: v.i = unzigzag(c.varint()); break;
        case Kind::Single:
        case Kind::Double:
        case Kind::DateTime: v.d = c.real(); break;
        case Kind::Text:
        case Kind::Binary:
        case Kind::Guid:
        case Kind::Decimal: {
            std::string_view b = c.bytes();
            v.bytes.assign(b.data(), b.size());
            break;
        }
        default: throw FormatError("bad value kind");
        }
    }
    c.expectEnd();
}

std::uint64_t parseEnd(std::string_view payload)
{
    Cursor c(payload);
    std::uint64_t n = c.varint();
    c.expectEnd();
    return n;
}

ErrorCode parseError(std::string_view payload, std::string& detail)
{
    Cursor c(payload);
    std::uint8_t code = c.byte();
    if (code < std::uint8_t(ErrorCode::Usage) || code > std::uint8_t(ErrorCode::DamagedValue))
        throw FormatError("unknown error code");
    detail = std::string(c.bytes());
    c.expectEnd();
    return ErrorCode(code);
}

} // namespace sorvane::wire
