#include "jetfile/index/IndexDefinition.h"

#include "jetfile/Text.h"
#include "jetfile/index/Unicode.h"

#include <algorithm>

namespace sorvane::jetfile::index {

namespace {

bool jet4(const Format& f) { return f.jetVersion >= 4; }

// Ten column slots; an unused slot has column number 0xFFFF.
constexpr int kColumnSlots = 10;
constexpr std::uint16_t kNoColumn = 0xFFFF;

RealIndex readReal(ConstBytes b, std::size_t at, const Format& f)
{
    RealIndex r;
    r.definitionAt = at;
    std::size_t p = at + (jet4(f) ? 4 : 0); // Jet 4 starts the entry with a structure tag
    for (int i = 0; i < kColumnSlots; ++i, p += 3) {
        const std::uint16_t column = u16(b, p);
        const std::uint8_t order = u8(b, p + 2);
        if (column == kNoColumn)
            continue;
        r.columns.push_back({int(column), order != 0});
    }
    r.usageMap = u32(b, p);
    r.rootPage = u32(b, p + 4);
    p += 8;
    if (jet4(f))
        p += 4; // four bytes nobody has found a meaning for
    r.flags = u8(b, p);
    if (r.columns.empty())
        throw Damaged("index without columns");
    return r;
}

LogicalIndex readLogical(ConstBytes b, std::size_t at, const Format& f)
{
    LogicalIndex l;
    l.definitionAt = at;
    const std::size_t p = at + (jet4(f) ? 4 : 0);
    l.number = int(u32(b, p));
    l.realIndex = int(u32(b, p + 4));
    l.relatedTableType = u8(b, p + 8);
    l.relatedIndex = std::int32_t(u32(b, p + 9));
    l.relatedTablePage = u32(b, p + 13);
    l.cascadeUpdates = u8(b, p + 17);
    l.cascadeDeletes = u8(b, p + 18);
    const std::uint8_t type = u8(b, p + 19);
    if (type > 2)
        throw Damaged("unknown logical index type");
    l.type = LogicalIndexType(type);
    return l;
}

std::string readName(ConstBytes b, std::size_t& at, const Format& f, const NameDecoder& jet3Names)
{
    if (jet4(f))
        return readJet4Name(b, at);
    const std::size_t n = u8(b, at);
    requireRange(b, at + 1, n);
    const std::string_view raw(reinterpret_cast<const char*>(b.data() + at + 1), n);
    at += 1 + n;
    return jet3Names ? jet3Names(raw) : std::string(raw);
}

} // namespace

std::size_t realIndexCountersSize(const Format& f) { return jet4(f) ? 12 : 8; }
std::size_t realIndexEntrySize(const Format& f) { return jet4(f) ? 52 : 39; }
std::size_t logicalIndexEntrySize(const Format& f) { return jet4(f) ? 28 : 20; }
std::size_t realIndexCountersStart(const Format& f) { return jet4(f) ? 63 : 43; }

IndexSections parseIndexSections(ConstBytes tdef, std::size_t offset, int realCount, int logicalCount, const Format& f,
                                 const NameDecoder& jet3Names)
{
    // A TDEF holds at most a few hundred bytes per index; counts beyond what
    // the bytes could hold mean a damaged header, not a huge table.
    if (realCount < 0 || logicalCount < 0 || std::size_t(realCount) * realIndexEntrySize(f) > tdef.size()
        || std::size_t(logicalCount) * logicalIndexEntrySize(f) > tdef.size())
        throw Damaged("index count out of range");

    IndexSections s;
    std::size_t counters = realIndexCountersStart(f);
    std::size_t at = offset;
    for (int i = 0; i < realCount; ++i) {
        RealIndex r = readReal(tdef, at, f);
        r.number = i;
        r.countersAt = counters;
        r.counter1 = u32(tdef, counters);
        r.counter2 = u32(tdef, counters + 4);
        counters += realIndexCountersSize(f);
        at += realIndexEntrySize(f);
        s.real.push_back(std::move(r));
    }
    for (int i = 0; i < logicalCount; ++i) {
        LogicalIndex l = readLogical(tdef, at, f);
        if (l.realIndex < 0 || l.realIndex >= realCount)
            throw Damaged("logical index names no real index");
        at += logicalIndexEntrySize(f);
        s.logical.push_back(std::move(l));
    }
    for (auto& l : s.logical)
        l.name = readName(tdef, at, f, jet3Names);
    s.end = at;
    return s;
}

namespace {

void append16(std::vector<std::uint8_t>& out, std::uint16_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void append32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

// The structure tags Jet 4 puts at the head of each entry.
constexpr std::uint32_t kRealIndexTag = 1923, kLogicalIndexTag = 1625;

} // namespace

std::vector<std::uint8_t> encodeIndexSections(const IndexSections& s, const Format& f, const NameEncoder& jet3Names)
{
    std::vector<std::uint8_t> out;
    for (const RealIndex& r : s.real) {
        if (r.columns.empty() || r.columns.size() > std::size_t(kColumnSlots))
            throw Damaged("an index has 1 to 10 columns");
        if (jet4(f))
            append32(out, kRealIndexTag);
        for (int i = 0; i < kColumnSlots; ++i) {
            const bool used = std::size_t(i) < r.columns.size();
            append16(out, used ? std::uint16_t(r.columns[i].columnNumber) : kNoColumn);
            out.push_back(used && r.columns[i].ascending ? 1 : 0);
        }
        append32(out, r.usageMap);
        append32(out, r.rootPage);
        if (jet4(f))
            append32(out, 0);
        out.push_back(r.flags);
        if (jet4(f))
            out.insert(out.end(), 5, 0);
    }
    for (const LogicalIndex& l : s.logical) {
        if (jet4(f))
            append32(out, kLogicalIndexTag);
        append32(out, std::uint32_t(l.number));
        append32(out, std::uint32_t(l.realIndex));
        out.push_back(l.relatedTableType);
        append32(out, std::uint32_t(l.relatedIndex));
        append32(out, l.relatedTablePage);
        out.push_back(l.cascadeUpdates);
        out.push_back(l.cascadeDeletes);
        out.push_back(std::uint8_t(l.type));
        if (jet4(f))
            append32(out, 0);
    }
    for (const LogicalIndex& l : s.logical) {
        if (jet4(f)) {
            std::u32string chars;
            if (!utf8ToCodePoints(l.name, chars))
                throw Damaged("index name is not UTF-8");
            std::vector<std::uint8_t> units;
            for (char32_t c : chars) {
                if (c >= 0x10000) {
                    const char32_t v = c - 0x10000;
                    append16(units, std::uint16_t(0xD800 + (v >> 10)));
                    append16(units, std::uint16_t(0xDC00 + (v & 0x3FF)));
                } else {
                    append16(units, std::uint16_t(c));
                }
            }
            append16(out, std::uint16_t(units.size()));
            out.insert(out.end(), units.begin(), units.end());
        } else {
            std::string raw;
            if (!jet3Names || !jet3Names(l.name, raw) || raw.size() > 0xFF)
                throw Damaged("index name has no form in the file's code page");
            out.push_back(std::uint8_t(raw.size()));
            out.insert(out.end(), raw.begin(), raw.end());
        }
    }
    return out;
}

void writeIndexCounters(MutableBytes tdef, const RealIndex& r, const Format& f)
{
    put32(tdef, r.countersAt, r.counter1);
    put32(tdef, r.countersAt + 4, r.counter2);
    if (jet4(f))
        put32(tdef, r.countersAt + 8, 0);
}

std::vector<const LogicalIndex*> logicalIndexesOf(const IndexSections& s, int realIndex)
{
    std::vector<const LogicalIndex*> out;
    for (const auto& l : s.logical)
        if (l.realIndex == realIndex)
            out.push_back(&l);
    std::stable_sort(out.begin(), out.end(), [](const LogicalIndex* a, const LogicalIndex* b) {
        auto rank = [](const LogicalIndex* l) { return l->primaryKey() ? 0 : l->foreignKey() ? 2 : 1; };
        return rank(a) < rank(b);
    });
    return out;
}

std::string displayName(const IndexSections& s, int realIndex)
{
    const auto named = logicalIndexesOf(s, realIndex);
    return named.empty() ? std::string() : named.front()->name;
}

} // namespace sorvane::jetfile::index
