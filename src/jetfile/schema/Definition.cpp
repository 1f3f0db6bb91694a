#include "jetfile/schema/Definition.h"

#include "jetfile/Refused.h"
#include "jetfile/TableDef.h"
#include "jetfile/Text.h"
#include "jetfile/index/Unicode.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace sorvane::jetfile::schema {

namespace {

constexpr std::uint8_t kTableDefPage = 0x02;
constexpr std::uint16_t kEndOfMaps = 0xffff;

struct HeaderOffsets {
    std::size_t rows, autoNumber, tableType, maxCols, varCols, colCount, logicalCount, realCount, owned, free, size;
};

HeaderOffsets headerOffsets(bool jet3)
{
    if (jet3)
        return {12, 16, 20, 21, 23, 25, 27, 31, 35, 39, 43};
    return {16, 20, 40, 41, 43, 45, 47, 51, 55, 59, 63};
}

std::size_t columnBlockSize(bool jet3) { return jet3 ? 18 : 25; }
std::size_t countersSize(bool jet3) { return jet3 ? 8 : 12; }
std::size_t realBlockSize(bool jet3) { return jet3 ? 39 : 52; }
std::size_t logicalBlockSize(bool jet3) { return jet3 ? 20 : 28; }

// Column block fields: Jet 3 offset, Jet 4 offset.
struct Field {
    std::size_t jet3, jet4;
    std::size_t at(bool j3) const { return j3 ? jet3 : jet4; }
};
constexpr Field kNumber{1, 5}, kVarIndex{3, 7}, kColumnId{5, 9}, kPrecision{11, 11}, kScale{12, 12}, kFlags{13, 15},
    kFixedOffset{14, 21}, kLength{16, 23}, kSortLcid{9, 11};

// Real index fields (after Jet 4's tag).
std::size_t realBase(bool jet3) { return jet3 ? 0 : 4; }
std::size_t realFlagsAt(bool jet3) { return jet3 ? 38 : 46; }

std::string decodeName(ConstBytes d, std::size_t& at, bool jet3, CodePageText& codePage)
{
    if (jet3) {
        const std::size_t n = u8(d, at);
        requireRange(d, at + 1, n);
        std::string s = codePage.decode(std::string_view(reinterpret_cast<const char*>(d.data() + at + 1), n));
        at += 1 + n;
        return s;
    }
    return readJet4Name(d, at);
}

void encodeName(std::vector<std::uint8_t>& out, const std::string& name, bool jet3, CodePageText& codePage)
{
    if (jet3) {
        std::string bytes;
        if (!codePage.encode(name, bytes))
            throw Refused("名称“" + name + "”含有文件的代码页无法表示的字符");
        if (bytes.empty() || bytes.size() > 64)
            throw Refused("名称“" + name + "”的长度不在 1 到 64 个字符之间");
        out.push_back(std::uint8_t(bytes.size()));
        out.insert(out.end(), bytes.begin(), bytes.end());
        return;
    }
    std::u16string units;
    if (!utf8ToUtf16(name, units))
        throw Refused("名称“" + name + "”不是有效的文本");
    if (units.empty() || units.size() > 64)
        throw Refused("名称“" + name + "”的长度不在 1 到 64 个字符之间");
    const std::size_t n = units.size() * 2;
    out.push_back(std::uint8_t(n));
    out.push_back(std::uint8_t(n >> 8));
    for (char16_t c : units) {
        out.push_back(std::uint8_t(c));
        out.push_back(std::uint8_t(c >> 8));
    }
}

void append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& part)
{
    out.insert(out.end(), part.begin(), part.end());
}

char32_t folded(char32_t c)
{
    if (c >= U'a' && c <= U'z')
        return c - 32;
    if (c >= 0xe0 && c <= 0xfe && c != 0xf7)
        return c - 32;
    return c;
}

} // namespace

// ---- column blocks

ColumnBlock ColumnBlock::blank(const Format& f)
{
    ColumnBlock c;
    c.jet3 = f.jetVersion == 3;
    c.raw.assign(columnBlockSize(c.jet3), 0);
    return c;
}

int ColumnBlock::type() const { return raw[0]; }
void ColumnBlock::setType(int v) { raw[0] = std::uint8_t(v); }
int ColumnBlock::number() const { return u16(raw, kNumber.at(jet3)); }
void ColumnBlock::setNumber(int v) { put16(raw, kNumber.at(jet3), std::uint16_t(v)); }
int ColumnBlock::varIndex() const { return u16(raw, kVarIndex.at(jet3)); }
void ColumnBlock::setVarIndex(int v) { put16(raw, kVarIndex.at(jet3), std::uint16_t(v)); }
int ColumnBlock::columnId() const { return u16(raw, kColumnId.at(jet3)); }
void ColumnBlock::setColumnId(int v) { put16(raw, kColumnId.at(jet3), std::uint16_t(v)); }
int ColumnBlock::flags() const { return raw[kFlags.at(jet3)]; }
void ColumnBlock::setFlags(int v) { raw[kFlags.at(jet3)] = std::uint8_t(v); }
int ColumnBlock::extFlags() const { return jet3 ? 0 : raw[16]; }
void ColumnBlock::setExtFlags(int v)
{
    if (!jet3)
        raw[16] = std::uint8_t(v);
}
int ColumnBlock::fixedOffset() const { return u16(raw, kFixedOffset.at(jet3)); }
void ColumnBlock::setFixedOffset(int v) { put16(raw, kFixedOffset.at(jet3), std::uint16_t(v)); }
int ColumnBlock::length() const { return u16(raw, kLength.at(jet3)); }
void ColumnBlock::setLength(int v) { put16(raw, kLength.at(jet3), std::uint16_t(v)); }
int ColumnBlock::precision() const { return raw[kPrecision.at(jet3)]; }
int ColumnBlock::scale() const { return raw[kScale.at(jet3)]; }
void ColumnBlock::setPrecisionScale(int precision, int scale)
{
    raw[kPrecision.at(jet3)] = std::uint8_t(precision);
    raw[kScale.at(jet3)] = std::uint8_t(scale);
}
std::uint16_t ColumnBlock::sortLcid() const { return u16(raw, kSortLcid.at(jet3)); }
std::uint8_t ColumnBlock::sortVersion() const { return jet3 ? 0 : raw[14]; }
void ColumnBlock::setSortOrder(std::uint16_t lcid, std::uint8_t version)
{
    put16(raw, kSortLcid.at(jet3), lcid);
    if (!jet3)
        raw[14] = version;
}
void ColumnBlock::setCodePage(std::uint16_t codePage)
{
    if (jet3)
        put16(raw, 11, codePage);
}

// ---- real indexes

RealIndexBlock RealIndexBlock::blank(const Format& f)
{
    RealIndexBlock r;
    r.jet3 = f.jetVersion == 3;
    r.counters.assign(countersSize(r.jet3), 0);
    r.raw.assign(realBlockSize(r.jet3), 0);
    if (!r.jet3)
        put32(r.raw, 0, 0x0783); // the tag every Jet 4 index column block carries
    r.setColumns({});
    return r;
}

std::vector<std::pair<int, bool>> RealIndexBlock::columns() const
{
    std::vector<std::pair<int, bool>> out;
    for (std::size_t k = 0, at = realBase(jet3); k < 10; ++k, at += 3) {
        const int col = u16(raw, at);
        if (col != 0xffff)
            out.push_back({col, raw[at + 2] != 0});
    }
    return out;
}

void RealIndexBlock::setColumns(const std::vector<std::pair<int, bool>>& cols)
{
    for (std::size_t k = 0, at = realBase(jet3); k < 10; ++k, at += 3) {
        if (k < cols.size()) {
            put16(raw, at, std::uint16_t(cols[k].first));
            raw[at + 2] = cols[k].second ? 1 : 0;
        } else {
            put16(raw, at, 0xffff);
            raw[at + 2] = 0;
        }
    }
}

std::uint32_t RealIndexBlock::usageMap() const { return u32(raw, realBase(jet3) + 30); }
void RealIndexBlock::setUsageMap(std::uint32_t v) { put32(raw, realBase(jet3) + 30, v); }
std::uint32_t RealIndexBlock::rootPage() const { return u32(raw, realBase(jet3) + 34); }
void RealIndexBlock::setRootPage(std::uint32_t v) { put32(raw, realBase(jet3) + 34, v); }
std::uint8_t RealIndexBlock::flags() const { return raw[realFlagsAt(jet3)]; }
void RealIndexBlock::setFlags(std::uint8_t v) { raw[realFlagsAt(jet3)] = v; }

// ---- logical indexes

LogicalIndexBlock LogicalIndexBlock::blank(const Format& f)
{
    LogicalIndexBlock l;
    l.jet3 = f.jetVersion == 3;
    l.raw.assign(logicalBlockSize(l.jet3), 0);
    // What Access writes for an index that is not one side of a relationship.
    l.setRelation(0, -1, 0, 4, 4);
    return l;
}

namespace {
std::size_t logicalBase(bool jet3) { return jet3 ? 0 : 4; }
} // namespace

int LogicalIndexBlock::number() const { return int(u32(raw, logicalBase(jet3))); }
void LogicalIndexBlock::setNumber(int v) { put32(raw, logicalBase(jet3), std::uint32_t(v)); }
int LogicalIndexBlock::realIndex() const { return int(u32(raw, logicalBase(jet3) + 4)); }
void LogicalIndexBlock::setRealIndex(int v) { put32(raw, logicalBase(jet3) + 4, std::uint32_t(v)); }
std::uint8_t LogicalIndexBlock::relatedTableType() const { return raw[logicalBase(jet3) + 8]; }
std::int32_t LogicalIndexBlock::relatedIndex() const { return std::int32_t(u32(raw, logicalBase(jet3) + 9)); }
std::uint32_t LogicalIndexBlock::relatedTablePage() const { return u32(raw, logicalBase(jet3) + 13); }
std::uint8_t LogicalIndexBlock::cascadeUpdates() const { return raw[logicalBase(jet3) + 17]; }
std::uint8_t LogicalIndexBlock::cascadeDeletes() const { return raw[logicalBase(jet3) + 18]; }
void LogicalIndexBlock::setRelation(std::uint8_t tableType, std::int32_t index, std::uint32_t tablePage,
                                    std::uint8_t updates, std::uint8_t deletes)
{
    const std::size_t b = logicalBase(jet3);
    raw[b + 8] = tableType;
    put32(raw, b + 9, std::uint32_t(index));
    put32(raw, b + 13, tablePage);
    raw[b + 17] = updates;
    raw[b + 18] = deletes;
}
std::uint8_t LogicalIndexBlock::indexType() const { return raw[logicalBase(jet3) + 19]; }
void LogicalIndexBlock::setIndexType(std::uint8_t v) { raw[logicalBase(jet3) + 19] = v; }

// ---- the definition

Definition Definition::read(PageStore& store, std::uint32_t firstPage, int codePage)
{
    Definition def;
    def.format = store.format();
    const bool jet3 = def.format.jetVersion == 3;
    const std::vector<std::uint8_t> joined = joinDefinitionPages(store, firstPage, def.pages);
    const std::size_t length = u32(joined, 8);
    const HeaderOffsets h = headerOffsets(jet3);
    if (length < h.size || length > joined.size())
        throw Damaged("table definition length out of range");
    const ConstBytes d(joined.data(), length);
    def.header.assign(d.begin(), d.begin() + std::ptrdiff_t(h.size));
    const int colCount = u16(d, h.colCount);
    const std::uint32_t logical = u32(d, h.logicalCount), real = u32(d, h.realCount);
    if (real > 1000 || logical > 1000 || std::size_t(colCount) * columnBlockSize(jet3) > length)
        throw Damaged("table definition counts out of range");

    std::size_t at = h.size;
    for (std::uint32_t i = 0; i < real; ++i) {
        RealIndexBlock r;
        r.jet3 = jet3;
        requireRange(d, at, countersSize(jet3));
        r.counters.assign(d.begin() + std::ptrdiff_t(at), d.begin() + std::ptrdiff_t(at + countersSize(jet3)));
        at += countersSize(jet3);
        def.realIndexes.push_back(std::move(r));
    }
    for (int i = 0; i < colCount; ++i) {
        ColumnBlock c;
        c.jet3 = jet3;
        requireRange(d, at, columnBlockSize(jet3));
        c.raw.assign(d.begin() + std::ptrdiff_t(at), d.begin() + std::ptrdiff_t(at + columnBlockSize(jet3)));
        at += columnBlockSize(jet3);
        def.columns.push_back(std::move(c));
    }
    CodePageText names(codePage);
    for (ColumnBlock& c : def.columns)
        c.name = decodeName(d, at, jet3, names);
    for (RealIndexBlock& r : def.realIndexes) {
        requireRange(d, at, realBlockSize(jet3));
        r.raw.assign(d.begin() + std::ptrdiff_t(at), d.begin() + std::ptrdiff_t(at + realBlockSize(jet3)));
        at += realBlockSize(jet3);
    }
    for (std::uint32_t i = 0; i < logical; ++i) {
        LogicalIndexBlock l;
        l.jet3 = jet3;
        requireRange(d, at, logicalBlockSize(jet3));
        l.raw.assign(d.begin() + std::ptrdiff_t(at), d.begin() + std::ptrdiff_t(at + logicalBlockSize(jet3)));
        at += logicalBlockSize(jet3);
        def.logicalIndexes.push_back(std::move(l));
    }
    for (LogicalIndexBlock& l : def.logicalIndexes)
        l.name = decodeName(d, at, jet3, names);
    for (;;) {
        const std::uint16_t col = u16(d, at);
        if (col == kEndOfMaps) {
            at += 2;
            break;
        }
        def.longValueMaps.push_back({col, u32(d, at + 2), u32(d, at + 6)});
        at += 10;
    }
    if (at != length)
        throw Damaged("table definition longer than its parts");
    for (const LogicalIndexBlock& l : def.logicalIndexes)
        if (l.realIndex() < 0 || std::uint32_t(l.realIndex()) >= real)
            throw Damaged("logical index names no real index");
    return def;
}

Definition Definition::blank(const Format& f, std::uint32_t tag)
{
    Definition def;
    def.format = f;
    const bool jet3 = f.jetVersion == 3;
    def.header.assign(headerOffsets(jet3).size, 0);
    def.header[0] = kTableDefPage;
    def.header[1] = 1;
    if (jet3) {
        def.header[2] = 'V';
        def.header[3] = 'C';
    } else {
        put32(def.header, 12, tag);
        def.header[24] = 1; // every Jet 4 definition seen has it
    }
    def.header[headerOffsets(jet3).tableType] = kUserTable;
    return def;
}

std::vector<std::uint8_t> Definition::bytes(int codePage) const
{
    const bool jet3 = format.jetVersion == 3;
    const HeaderOffsets h = headerOffsets(jet3);
    CodePageText names(codePage);
    std::vector<std::uint8_t> out = header;
    put16(out, h.colCount, std::uint16_t(columns.size()));
    put32(out, h.logicalCount, std::uint32_t(logicalIndexes.size()));
    put32(out, h.realCount, std::uint32_t(realIndexes.size()));
    for (const RealIndexBlock& r : realIndexes)
        append(out, r.counters);
    for (const ColumnBlock& c : columns)
        append(out, c.raw);
    for (const ColumnBlock& c : columns)
        encodeName(out, c.name, jet3, names);
    for (const RealIndexBlock& r : realIndexes)
        append(out, r.raw);
    for (const LogicalIndexBlock& l : logicalIndexes)
        append(out, l.raw);
    for (const LogicalIndexBlock& l : logicalIndexes)
        encodeName(out, l.name, jet3, names);
    for (const LongValueMaps& m : longValueMaps) {
        const std::size_t at = out.size();
        out.resize(at + 10);
        put16(out, at, std::uint16_t(m.column));
        put32(out, at + 2, m.used);
        put32(out, at + 6, m.free);
    }
    out.push_back(0xff);
    out.push_back(0xff);
    put32(out, 8, std::uint32_t(out.size()));
    return out;
}

std::uint32_t Definition::tag() const { return format.jetVersion == 3 ? 0 : u32(header, 12); }
std::uint32_t Definition::rowCount() const { return u32(header, headerOffsets(format.jetVersion == 3).rows); }
void Definition::setRowCount(std::uint32_t v) { put32(header, headerOffsets(format.jetVersion == 3).rows, v); }
std::uint32_t Definition::autoNumber() const { return u32(header, headerOffsets(format.jetVersion == 3).autoNumber); }
void Definition::setAutoNumber(std::uint32_t v) { put32(header, headerOffsets(format.jetVersion == 3).autoNumber, v); }
std::uint8_t Definition::tableType() const { return header[headerOffsets(format.jetVersion == 3).tableType]; }
int Definition::maxColumns() const { return u16(header, headerOffsets(format.jetVersion == 3).maxCols); }
void Definition::setMaxColumns(int v)
{
    put16(header, headerOffsets(format.jetVersion == 3).maxCols, std::uint16_t(v));
}
int Definition::varColumns() const { return u16(header, headerOffsets(format.jetVersion == 3).varCols); }
void Definition::setVarColumns(int v)
{
    put16(header, headerOffsets(format.jetVersion == 3).varCols, std::uint16_t(v));
}
std::uint32_t Definition::ownedPages() const { return u32(header, headerOffsets(format.jetVersion == 3).owned); }
void Definition::setOwnedPages(std::uint32_t v) { put32(header, headerOffsets(format.jetVersion == 3).owned, v); }
std::uint32_t Definition::freePages() const { return u32(header, headerOffsets(format.jetVersion == 3).free); }
void Definition::setFreePages(std::uint32_t v) { put32(header, headerOffsets(format.jetVersion == 3).free, v); }

const ColumnBlock* Definition::column(int number) const
{
    for (const ColumnBlock& c : columns)
        if (c.number() == number)
            return &c;
    return nullptr;
}

ColumnBlock* Definition::column(int number)
{
    for (ColumnBlock& c : columns)
        if (c.number() == number)
            return &c;
    return nullptr;
}

const ColumnBlock* Definition::columnNamed(const std::string& name) const
{
    for (const ColumnBlock& c : columns)
        if (sameName(c.name, name))
            return &c;
    return nullptr;
}

void storeDefinition(PageStore& store, std::vector<std::uint32_t>& chain, const std::vector<std::uint8_t>& bytes)
{
    const Format& f = store.format();
    const std::size_t ps = f.pageSize;
    if (bytes.size() < 8)
        throw Damaged("table definition shorter than its page header");
    std::size_t pagesNeeded = 1;
    if (bytes.size() > ps)
        pagesNeeded += (bytes.size() - ps + (ps - 8) - 1) / (ps - 8);
    while (chain.size() < pagesNeeded)
        chain.push_back(store.allocatePage());
    while (chain.size() > pagesNeeded) {
        store.freePage(chain.back());
        chain.pop_back();
    }
    std::size_t at = 0;
    for (std::size_t k = 0; k < chain.size(); ++k) {
        MutableBytes p = store.writablePage(chain[k]);
        std::memset(p.data(), 0, p.size());
        std::size_t used;
        if (k == 0) {
            used = std::min(bytes.size(), ps);
            std::memcpy(p.data(), bytes.data(), used);
            at = used;
        } else {
            const std::size_t n = std::min(bytes.size() - at, ps - 8);
            std::memcpy(p.data() + 8, bytes.data() + at, n);
            at += n;
            used = 8 + n;
        }
        p[0] = kTableDefPage;
        p[1] = 1;
        if (f.jetVersion == 3) {
            p[2] = 'V';
            p[3] = 'C';
        } else {
            put16(p, 2, std::uint16_t(used + 8 <= ps ? ps - used - 8 : 0));
        }
        put32(p, 4, k + 1 < chain.size() ? chain[k + 1] : 0);
    }
}

bool sameName(const std::string& a, const std::string& b)
{
    std::u32string x, y;
    if (!index::utf8ToCodePoints(a, x) || !index::utf8ToCodePoints(b, y))
        return a == b;
    if (x.size() != y.size())
        return false;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (folded(x[i]) != folded(y[i]))
            return false;
    return true;
}

} // namespace sorvane::jetfile::schema
