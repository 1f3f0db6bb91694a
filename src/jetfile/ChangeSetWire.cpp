#include "jetfile/ChangeSetWire.h"

#include <cstring>

namespace sorvane::jetfile::changewire {

namespace {

void u32(std::string& o, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        o.push_back(char(v >> (8 * i)));
}
void u64(std::string& o, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        o.push_back(char(v >> (8 * i)));
}
void str(std::string& o, std::string_view s)
{
    u32(o, std::uint32_t(s.size()));
    o.append(s);
}
void ptr(std::string& o, RowPointer p) { u32(o, p.field()); }
void value(std::string& o, const wire::Value& v)
{
    o.push_back(char(v.kind));
    switch (v.kind) {
    case wire::Kind::Null: break;
    case wire::Kind::Bool:
    case wire::Kind::Int:
    case wire::Kind::Currency: u64(o, std::uint64_t(v.i)); break;
    case wire::Kind::Single:
    case wire::Kind::Double:
    case wire::Kind::DateTime: {
        std::uint64_t bits;
        std::memcpy(&bits, &v.d, 8);
        u64(o, bits);
        break;
    }
    default: str(o, v.bytes); break;
    }
}
void row(std::string& o, const wire::Row& r)
{
    u32(o, std::uint32_t(r.size()));
    for (const wire::Value& v : r)
        value(o, v);
}

struct Reader {
    std::string_view s;
    std::size_t at = 0;
    void need(std::size_t n)
    {
        if (n > s.size() - at)
            throw FormatError("record ends early");
    }
    std::uint32_t u32()
    {
        need(4);
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(std::uint8_t(s[at + std::size_t(i)])) << (8 * i);
        at += 4;
        return v;
    }
    std::uint64_t u64()
    {
        const std::uint64_t lo = u32();
        return lo | (std::uint64_t(u32()) << 32);
    }
    std::string str()
    {
        const std::uint32_t n = u32();
        need(n);
        std::string out(s.substr(at, n));
        at += n;
        return out;
    }
    // A count of items each at least min bytes long cannot exceed what is left.
    std::uint32_t count(std::size_t min)
    {
        const std::uint32_t n = u32();
        if (std::uint64_t(n) * min > s.size() - at)
            throw FormatError("count past the record");
        return n;
    }
    RowPointer ptr() { return RowPointer::fromField(u32()); }
    wire::Value value()
    {
        need(1);
        wire::Value v;
        const std::uint8_t k = std::uint8_t(s[at++]);
        if (k > std::uint8_t(wire::Kind::Decimal))
            throw FormatError("unknown value kind");
        v.kind = wire::Kind(k);
        switch (v.kind) {
        case wire::Kind::Null: break;
        case wire::Kind::Bool:
        case wire::Kind::Int:
        case wire::Kind::Currency: v.i = std::int64_t(u64()); break;
        case wire::Kind::Single:
        case wire::Kind::Double:
        case wire::Kind::DateTime: {
            const std::uint64_t bits = u64();
            std::memcpy(&v.d, &bits, 8);
            break;
        }
        default: v.bytes = str(); break;
        }
        return v;
    }
    wire::Row row()
    {
        wire::Row r(count(1));
        for (wire::Value& v : r)
            v = value();
        return r;
    }
    void end()
    {
        if (at != s.size())
            throw FormatError("bytes after the record's fields");
    }
};

} // namespace

void appendRecord(std::string& out, Tag tag, std::string_view payload)
{
    out.push_back(char(tag));
    u32(out, std::uint32_t(payload.size()));
    out.append(payload);
}

bool nextRecord(const std::string& buf, std::size_t& pos, Tag& tag, std::string_view& payload)
{
    if (buf.size() - pos < 5)
        return false;
    Reader r{std::string_view(buf).substr(pos + 1, 4)};
    const std::uint32_t n = r.u32();
    if (n > kMaxPayload)
        throw FormatError("record too long");
    if (buf.size() - pos - 5 < n)
        return false;
    const char t = buf[pos];
    if (t != 'S' && t != 'T' && t != 'R' && t != 'P' && t != 'Z' && t != 'E')
        throw FormatError("unknown record");
    tag = Tag(t);
    payload = std::string_view(buf).substr(pos + 5, n);
    pos += 5 + n;
    return true;
}

std::string encodeSchema(const schema::SchemaChange& c)
{
    std::string o;
    o.push_back(char(c.op));
    str(o, c.table);
    u32(o, std::uint32_t(c.columns.size()));
    for (const schema::ColumnDesign& d : c.columns) {
        str(o, d.name);
        u32(o, std::uint32_t(d.type));
        u32(o, std::uint32_t(d.size));
        u32(o, std::uint32_t(d.precision));
        u32(o, std::uint32_t(d.scale));
        u32(o, std::uint32_t(d.seed));
        o.push_back(char((d.autoNumber ? 1 : 0) | (d.required ? 2 : 0) | (d.compressed ? 4 : 0)));
        str(o, d.defaultValue);
    }
    u32(o, std::uint32_t(c.indexes.size()));
    for (const schema::IndexDesign& d : c.indexes) {
        str(o, d.name);
        u32(o, std::uint32_t(d.columns.size()));
        for (const auto& [name, ascending] : d.columns) {
            str(o, name);
            o.push_back(char(ascending ? 1 : 0));
        }
        o.push_back(char((d.primaryKey ? 1 : 0) | (d.unique ? 2 : 0) | (d.ignoreNulls ? 4 : 0) | (d.required ? 8 : 0)));
    }
    u32(o, std::uint32_t(c.foreignKeys.size()));
    for (const schema::ForeignKeyDesign& d : c.foreignKeys) {
        str(o, d.name);
        u32(o, std::uint32_t(d.columns.size()));
        for (const std::string& n : d.columns)
            str(o, n);
        str(o, d.referencedTable);
        u32(o, std::uint32_t(d.referencedColumns.size()));
        for (const std::string& n : d.referencedColumns)
            str(o, n);
        o.push_back(char((d.cascadeUpdates ? 1 : 0) | (d.cascadeDeletes ? 2 : 0) | (d.deleteSetsNull ? 4 : 0)));
    }
    str(o, c.name);
    std::uint64_t bits;
    std::memcpy(&bits, &c.now, 8);
    u64(o, bits);
    return o;
}

schema::SchemaChange decodeSchema(std::string_view payload)
{
    Reader r{payload};
    schema::SchemaChange c;
    r.need(1);
    const std::uint8_t op = std::uint8_t(r.s[r.at++]);
    if (op < 1 || op > std::uint8_t(schema::SchemaOp::DropConstraint))
        throw FormatError("unknown schema change");
    c.op = schema::SchemaOp(op);
    auto byte = [&r] {
        r.need(1);
        return std::uint8_t(r.s[r.at++]);
    };
    c.table = r.str();
    c.columns.resize(r.count(25));
    for (schema::ColumnDesign& d : c.columns) {
        d.name = r.str();
        d.type = int(r.u32());
        d.size = int(r.u32());
        d.precision = int(r.u32());
        d.scale = int(r.u32());
        d.seed = std::int32_t(r.u32());
        const std::uint8_t flags = byte();
        d.autoNumber = flags & 1;
        d.required = flags & 2;
        d.compressed = flags & 4;
        d.defaultValue = r.str();
    }
    c.indexes.resize(r.count(9));
    for (schema::IndexDesign& d : c.indexes) {
        d.name = r.str();
        d.columns.resize(r.count(5));
        for (auto& [name, ascending] : d.columns) {
            name = r.str();
            ascending = byte() != 0;
        }
        const std::uint8_t flags = byte();
        d.primaryKey = flags & 1;
        d.unique = flags & 2;
        d.ignoreNulls = flags & 4;
        d.required = flags & 8;
    }
    c.foreignKeys.resize(r.count(17));
    for (schema::ForeignKeyDesign& d : c.foreignKeys) {
        d.name = r.str();
        d.columns.resize(r.count(4));
        for (std::string& n : d.columns)
            n = r.str();
        d.referencedTable = r.str();
        d.referencedColumns.resize(r.count(4));
        for (std::string& n : d.referencedColumns)
            n = r.str();
        const std::uint8_t flags = byte();
        d.cascadeUpdates = flags & 1;
        d.cascadeDeletes = flags & 2;
        d.deleteSetsNull = flags & 4;
    }
    c.name = r.str();
    const std::uint64_t bits = r.u64();
    std::memcpy(&c.now, &bits, 8);
    r.end();
    return c;
}

std::string encodeTable(const TableChanges& t)
{
    std::string o;
    str(o, t.table);
    u32(o, std::uint32_t(t.deletes.size()));
    for (RowPointer p : t.deletes)
        ptr(o, p);
    u32(o, std::uint32_t(t.updates.size()));
    for (const RowUpdate& u : t.updates) {
        ptr(o, u.where);
        row(o, u.row);
    }
    u32(o, std::uint32_t(t.inserts.size()));
    for (const wire::Row& r : t.inserts)
        row(o, r);
    return o;
}

TableChanges decodeTable(std::string_view payload)
{
    Reader r{payload};
    TableChanges t;
    t.table = r.str();
    t.deletes.resize(r.count(4));
    for (RowPointer& p : t.deletes)
        p = r.ptr();
    t.updates.resize(r.count(8));
    for (RowUpdate& u : t.updates) {
        u.where = r.ptr();
        u.row = r.row();
    }
    t.inserts.resize(r.count(4));
    for (wire::Row& row : t.inserts)
        row = r.row();
    r.end();
    return t;
}

std::string encodeResult(const TableResult& t)
{
    std::string o;
    str(o, t.table);
    u64(o, t.deleted);
    u64(o, t.updated);
    u64(o, t.inserted);
    u32(o, t.rowCount);
    u32(o, t.autoNumber);
    u32(o, std::uint32_t(t.insertedRows.size()));
    for (const RowUpdate& u : t.insertedRows) {
        ptr(o, u.where);
        row(o, u.row);
    }
    return o;
}

TableResult decodeResult(std::string_view payload)
{
    Reader r{payload};
    TableResult t;
    t.table = r.str();
    t.deleted = r.u64();
    t.updated = r.u64();
    t.inserted = r.u64();
    t.rowCount = r.u32();
    t.autoNumber = r.u32();
    t.insertedRows.resize(r.count(8));
    for (RowUpdate& u : t.insertedRows) {
        u.where = r.ptr();
        u.row = r.row();
    }
    r.end();
    return t;
}

std::string encodeError(ErrorCode code, std::string_view detail)
{
    std::string o(1, char(code));
    o.append(detail);
    return o;
}

ErrorCode decodeError(std::string_view payload, std::string& detail)
{
    if (payload.empty())
        throw FormatError("empty error record");
    detail.assign(payload.substr(1));
    return ErrorCode(std::uint8_t(payload[0]));
}

} // namespace sorvane::jetfile::changewire
