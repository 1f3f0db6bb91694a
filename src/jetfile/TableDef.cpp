#include "jetfile/TableDef.h"

#include "jetfile/Text.h"
#include "wire/StoredValue.h"

#include <algorithm>
#include <set>

namespace sorvane::jetfile {

int coltype::fixedLength(int type) { return type == Bool ? 1 : int(wire::fixedValueLength(type)); }

namespace {

constexpr std::uint8_t kTableDefPage = 0x02;

struct Offsets {
    std::size_t rowCount, autoNumber, tableType, maxCols, varCols, colCount, logicalIdx, realIdx, owned, free;
    std::size_t realIdxEntry, columnsStart, columnEntry;
};

Offsets offsetsFor(const Format& f)
{
    if (f.jetVersion == 3)
        return {12, 16, 20, 21, 23, 25, 27, 31, 35, 39, 8, 43, 18};
    return {16, 20, 40, 41, 43, 45, 47, 51, 55, 59, 12, 63, 25};
}

} // namespace

int TableDef::fixedLength() const
{
    int n = 0;
    for (const Column& c : columns)
        if (c.fixed() && c.type != coltype::Bool)
            n = std::max(n, c.fixedOffset + c.length);
    return n;
}

const Column* TableDef::find(const std::string& column) const
{
    for (const Column& c : columns)
        if (c.name == column)
            return &c;
    return nullptr;
}

std::vector<std::uint8_t> joinDefinitionPages(PageStore& store, std::uint32_t first, std::vector<std::uint32_t>& pages)
{
    std::vector<std::uint8_t> joined;
    std::set<std::uint32_t> seen;
    for (std::uint32_t p = first; p != 0;) {
        if (!seen.insert(p).second || seen.size() > 4096)
            throw Damaged("table definition pages loop");
        const ConstBytes b = store.page(p);
        if (u8(b, 0) != kTableDefPage)
            throw Damaged("table definition page of another kind");
        pages.push_back(p);
        const std::size_t from = p == first ? 0 : 8;
        joined.insert(joined.end(), b.begin() + std::ptrdiff_t(from), b.end());
        p = u32(b, 4);
    }
    return joined;
}

TableDef readTableDef(PageStore& store, std::uint32_t page, int codePage)
{
    const Format& f = store.format();
    TableDef t;
    t.page = page;
    t.definition = joinDefinitionPages(store, page, t.pages);
    const ConstBytes d(t.definition);
    const Offsets o = offsetsFor(f);
    t.rowCount = u32(d, o.rowCount);
    t.autoNumber = u32(d, o.autoNumber);
    t.tableType = u8(d, o.tableType);
    t.maxColumns = u16(d, o.maxCols);
    t.varColumns = u16(d, o.varCols);
    const int colCount = u16(d, o.colCount);
    t.logicalIndexCount = u32(d, o.logicalIdx);
    t.realIndexCount = u32(d, o.realIdx);
    if (colCount > t.maxColumns || t.maxColumns > 4096 || t.realIndexCount > 1000 || t.logicalIndexCount > 1000)
        throw Damaged("table definition counts out of range");
    t.ownedPages = RowPointer::fromField(u32(d, o.owned));
    t.freeSpacePages = RowPointer::fromField(u32(d, o.free));

    std::size_t at = o.columnsStart + o.realIdxEntry * t.realIndexCount;
    const bool jet3 = f.jetVersion == 3;
    for (int i = 0; i < colCount; ++i) {
        const std::size_t c = at + o.columnEntry * std::size_t(i);
        requireRange(d, c, o.columnEntry);
        Column col;
        col.type = u8(d, c);
        if (jet3) {
            col.number = u16(d, c + 1);
            col.varIndex = u16(d, c + 3);
            col.precision = u8(d, c + 11);
            col.scale = u8(d, c + 12);
            col.flags = u8(d, c + 13);
            col.fixedOffset = u16(d, c + 14);
            col.length = u16(d, c + 16);
        } else {
            col.number = u16(d, c + 5);
            col.varIndex = u16(d, c + 7);
            col.precision = u8(d, c + 11);
            col.scale = u8(d, c + 12);
            col.flags = u8(d, c + 15);
            col.extFlags = u8(d, c + 16);
            col.fixedOffset = u16(d, c + 21);
            col.length = u16(d, c + 23);
        }
        if (col.number >= t.maxColumns)
            throw Damaged("column number past the table's columns");
        if (col.fixed() && col.type != coltype::Bool && col.fixedOffset + col.length > 4096)
            throw Damaged("fixed column past any row");
        if (!col.fixed() && col.varIndex >= std::max(t.varColumns, 1) + 4096)
            throw Damaged("variable column slot out of range");
        t.columns.push_back(col);
    }
    at += o.columnEntry * std::size_t(colCount);
    CodePageText names(codePage);
    for (Column& col : t.columns) {
        if (jet3) {
            const std::size_t n = u8(d, at);
            requireRange(d, at + 1, n);
            col.name = names.decode(std::string_view(reinterpret_cast<const char*>(d.data() + at + 1), n));
            at += 1 + n;
        } else {
            const std::size_t n = u16(d, at);
            requireRange(d, at + 2, n);
            col.name = decodeJet4Text(d.data() + at + 2, n);
            at += 2 + n;
        }
    }
    t.indexSectionsAt = at;
    std::set<int> numbers;
    for (const Column& col : t.columns)
        if (!numbers.insert(col.number).second)
            throw Damaged("two columns with one number");
    std::sort(t.columns.begin(), t.columns.end(), [](const Column& a, const Column& b) { return a.number < b.number; });
    return t;
}

void writeRowCount(PageStore& store, const TableDef& t, std::uint32_t rows)
{
    put32(store.writablePage(t.page), offsetsFor(store.format()).rowCount, rows);
}

void writeAutoNumber(PageStore& store, const TableDef& t, std::uint32_t last)
{
    put32(store.writablePage(t.page), offsetsFor(store.format()).autoNumber, last);
}

} // namespace sorvane::jetfile
