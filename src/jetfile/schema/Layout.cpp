#include "jetfile/schema/Layout.h"

#include "jetfile/Refused.h"
#include "jetfile/TableDef.h"
#include "jetfile/index/Unicode.h"

#include <algorithm>

namespace sorvane::jetfile::schema {

namespace {

constexpr int kMaxColumns = 255;
constexpr int kMaxText = 255;

bool isText(int type) { return type == coltype::Text || type == coltype::Memo; }

// The end of the fixed part of a row: past every fixed column but those left
// out (Booleans live in the null mask).
int fixedEnd(const Definition& def, int except = -1)
{
    int end = 0;
    for (const ColumnBlock& c : def.columns)
        if (c.fixed() && c.type() != coltype::Bool && c.number() != except)
            end = std::max(end, c.fixedOffset() + c.length());
    return end;
}

void describe(ColumnBlock& c, const ColumnDesign& d, const FileTraits& t)
{
    const bool jet3 = t.format.jetVersion == 3;
    const std::string quoted = "字段“" + d.name + "”";
    switch (d.type) {
    case coltype::Bool:
    case coltype::Byte:
    case coltype::Int:
    case coltype::Long:
    case coltype::Currency:
    case coltype::Single:
    case coltype::Double:
    case coltype::DateTime:
    case coltype::Guid:
    case coltype::Text:
    case coltype::Memo:
    case coltype::Ole:
    case coltype::Binary: break;
    case coltype::Numeric:
        if (jet3)
            throw Refused(quoted + "：Jet 3 格式的文件没有小数（DECIMAL）类型");
        break;
    default: throw Refused(quoted + "的类型不是 Jet 能创建的类型");
    }
    if (d.autoNumber && d.type != coltype::Long && d.type != coltype::Guid)
        throw Refused(quoted + "：只有长整型和同步复制 ID（GUID）字段可以是自动编号");
    int length = coltype::fixedLength(d.type);
    if (d.type == coltype::Text || d.type == coltype::Binary) {
        const int size = d.size == 0 ? kMaxText : d.size;
        if (size < 1 || size > kMaxText)
            throw Refused(quoted + "的字段大小必须在 1 到 255 之间");
        length = d.type == coltype::Text && !jet3 ? 2 * size : size;
    }
    if (d.type == coltype::Numeric && (d.precision < 1 || d.precision > 28 || d.scale < 0 || d.scale > d.precision))
        throw Refused(quoted + "的精度必须在 1 到 28 之间，小数位数在 0 到精度之间");
    const bool fixed = coltype::fixedLength(d.type) != 0;
    int flags = kUpdatableColumn;
    if (fixed)
        flags |= kFixedColumn;
    if (d.autoNumber && d.type == coltype::Long)
        flags |= kAutoLongColumn;
    if (d.autoNumber && d.type == coltype::Guid)
        flags |= kAutoGuidColumn;
    c.setType(d.type);
    c.setFlags(flags);
    c.setLength(length);
    c.setExtFlags(!jet3 && isText(d.type) && d.compressed ? kCompressedText : 0);
    if (jet3) {
        // Access 97 writes the sort order and the code page into every column.
        c.setSortOrder(t.sortLcid, 0);
        c.setCodePage(t.codePage);
        put16(c.raw, 7, t.jet3FileFlag);
    } else if (d.type == coltype::Numeric) {
        c.setSortOrder(0, 0);
        c.setPrecisionScale(d.precision, d.scale);
    } else if (isText(d.type)) {
        c.setSortOrder(t.sortLcid, t.sortVersion);
    } else {
        c.setSortOrder(0x409, 0); // what Access writes for columns without text
    }
    if (!jet3)
        put32(c.raw, 1, t.tag);
}

char32_t folded(char32_t c) { return c >= U'a' && c <= U'z' ? c - 32 : c; }

int rank(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return 1;
    if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || c > 0x7f)
        return 2;
    return 0;
}

} // namespace

FileTraits fileTraits(PageStore& store, int codePage, std::uint32_t headerSortOrder)
{
    FileTraits t;
    t.format = store.format();
    t.codePage = std::uint16_t(codePage > 0 ? codePage : 1252);
    const Definition catalogue = Definition::read(store, 2, codePage);
    t.tag = catalogue.tag();
    t.sortLcid = std::uint16_t(headerSortOrder & 0xffff);
    if (t.sortLcid == 0)
        t.sortLcid = 0x409;
    for (const ColumnBlock& c : catalogue.columns) {
        if (t.format.jetVersion == 3)
            t.jet3FileFlag = u16(c.raw, 7);
        else if (c.type() == coltype::Text && c.sortLcid() == t.sortLcid)
            t.sortVersion = c.sortVersion();
    }
    return t;
}

void checkName(const std::string& name, const std::string& what)
{
    std::u32string cps;
    if (!index::utf8ToCodePoints(name, cps))
        throw Refused(what + "不是有效的文本");
    if (cps.empty())
        throw Refused(what + "不能为空");
    const std::string named = what + "“" + name + "”";
    if (cps.size() > 64)
        throw Refused(named + "超过 64 个字符");
    if (cps.front() == U' ')
        throw Refused(named + "不能以空格开头");
    for (char32_t c : cps)
        if (c < 0x20 || c == U'.' || c == U'!' || c == U'`' || c == U'[' || c == U']')
            throw Refused(named + "含有名称中不允许的字符（. ! ` [ ] 或控制字符）");
}

int addColumn(Definition& def, const ColumnDesign& d, const FileTraits& t)
{
    checkName(d.name, "字段名");
    if (def.columnNamed(d.name))
        throw Refused("表中已有名为“" + d.name + "”的字段");
    if (int(def.columns.size()) >= kMaxColumns)
        throw Refused("表的字段不能超过 255 个");
    ColumnBlock c = ColumnBlock::blank(t.format);
    c.name = d.name;
    describe(c, d, t);
    const int number = def.maxColumns();
    c.setNumber(number);
    int id = 0;
    for (const ColumnBlock& other : def.columns)
        id = std::max(id, other.columnId() + 1);
    c.setColumnId(id);
    if (c.fixed()) {
        c.setFixedOffset(c.type() == coltype::Bool ? 0 : fixedEnd(def));
        c.setVarIndex(def.varColumns());
    } else {
        c.setVarIndex(def.varColumns());
        def.setVarColumns(def.varColumns() + 1);
    }
    def.setMaxColumns(number + 1);
    def.columns.push_back(std::move(c));
    return number;
}

void redefineColumn(Definition& def, int number, const ColumnDesign& d, const FileTraits& t)
{
    ColumnBlock* c = def.column(number);
    if (!c)
        throw Damaged("column to redefine not found");
    const int oldEnd = fixedEnd(def);
    describe(*c, d, t);
    // A new place, past everything the old rows hold: read under the new
    // layout, an old row has no value there (it is written again anyway).
    if (c->fixed()) {
        c->setFixedOffset(c->type() == coltype::Bool ? 0 : oldEnd);
        c->setVarIndex(def.varColumns());
    } else {
        c->setFixedOffset(0);
        c->setVarIndex(def.varColumns());
        def.setVarColumns(def.varColumns() + 1);
    }
    // A row's column count less its variable slots is what readers take as
    // its number of fixed columns: the old place counts as a column dropped.
    int fixedColumns = 0;
    for (const ColumnBlock& b : def.columns)
        fixedColumns += b.fixed();
    if (def.maxColumns() < def.varColumns() + fixedColumns)
        def.setMaxColumns(def.varColumns() + fixedColumns);
}

std::uint8_t indexFlags(const IndexDesign& d, const Format& f)
{
    std::uint8_t flags = 0;
    if (d.primaryKey || d.unique)
        flags |= 0x01;
    if (d.ignoreNulls)
        flags |= 0x02;
    if (d.primaryKey || d.required)
        flags |= 0x08;
    if (f.jetVersion >= 4)
        flags |= 0x80;
    return flags;
}

int compareIndexNames(const std::string& a, const std::string& b)
{
    std::u32string x, y;
    if (!index::utf8ToCodePoints(a, x) || !index::utf8ToCodePoints(b, y))
        return a.compare(b);
    for (std::size_t i = 0; i < x.size() && i < y.size(); ++i) {
        const int rx = rank(x[i]), ry = rank(y[i]);
        if (rx != ry)
            return rx - ry;
        const char32_t fx = folded(x[i]), fy = folded(y[i]);
        if (fx != fy)
            return fx < fy ? -1 : 1;
    }
    return x.size() == y.size() ? 0 : (x.size() < y.size() ? -1 : 1);
}

void sortLogicalIndexes(Definition& def)
{
    std::stable_sort(
        def.logicalIndexes.begin(), def.logicalIndexes.end(),
        [](const LogicalIndexBlock& a, const LogicalIndexBlock& b) { return compareIndexNames(a.name, b.name) < 0; });
}

std::string typeName(int type)
{
    switch (type) {
    case coltype::Bool: return "是/否";
    case coltype::Byte: return "字节";
    case coltype::Int: return "整型";
    case coltype::Long: return "长整型";
    case coltype::Currency: return "货币";
    case coltype::Single: return "单精度型";
    case coltype::Double: return "双精度型";
    case coltype::DateTime: return "日期/时间";
    case coltype::Binary: return "二进制";
    case coltype::Text: return "文本";
    case coltype::Ole: return "OLE 对象";
    case coltype::Memo: return "备注";
    case coltype::Guid: return "同步复制 ID";
    case coltype::Numeric: return "小数";
    default: return "类型 " + std::to_string(type);
    }
}

} // namespace sorvane::jetfile::schema
