#include "jetfile/schema/SchemaApply.h"

#include "jetfile/Apply.h"
#include "jetfile/DataPage.h"
#include "jetfile/Header.h"
#include "jetfile/LongValue.h"
#include "jetfile/Refused.h"
#include "jetfile/RowCodec.h"
#include "jetfile/Rows.h"
#include "jetfile/Text.h"
#include "jetfile/UsageMap.h"
#include "jetfile/index/IndexKey.h"
#include "jetfile/index/IndexTree.h"
#include "jetfile/index/TableIndexes.h"
#include "jetfile/index/Unicode.h"
#include "jetfile/schema/Convert.h"
#include "jetfile/schema/Definition.h"
#include "jetfile/schema/Layout.h"
#include "jetfile/schema/Pages.h"
#include "jetfile/schema/Properties.h"
#include "jetfile/schema/SystemTables.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace sorvane::jetfile::schema {

using wire::Kind;
using wire::Value;

namespace {

constexpr std::uint8_t kPrimaryKey = 1, kForeignKey = 2;
constexpr std::uint8_t kReferencingSide = 2, kReferencedSide = 1;
constexpr std::int64_t kCascadeUpdates = 0x100, kCascadeDeletes = 0x1000, kCascadeNull = 0x2000, kNotEnforced = 0x2,
                       kOneToOne = 0x1;
const char* const kObjects = "MSysObjects";
const char* const kAces = "MSysACEs";
const char* const kRelationships = "MSysRelationships";

Value intValue(std::int64_t i) { return Value{Kind::Int, i, 0, {}}; }
Value textValue(const std::string& s) { return Value{Kind::Text, 0, 0, s}; }
Value dateValue(double d) { return Value{Kind::DateTime, 0, d, {}}; }
Value binaryValue(const std::string& s) { return Value{Kind::Binary, 0, 0, s}; }

std::string quoted(const std::string& name) { return "“" + name + "”"; }

std::string columnList(const std::vector<std::string>& names)
{
    std::string s;
    for (const std::string& n : names)
        s += (s.empty() ? "" : "，") + n;
    return s;
}

// What a table is while a change is made: its definition as it will be
// stored, its name, and whether it already has rows to index.
struct OpenTable {
    Definition def;
    std::string name;
    std::uint32_t page = 0;
    bool hasRows = false;
};

class Applier {
public:
    Applier(PageStore& store, int codePage, IndexUpkeep& upkeep)
        : store_(store), f_(store.format()), cp_(codePage), upkeep_(upkeep), sys_(store, codePage), text_(codePage),
          release_(store)
    {
        const DatabaseHeader h = DatabaseHeader::parse(store.page(0).first(kHeaderBytes));
        traits_ = fileTraits(store, codePage, h.sortOrder);
        nextDocument_ = sys_.nextDocumentId();
    }

    SchemaResult run(const SchemaChange& c);

private:
    // Tables
    OpenTable& open(std::uint32_t page);
    OpenTable& openNamed(const std::string& name);
    CatalogueObject tableObject(const std::string& name) const;
    void createTable(const SchemaChange& c);
    void dropTable(const SchemaChange& c);
    void addColumns(const SchemaChange& c);
    void dropColumn(const SchemaChange& c);
    void alterColumn(const SchemaChange& c);
    void refuseIfKeyed(const OpenTable& t, const std::string& column, int number, const std::string& change) const;
    void freeTable(const CatalogueObject& o);

    // Indexes
    int addIndex(OpenTable& t, IndexDesign d);
    void dropIndex(const std::string& table, const std::string& name, double now);
    std::vector<std::pair<int, bool>> resolveColumns(const OpenTable& t,
                                                     const std::vector<std::pair<std::string, bool>>& cols,
                                                     bool forIndex) const;
    RowPointer newMap(OpenTable& t);
    std::uint32_t emptyIndex(std::uint32_t tablePage, RowPointer map);
    index::IndexPageHooks hooksFor(RowPointer map);
    void removeLogical(std::uint32_t page, std::size_t position);
    void removeRealIfUnused(OpenTable& t, int real);
    void fillIndex(std::uint32_t page, int real);

    // Relationships
    struct Referenced {
        OpenTable* table = nullptr;
        std::vector<std::pair<int, bool>> columns;
        int realIndex = 0; // its unique index on them
    };
    Referenced referencedSide(OpenTable& t, const ForeignKeyDesign& fk);
    std::string relationshipName(const OpenTable& t, const OpenTable& ref, const std::string& wanted) const;
    void checkReferences(OpenTable& t, const std::vector<std::pair<int, bool>>& cols, const Referenced& ref,
                         const std::string& name);
    int realIndexOn(OpenTable& t, const std::vector<std::pair<int, bool>>& cols, bool& unique);
    void addForeignKey(OpenTable& t, const ForeignKeyDesign& fk, double now);
    void removeRelationship(const std::string& name, const std::string& droppedTable);
    std::vector<const wire::Row*> relationshipRows(const std::string& name) const;
    std::string relationshipOf(const LogicalIndexBlock& l);

    // Catalogue rows
    TableChanges& rows(const std::string& table);
    void insertObject(std::int64_t id, std::int64_t parent, const std::string& name, int type, double now,
                      const PropertySet* props);
    void touchObject(const CatalogueObject& o, double now, const PropertySet* props);
    void deleteObject(const CatalogueObject& o);
    PropertySet propertiesOf(const CatalogueObject& o);
    void setColumnProperties(PropertySet& props, const ColumnDesign& d);
    void checkKeyText(const std::string& name, const std::string& what, const std::string& table,
                      const std::string& column);

    void finish();

    PageStore& store_;
    const Format& f_;
    int cp_;
    IndexUpkeep& upkeep_;
    SystemTables sys_;
    CodePageText text_;
    FileTraits traits_;
    PageRelease release_;
    std::map<std::uint32_t, OpenTable> open_;
    std::map<std::uint32_t, MapRows> maps_;
    std::vector<std::pair<std::uint32_t, int>> fills_; // (table page, real index) to fill from the rows
    std::vector<std::string> rowOrder_;
    std::map<std::string, TableChanges> rows_;
    std::vector<RowPointer> oldLongValues_;
    std::int64_t nextDocument_ = 0;
    SchemaResult result_;
};

// ---- tables

OpenTable& Applier::open(std::uint32_t page)
{
    auto it = open_.find(page);
    if (it != open_.end())
        return it->second;
    OpenTable t;
    t.def = Definition::read(store_, page, cp_);
    t.page = page;
    t.hasRows = t.def.rowCount() > 0;
    if (const std::optional<CatalogueObject> o = sys_.byId(page))
        t.name = o->name;
    return open_.emplace(page, std::move(t)).first->second;
}

CatalogueObject Applier::tableObject(const std::string& name) const
{
    const std::optional<CatalogueObject> o = sys_.inTables(name);
    if (!o)
        throw Refused("找不到表" + quoted(name));
    if (o->type != objtype::Table)
        throw Refused(quoted(o->name) + "不是表");
    return *o;
}

OpenTable& Applier::openNamed(const std::string& name)
{
    for (auto& [page, t] : open_)
        if (sameName(t.name, name))
            return t;
    const CatalogueObject o = tableObject(name);
    if (o.system())
        throw Refused("不能更改系统表" + quoted(o.name) + "的结构");
    return open(o.page());
}

void Applier::checkKeyText(const std::string& name, const std::string& what, const std::string& table,
                           const std::string& column)
{
    const StoredTable* t = table == kObjects ? &sys_.objects : &sys_.relationships;
    const index::IndexSections s = index::readIndexSections(t->def, f_, cp_);
    for (const index::RealIndex& r : s.real)
        for (std::size_t k = 0; k < r.columns.size(); ++k) {
            const Column* c = nullptr;
            for (const Column& x : t->def.columns)
                if (x.number == r.columns[k].columnNumber)
                    c = &x;
            if (!c || c->name != column)
                continue;
            const index::KeyColumn key = index::keyColumnsOf(t->def, r, f_)[k];
            const index::KeyProblem p = index::textProblem(name, key.sort, f_);
            if (!p)
                continue;
            std::string ch;
            if (p.character != 0)
                index::appendUtf8(p.character, ch);
            throw Refused(what + quoted(name)
                          + (ch.empty() ? std::string("无法写入目录的索引")
                                        : "中的字符“" + ch + "”在文件的排序规则中没有已知的编码，无法写入目录的索引")
                          + "（系统表" + quoted(table) + "的索引" + quoted(index::displayName(s, r.number)) + "）");
        }
}

void Applier::createTable(const SchemaChange& c)
{
    checkName(c.table, "表名");
    if (const std::optional<CatalogueObject> o = sys_.inTables(c.table))
        throw Refused("已存在名为" + quoted(o->name) + "的表或查询");
    checkKeyText(c.table, "表名", kObjects, "Name");
    if (c.columns.empty())
        throw Refused("表" + quoted(c.table) + "至少要有一个字段");

    const std::uint32_t page = store_.allocatePage();
    OpenTable t;
    t.def = Definition::blank(f_, traits_.tag);
    t.name = c.table;
    t.page = page;
    int counters = 0;
    PropertySet props(f_);
    for (const ColumnDesign& d : c.columns) {
        addColumn(t.def, d, traits_);
        if (d.autoNumber && d.type == coltype::Long) {
            if (++counters > 1)
                throw Refused("表" + quoted(c.table) + "只能有一个自动编号字段");
            if (d.seed < 1)
                throw Refused("自动编号的起始值必须大于 0");
            t.def.setAutoNumber(std::uint32_t(d.seed - 1));
        }
        setColumnProperties(props, d);
    }
    OpenTable& table = open_.emplace(page, std::move(t)).first->second;
    MapRows& maps = maps_.emplace(page, MapRows(store_)).first->second;
    table.def.setOwnedPages(maps.add(page).field());
    table.def.setFreePages(maps.add(page).field());
    for (const ColumnBlock& col : table.def.columns)
        if (col.type() == coltype::Memo || col.type() == coltype::Ole) {
            const RowPointer used = maps.add(page), free = maps.add(page);
            table.def.longValueMaps.push_back({col.number(), used.field(), free.field()});
        }
    for (const IndexDesign& d : c.indexes)
        addIndex(table, d);
    for (const ForeignKeyDesign& fk : c.foreignKeys)
        addForeignKey(table, fk, c.now);

    insertObject(page, sys_.tablesContainer(), c.table, objtype::Table, c.now, props.empty() ? nullptr : &props);
    for (wire::Row& ace : sys_.newPermissions(objtype::Table, page))
        rows(kAces).inserts.push_back(std::move(ace));
    result_.changedTables.push_back(c.table);
}

void Applier::dropTable(const SchemaChange& c)
{
    const CatalogueObject o = tableObject(c.table);
    if (o.system())
        throw Refused("不能删除系统表" + quoted(o.name));
    // A table another one refers to through an enforced relationship stays.
    const std::size_t nameAt = sys_.relationships.at("szRelationship"), objectAt = sys_.relationships.at("szObject"),
                      referencedAt = sys_.relationships.at("szReferencedObject"),
                      grbitAt = sys_.relationships.at("grbit");
    std::vector<std::string> relations;
    for (const auto& entry : sys_.relationships.rows) {
        const wire::Row& row = entry.second;
        const bool refers = sameName(row[objectAt].bytes, o.name);
        const bool referred = sameName(row[referencedAt].bytes, o.name);
        if (!refers && !referred)
            continue;
        if (referred && !refers && !(row[grbitAt].i & kNotEnforced))
            throw Refused("表" + quoted(row[objectAt].bytes) + "通过实施参照完整性的关系" + quoted(row[nameAt].bytes)
                          + "引用表" + quoted(o.name) + "，不能删除表" + quoted(o.name) + "。请先删除这个关系");
        if (std::none_of(relations.begin(), relations.end(),
                         [&](const std::string& r) { return sameName(r, row[nameAt].bytes); }))
            relations.push_back(row[nameAt].bytes);
    }
    for (const std::string& r : relations)
        removeRelationship(r, o.name);
    freeTable(o);
    deleteObject(o);
    result_.droppedTables.push_back(o.name);
}

void Applier::freeTable(const CatalogueObject& o)
{
    const std::uint32_t page = o.page();
    const Definition def = Definition::read(store_, page, cp_);
    TableDef td = readTableDef(store_, page, cp_);
    td.name = o.name;
    RowCodec codec(store_, td, cp_);
    std::vector<RowPointer> longRows;
    walkRows(store_, td, [&](const RowPlace&, ConstBytes row) { codec.decode(row, &longRows); });

    // Read every list first: a freed page reads as zeros.
    std::vector<std::uint32_t> pages = def.pages;
    std::vector<RowPointer> mapRows;
    auto takeMap = [&](std::uint32_t field, bool withPages) {
        const RowPointer map = RowPointer::fromField(field);
        mapRows.push_back(map);
        if (withPages)
            for (std::uint32_t p : pagesInMap(store_, map))
                pages.push_back(p);
        for (std::uint32_t p : mapPagesOf(store_, map))
            pages.push_back(p);
    };
    takeMap(def.ownedPages(), true);
    takeMap(def.freePages(), false);
    for (const RealIndexBlock& r : def.realIndexes)
        takeMap(r.usageMap(), true);
    std::set<std::uint32_t> longPages;
    for (const LongValueMaps& m : def.longValueMaps) {
        const RowPointer used = RowPointer::fromField(m.used);
        for (std::uint32_t p : pagesInMap(store_, used))
            longPages.insert(p);
        takeMap(m.used, false);
        takeMap(m.free, false);
    }
    // Long-value pages go when every row left on them is this table's;
    // others keep their other rows and lose this table's.
    std::set<RowPointer> ours(longRows.begin(), longRows.end());
    for (RowPointer r : longRows)
        longPages.insert(r.page);
    std::vector<RowPointer> sharedRows;
    for (std::uint32_t p : longPages) {
        const ConstBytes bytes = store_.page(p);
        if (!isLongValuePage(bytes))
            continue;
        bool onlyOurs = true;
        std::vector<RowPointer> here;
        for (int s = 0, n = rowCount(bytes, f_); s < n; ++s) {
            const RowPointer r{p, std::uint8_t(s)};
            if (slot(bytes, f_, s).deleted())
                continue;
            if (ours.count(r))
                here.push_back(r);
            else
                onlyOurs = false;
        }
        if (onlyOurs)
            pages.push_back(p);
        else
            sharedRows.insert(sharedRows.end(), here.begin(), here.end());
    }
    release_.deleteRows(sharedRows);
    release_.deleteRows(mapRows);
    for (std::uint32_t p : pages)
        release_.free(p);
}

void Applier::addColumns(const SchemaChange& c)
{
    OpenTable& t = openNamed(c.table);
    const CatalogueObject o = tableObject(t.name);
    PropertySet props = propertiesOf(o);
    int counters = 0;
    for (const ColumnBlock& col : t.def.columns)
        counters += (col.flags() & kAutoLongColumn) && col.type() == coltype::Long;
    if (c.columns.empty())
        throw Refused("没有要添加的字段");
    for (const ColumnDesign& d : c.columns) {
        const int number = addColumn(t.def, d, traits_);
        if (d.autoNumber && d.type == coltype::Long) {
            if (++counters > 1)
                throw Refused("表" + quoted(t.name) + "只能有一个自动编号字段");
            if (t.hasRows)
                throw Refused("表" + quoted(t.name) + "已有记录，不能添加自动编号字段");
            t.def.setAutoNumber(std::uint32_t(std::max(d.seed, 1) - 1));
        }
        if (d.type == coltype::Memo || d.type == coltype::Ole) {
            const RowPointer used = newMap(t), free = newMap(t);
            t.def.longValueMaps.push_back({number, used.field(), free.field()});
        }
        setColumnProperties(props, d);
    }
    for (const IndexDesign& d : c.indexes)
        addIndex(t, d);
    for (const ForeignKeyDesign& fk : c.foreignKeys)
        addForeignKey(t, fk, c.now);
    touchObject(o, c.now, &props);
    result_.changedTables.push_back(t.name);
}

// A column that an index or a relationship is built on is neither dropped
// nor changed: the index's keys and the relationship's rows would lose it.
// change says what was asked ("删除").
void Applier::refuseIfKeyed(const OpenTable& t, const std::string& column, int number, const std::string& change) const
{
    // Relationships first: the index of the referenced side has a name no
    // user gave (".rB"), and the relationship must go before its key index.
    const std::size_t objectAt = sys_.relationships.at("szObject"), columnAt = sys_.relationships.at("szColumn"),
                      refTableAt = sys_.relationships.at("szReferencedObject"),
                      refColumnAt = sys_.relationships.at("szReferencedColumn"),
                      nameAt = sys_.relationships.at("szRelationship");
    for (const auto& [where, row] : sys_.relationships.rows)
        if ((sameName(row[objectAt].bytes, t.name) && sameName(row[columnAt].bytes, column))
            || (sameName(row[refTableAt].bytes, t.name) && sameName(row[refColumnAt].bytes, column)))
            throw Refused("字段" + quoted(column) + "是关系" + quoted(row[nameAt].bytes) + "的一部分，不能" + change);
    for (const LogicalIndexBlock& l : t.def.logicalIndexes)
        for (const auto& [col, asc] : t.def.realIndexes[std::size_t(l.realIndex())].columns())
            if (col == number)
                throw Refused("字段" + quoted(column) + "是索引" + quoted(l.name) + "的一部分，不能" + change
                              + "。请先删除这个索引");
}

void Applier::dropColumn(const SchemaChange& c)
{
    OpenTable& t = openNamed(c.table);
    const CatalogueObject o = tableObject(t.name);
    const auto it = std::find_if(t.def.columns.begin(), t.def.columns.end(),
                                 [&](const ColumnBlock& b) { return sameName(b.name, c.name); });
    if (it == t.def.columns.end())
        throw Refused("表" + quoted(t.name) + "中没有字段" + quoted(c.name));
    const std::string column = it->name;
    const int number = it->number();
    if (t.def.columns.size() == 1)
        throw Refused("不能删除表" + quoted(t.name) + "的唯一字段" + quoted(column));
    refuseIfKeyed(t, column, number, "删除");
    // The rows keep their bytes: the column's place is simply no one's now
    // (its slot and its bit stay counted, as Jet leaves them).
    t.def.columns.erase(it);
    const auto lv = std::find_if(t.def.longValueMaps.begin(), t.def.longValueMaps.end(),
                                 [&](const LongValueMaps& m) { return m.column == number; });
    if (lv != t.def.longValueMaps.end()) {
        release_.deleteRows({RowPointer::fromField(lv->used), RowPointer::fromField(lv->free)});
        t.def.longValueMaps.erase(lv);
    }
    PropertySet props = propertiesOf(o);
    props.removeBlock(BlockKind::Column, column);
    touchObject(o, c.now, &props);
    result_.changedTables.push_back(t.name);
}

void Applier::alterColumn(const SchemaChange& c)
{
    if (c.columns.size() != 1)
        throw Refused("ALTER COLUMN 只能修改一个字段");
    const ColumnDesign& d = c.columns.front();
    OpenTable& t = openNamed(c.table);
    const CatalogueObject o = tableObject(t.name);
    ColumnBlock* block = nullptr;
    for (ColumnBlock& b : t.def.columns)
        if (sameName(b.name, d.name))
            block = &b;
    if (!block)
        throw Refused("表" + quoted(t.name) + "中没有字段" + quoted(d.name));
    const std::string column = block->name;
    const int number = block->number();
    refuseIfKeyed(t, column, number, "修改它的类型");
    if (d.autoNumber && d.type == coltype::Long && t.hasRows)
        throw Refused("表" + quoted(t.name) + "已有记录，不能把字段" + quoted(column) + "改为自动编号");

    // The rows as they are, read with the old definition.
    TableDef old = readTableDef(store_, t.page, cp_);
    old.name = t.name;
    std::size_t at = 0;
    while (at < old.columns.size() && old.columns[at].number != number)
        ++at;
    RowCodec codec(store_, old, cp_);
    // The altered column alone, to find the long values of its old form,
    // which are given back: the rows are written again with the new one.
    TableDef alone = old;
    alone.columns = {old.columns[at]};
    RowCodec single(store_, alone, cp_);
    std::vector<RowUpdate> updates;
    walkRows(store_, old, [&](const RowPlace& p, ConstBytes bytes) {
        RowUpdate u{p.slot, codec.decode(bytes)};
        if (old.columns[at].longValue())
            single.decode(bytes, &oldLongValues_);
        const std::optional<Value> v = convertValue(u.row[at], d);
        if (!v)
            throw Refused("表" + quoted(t.name) + "的字段" + quoted(column) + "中的值“" + valueText(u.row[at])
                          + "”不能转换为" + typeName(d.type) + "类型");
        if (v->kind == Kind::Null && d.required)
            throw Refused("表" + quoted(t.name) + "的字段" + quoted(column) + "中有空值，不能设为 NOT NULL");
        u.row[at] = *v;
        updates.push_back(std::move(u));
    });
    redefineColumn(t.def, number, d, traits_);
    if (d.autoNumber && d.type == coltype::Long)
        t.def.setAutoNumber(std::uint32_t(std::max(d.seed, 1) - 1));
    const bool wasLong = old.columns[at].longValue();
    const bool isLong = d.type == coltype::Memo || d.type == coltype::Ole;
    if (wasLong && !isLong) {
        const auto lv = std::find_if(t.def.longValueMaps.begin(), t.def.longValueMaps.end(),
                                     [&](const LongValueMaps& m) { return m.column == number; });
        if (lv != t.def.longValueMaps.end()) {
            release_.deleteRows({RowPointer::fromField(lv->used), RowPointer::fromField(lv->free)});
            t.def.longValueMaps.erase(lv);
        }
    } else if (isLong && !wasLong) {
        const RowPointer used = newMap(t), free = newMap(t);
        t.def.longValueMaps.push_back({number, used.field(), free.field()});
    }
    if (!updates.empty()) {
        TableChanges& ch = rows(t.name);
        ch.updates = std::move(updates);
    }
    PropertySet props = propertiesOf(o);
    PropertyBlock* b = props.find(BlockKind::Column, column);
    if (b) {
        b->remove("Required");
        if (!d.defaultValue.empty())
            b->remove("DefaultValue");
    }
    ColumnDesign named = d;
    named.name = column;
    setColumnProperties(props, named);
    touchObject(o, c.now, &props);
    result_.changedTables.push_back(t.name);
}

// ---- indexes

std::vector<std::pair<int, bool>> Applier::resolveColumns(const OpenTable& t,
                                                          const std::vector<std::pair<std::string, bool>>& cols,
                                                          bool forIndex) const
{
    if (cols.empty() || cols.size() > 10)
        throw Refused("索引的字段必须在 1 到 10 个之间");
    std::vector<std::pair<int, bool>> out;
    for (const auto& [name, asc] : cols) {
        const ColumnBlock* c = t.def.columnNamed(name);
        if (!c)
            throw Refused("表" + quoted(t.name) + "中没有字段" + quoted(name));
        if (forIndex && (c->type() == coltype::Ole || c->type() == coltype::BigBinary))
            throw Refused("OLE 对象字段" + quoted(c->name) + "不能建立索引");
        for (const auto& [n, a] : out)
            if (n == c->number())
                throw Refused("字段" + quoted(c->name) + "在索引中出现了两次");
        out.push_back({c->number(), asc});
    }
    return out;
}

RowPointer Applier::newMap(OpenTable& t)
{
    auto it = maps_.find(t.page);
    if (it == maps_.end())
        it = maps_.emplace(t.page, MapRows(store_, RowPointer::fromField(t.def.ownedPages()).page)).first;
    return it->second.add(t.page);
}

index::IndexPageHooks Applier::hooksFor(RowPointer map)
{
    // Index pages are listed in the index's own usage map, as Access keeps them.
    index::IndexPageHooks hooks;
    hooks.added = [this, map](std::uint32_t p) { UsageMap(store_, map).add(p); };
    hooks.released = [this, map](std::uint32_t p) { UsageMap(store_, map).remove(p); };
    return hooks;
}

std::uint32_t Applier::emptyIndex(std::uint32_t tablePage, RowPointer map)
{
    return index::createEmptyIndex(store_, tablePage, hooksFor(map));
}

int Applier::addIndex(OpenTable& t, IndexDesign d)
{
    const std::vector<std::pair<int, bool>> cols = resolveColumns(t, d.columns, true);
    if (d.primaryKey)
        for (const LogicalIndexBlock& l : t.def.logicalIndexes)
            if (l.indexType() == kPrimaryKey)
                throw Refused("表" + quoted(t.name) + "已有主键" + quoted(l.name));
    auto taken = [&](const std::string& n) {
        return std::any_of(t.def.logicalIndexes.begin(), t.def.logicalIndexes.end(),
                           [&](const LogicalIndexBlock& l) { return sameName(l.name, n); });
    };
    if (d.name.empty()) {
        const std::string base = d.primaryKey ? "PrimaryKey" : t.def.column(cols.front().first)->name;
        d.name = base;
        for (int k = 1; taken(d.name); ++k)
            d.name = base + std::to_string(k);
    }
    checkName(d.name, "索引名");
    if (taken(d.name))
        throw Refused("表" + quoted(t.name) + "中已有名为" + quoted(d.name) + "的索引");

    RealIndexBlock real = RealIndexBlock::blank(f_);
    real.setColumns(cols);
    real.setFlags(indexFlags(d, f_));
    const RowPointer map = newMap(t);
    real.setUsageMap(map.field());
    real.setRootPage(emptyIndex(t.page, map));
    t.def.realIndexes.push_back(std::move(real));
    const int realAt = int(t.def.realIndexes.size()) - 1;

    LogicalIndexBlock logical = LogicalIndexBlock::blank(f_);
    logical.name = d.name;
    int number = 0;
    for (const LogicalIndexBlock& l : t.def.logicalIndexes)
        number = std::max(number, l.number() + 1);
    logical.setNumber(number);
    logical.setRealIndex(realAt);
    logical.setIndexType(d.primaryKey ? kPrimaryKey : 0);
    t.def.logicalIndexes.push_back(std::move(logical));
    sortLogicalIndexes(t.def);
    if (t.hasRows)
        fills_.push_back({t.page, realAt});
    return number;
}

void Applier::removeLogical(std::uint32_t page, std::size_t position)
{
    OpenTable& t = open(page);
    const int removed = t.def.logicalIndexes[position].number();
    t.def.logicalIndexes.erase(t.def.logicalIndexes.begin() + std::ptrdiff_t(position));
    // Numbers stay dense; the other side of each relationship follows.
    std::vector<LogicalIndexBlock*> above;
    for (LogicalIndexBlock& l : t.def.logicalIndexes)
        if (l.number() > removed)
            above.push_back(&l);
    std::sort(above.begin(), above.end(), [](auto* a, auto* b) { return a->number() < b->number(); });
    for (LogicalIndexBlock* l : above) {
        const int was = l->number();
        l->setNumber(was - 1);
        if (l->indexType() != kForeignKey)
            continue;
        OpenTable& other = open(l->relatedTablePage());
        for (LogicalIndexBlock& m : other.def.logicalIndexes)
            if (m.indexType() == kForeignKey && m.relatedTablePage() == page && m.relatedIndex() == was)
                m.setRelation(m.relatedTableType(), was - 1, page, m.cascadeUpdates(), m.cascadeDeletes());
    }
}

void Applier::removeRealIfUnused(OpenTable& t, int real)
{
    for (const LogicalIndexBlock& l : t.def.logicalIndexes)
        if (l.realIndex() == real)
            return;
    const RealIndexBlock r = t.def.realIndexes[std::size_t(real)];
    const RowPointer map = RowPointer::fromField(r.usageMap());
    std::vector<std::uint32_t> pages = pagesInMap(store_, map);
    for (std::uint32_t p : mapPagesOf(store_, map))
        pages.push_back(p);
    release_.deleteRows({map});
    for (std::uint32_t p : pages)
        release_.free(p);
    t.def.realIndexes.erase(t.def.realIndexes.begin() + real);
    for (LogicalIndexBlock& l : t.def.logicalIndexes)
        if (l.realIndex() > real)
            l.setRealIndex(l.realIndex() - 1);
    fills_.erase(std::remove_if(fills_.begin(), fills_.end(),
                                [&](const auto& f) { return f.first == t.page && f.second == real; }),
                 fills_.end());
}

void Applier::dropIndex(const std::string& table, const std::string& name, double now)
{
    OpenTable& t = openNamed(table);
    std::size_t position = t.def.logicalIndexes.size();
    for (std::size_t i = 0; i < t.def.logicalIndexes.size(); ++i)
        if (sameName(t.def.logicalIndexes[i].name, name))
            position = i;
    if (position == t.def.logicalIndexes.size())
        throw Refused("表" + quoted(t.name) + "中没有名为" + quoted(name) + "的索引");
    const LogicalIndexBlock l = t.def.logicalIndexes[position];
    if (l.indexType() == kForeignKey) {
        const std::string relation = relationshipOf(l);
        if (sameName(relation, l.name))
            throw Refused(quoted(l.name) + "是一个关系，请用 ALTER TABLE … DROP CONSTRAINT 删除它");
        throw Refused(quoted(l.name) + "是关系" + quoted(relation) + "的一部分，请用 ALTER TABLE … DROP CONSTRAINT "
                      + quoted(relation) + "删除这个关系");
    }
    for (const LogicalIndexBlock& other : t.def.logicalIndexes)
        if (other.indexType() == kForeignKey && other.realIndex() == l.realIndex())
            throw Refused("索引" + quoted(l.name) + "被关系" + quoted(relationshipOf(other))
                          + "使用，不能删除。请先删除这个关系");
    removeLogical(t.page, position);
    removeRealIfUnused(t, l.realIndex());
    const CatalogueObject o = tableObject(t.name);
    PropertySet props = propertiesOf(o);
    if (props.removeBlock(BlockKind::Index, l.name))
        touchObject(o, now, &props);
    result_.changedTables.push_back(t.name);
}

void Applier::fillIndex(std::uint32_t page, int real)
{
    TableDef td = readTableDef(store_, page, cp_);
    const OpenTable& t = open_.at(page);
    td.name = t.name;
    const index::IndexSections s = index::readIndexSections(td, f_, cp_);
    const index::RealIndex& r = s.real.at(std::size_t(real));
    index::IndexTree tree(store_, r, index::keyColumnsOf(td, r, f_), page, hooksFor(RowPointer::fromField(r.usageMap)),
                          td.name, index::displayName(s, real));
    const std::vector<std::size_t> positions = index::valuePositions(td, r);
    RowCodec codec(store_, td, cp_);
    // Every row's entry, checked (NULLs the index disallows, keys that cannot
    // be written) and then added leaf by leaf; in a unique index two rows with
    // one key refuse the whole statement, NULL keys apart.
    std::vector<index::Entry> entries;
    std::vector<Value> values;
    walkRows(store_, td, [&](const RowPlace& p, ConstBytes bytes) {
        const wire::Row row = codec.decode(bytes);
        values.clear();
        for (std::size_t at : positions)
            values.push_back(row[at]);
        if (std::optional<index::Entry> e = tree.entryFor(values, p.slot))
            entries.push_back(std::move(*e));
    });
    if (r.unique()) {
        std::vector<const index::Entry*> byKey;
        byKey.reserve(entries.size());
        for (const index::Entry& e : entries)
            byKey.push_back(&e);
        std::sort(byKey.begin(), byKey.end(), [](const auto* a, const auto* b) { return a->key < b->key; });
        const index::Key nullKey = [&] {
            index::Key k;
            for (const index::KeyColumn& c : index::keyColumnsOf(td, r, f_))
                index::appendKey(k, c, Value{}, f_);
            return k;
        }();
        for (std::size_t i = 1; i < byKey.size(); ++i)
            if (byKey[i]->key == byKey[i - 1]->key && byKey[i]->key != nullKey)
                tree.refuseDuplicate();
    }
    tree.insertEntries(std::move(entries));
}

// ---- relationships

std::vector<const wire::Row*> Applier::relationshipRows(const std::string& name) const
{
    const std::size_t nameAt = sys_.relationships.at("szRelationship");
    std::vector<const wire::Row*> out;
    for (const auto& [where, row] : sys_.relationships.rows)
        if (sameName(row[nameAt].bytes, name))
            out.push_back(&row);
    return out;
}

// The relationship a foreign-key index belongs to. The referencing table's
// index has the relationship's name; the referenced table's (".rB" and the
// like, which no user gave) names the other side's index by its number.
std::string Applier::relationshipOf(const LogicalIndexBlock& l)
{
    if (l.relatedTableType() != kReferencedSide)
        return l.name;
    try {
        for (const LogicalIndexBlock& other : open(l.relatedTablePage()).def.logicalIndexes)
            if (other.indexType() == kForeignKey && other.number() == l.relatedIndex())
                return other.name;
    } catch (const Damaged&) {
        // Named as it is, then.
    }
    return l.name;
}

Applier::Referenced Applier::referencedSide(OpenTable& t, const ForeignKeyDesign& fk)
{
    Referenced r;
    r.table = sameName(fk.referencedTable, t.name) ? &t : &openNamed(fk.referencedTable);
    const Definition& def = r.table->def;
    const LogicalIndexBlock* target = nullptr;
    if (fk.referencedColumns.empty()) {
        for (const LogicalIndexBlock& l : def.logicalIndexes)
            if (l.indexType() == kPrimaryKey)
                target = &l;
        if (!target)
            throw Refused("被引用的表" + quoted(r.table->name) + "没有主键，请写出被引用的字段");
        r.columns = def.realIndexes[std::size_t(target->realIndex())].columns();
    } else {
        std::vector<std::pair<std::string, bool>> named;
        for (const std::string& c : fk.referencedColumns)
            named.emplace_back(c, true);
        r.columns = resolveColumns(*r.table, named, false);
        for (const LogicalIndexBlock& l : def.logicalIndexes) {
            const RealIndexBlock& real = def.realIndexes[std::size_t(l.realIndex())];
            if ((real.flags() & 0x01) && l.indexType() != kForeignKey && real.columns() == r.columns)
                target = &l;
        }
        if (!target) {
            std::vector<std::string> names;
            for (const auto& [n, a] : r.columns)
                names.push_back(def.column(n)->name);
            throw Refused("被引用的表" + quoted(r.table->name) + "的字段（" + columnList(names)
                          + "）上没有主键或唯一索引，不能建立关系");
        }
    }
    r.realIndex = target->realIndex();
    return r;
}

std::string Applier::relationshipName(const OpenTable& t, const OpenTable& ref, const std::string& wanted) const
{
    auto taken = [&](const std::string& n) {
        if (sys_.relationship(n) || !relationshipRows(n).empty())
            return true;
        for (const OpenTable* x : {&t, &ref})
            for (const LogicalIndexBlock& l : x->def.logicalIndexes)
                if (sameName(l.name, n))
                    return true;
        return false;
    };
    if (!wanted.empty()) {
        if (taken(wanted))
            throw Refused("已存在名为" + quoted(wanted) + "的关系或索引");
        return wanted;
    }
    // Access names a relationship after its two tables.
    std::string name = ref.name + t.name;
    for (int k = 1; taken(name); ++k)
        name = ref.name + t.name + std::to_string(k);
    return name;
}

void Applier::checkReferences(OpenTable& t, const std::vector<std::pair<int, bool>>& cols, const Referenced& ref,
                              const std::string& name)
{
    // Both sides' values are compared as the referenced index keys them.
    std::vector<index::KeyColumn> keyCols;
    for (const auto& [n, a] : ref.columns) {
        const ColumnBlock* b = ref.table->def.column(n);
        keyCols.push_back({b->type(), true, {b->sortLcid(), f_.jetVersion == 3 ? std::uint8_t(0) : b->sortVersion()}});
    }
    auto keysOf = [&](OpenTable& x, const std::vector<std::pair<int, bool>>& which) {
        TableDef td = readTableDef(store_, x.page, cp_);
        td.name = x.name;
        std::vector<std::size_t> at;
        for (const auto& [n, a] : which)
            for (std::size_t i = 0; i < td.columns.size(); ++i)
                if (td.columns[i].number == n)
                    at.push_back(i);
        RowCodec codec(store_, td, cp_);
        std::set<index::Key> keys;
        walkRows(store_, td, [&](const RowPlace&, ConstBytes bytes) {
            const wire::Row row = codec.decode(bytes);
            std::vector<Value> values;
            for (std::size_t i : at) {
                if (row[i].kind == Kind::Null)
                    return; // a row without its reference refers to nothing
                values.push_back(row[i]);
            }
            index::EncodedKey k = index::encodeKey(keyCols, values, f_);
            if (k.problem)
                throw Refused("表" + quoted(x.name) + "中的值“"
                              + valueText(values[std::size_t(std::max(k.problemColumn, 0))])
                              + "”无法与被引用的表比较，不能建立关系" + quoted(name));
            keys.insert(std::move(k.key));
        });
        return keys;
    };
    const std::set<index::Key> have = ref.table->hasRows ? keysOf(*ref.table, ref.columns) : std::set<index::Key>();
    for (const index::Key& k : keysOf(t, cols))
        if (!have.count(k))
            throw Refused("表" + quoted(t.name) + "中已有记录在被引用的表" + quoted(ref.table->name)
                          + "中找不到对应的记录，不能建立实施参照完整性的关系" + quoted(name));
}

int Applier::realIndexOn(OpenTable& t, const std::vector<std::pair<int, bool>>& cols, bool& unique)
{
    for (std::size_t i = 0; i < t.def.realIndexes.size(); ++i)
        if (t.def.realIndexes[i].columns() == cols) {
            unique = t.def.realIndexes[i].flags() & 0x01;
            return int(i);
        }
    unique = false;
    RealIndexBlock r = RealIndexBlock::blank(f_);
    r.setColumns(cols);
    r.setFlags(f_.jetVersion >= 4 ? 0x80 : 0);
    const RowPointer map = newMap(t);
    r.setUsageMap(map.field());
    r.setRootPage(emptyIndex(t.page, map));
    t.def.realIndexes.push_back(std::move(r));
    const int real = int(t.def.realIndexes.size()) - 1;
    if (t.hasRows)
        fills_.emplace_back(t.page, real);
    return real;
}

void Applier::addForeignKey(OpenTable& t, const ForeignKeyDesign& fk, double now)
{
    std::vector<std::pair<std::string, bool>> named;
    for (const std::string& c : fk.columns)
        named.emplace_back(c, true);
    const std::vector<std::pair<int, bool>> cols = resolveColumns(t, named, false);
    const Referenced ref = referencedSide(t, fk);
    if (ref.columns.size() != cols.size())
        throw Refused("关系两边的字段个数不同");
    std::vector<std::string> columnNames, refNames;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const ColumnBlock* a = t.def.column(cols[i].first);
        const ColumnBlock* b = ref.table->def.column(ref.columns[i].first);
        if (a->type() != b->type())
            throw Refused("字段" + quoted(a->name) + "（" + typeName(a->type()) + "）与被引用的字段" + quoted(b->name)
                          + "（" + typeName(b->type()) + "）的类型不同，不能建立关系");
        columnNames.push_back(a->name);
        refNames.push_back(b->name);
    }
    if (fk.deleteSetsNull && fk.cascadeDeletes)
        throw Refused("ON DELETE 只能是 CASCADE 或 SET NULL 之一");
    const std::string name = relationshipName(t, *ref.table, fk.name);
    checkName(name, "关系名");
    checkKeyText(name, "关系名", kObjects, "Name");
    checkKeyText(name, "关系名", kRelationships, "szRelationship");
    checkKeyText(t.name, "表名", kRelationships, "szObject");
    checkKeyText(ref.table->name, "表名", kRelationships, "szReferencedObject");
    if (t.hasRows)
        checkReferences(t, cols, ref, name);

    // Each side gets a logical index of the relationship, each naming the
    // other; this side's shares an index on the same columns if one exists.
    bool unique = false;
    const int real = realIndexOn(t, cols, unique);
    const std::uint8_t updates = fk.cascadeUpdates ? 1 : 0;
    const std::uint8_t deletes = fk.cascadeDeletes ? 1 : fk.deleteSetsNull ? 2 : 0;
    auto nextNumber = [](const Definition& d) {
        int n = 0;
        for (const LogicalIndexBlock& l : d.logicalIndexes)
            n = std::max(n, l.number() + 1);
        return n;
    };
    LogicalIndexBlock mine = LogicalIndexBlock::blank(f_);
    mine.name = name;
    mine.setNumber(nextNumber(t.def));
    mine.setRealIndex(real);
    mine.setIndexType(kForeignKey);
    const int mineNumber = mine.number();
    t.def.logicalIndexes.push_back(mine);
    LogicalIndexBlock theirs = LogicalIndexBlock::blank(f_);
    theirs.setNumber(nextNumber(ref.table->def));
    theirs.setRealIndex(ref.realIndex);
    theirs.setIndexType(kForeignKey);
    // Access names the referenced side after its own number.
    theirs.name = std::string(".r") + char('A' + std::min(theirs.number(), 25));
    theirs.setRelation(kReferencedSide, mineNumber, t.page, updates, deletes);
    const int theirsNumber = theirs.number();
    ref.table->def.logicalIndexes.push_back(theirs);
    for (LogicalIndexBlock& l : t.def.logicalIndexes)
        if (l.number() == mineNumber && l.indexType() == kForeignKey)
            l.setRelation(kReferencingSide, theirsNumber, ref.table->page, updates, deletes);
    sortLogicalIndexes(t.def);
    sortLogicalIndexes(ref.table->def);

    std::int64_t grbit = unique ? kOneToOne : 0;
    if (fk.cascadeUpdates)
        grbit |= kCascadeUpdates;
    if (fk.cascadeDeletes)
        grbit |= kCascadeDeletes;
    if (fk.deleteSetsNull)
        grbit |= kCascadeNull;
    const StoredTable& rel = sys_.relationships;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        wire::Row row(rel.def.columns.size());
        row[rel.at("szRelationship")] = textValue(name);
        row[rel.at("grbit")] = intValue(grbit);
        row[rel.at("ccolumn")] = intValue(std::int64_t(cols.size()));
        row[rel.at("icolumn")] = intValue(std::int64_t(i));
        row[rel.at("szObject")] = textValue(t.name);
        row[rel.at("szColumn")] = textValue(columnNames[i]);
        row[rel.at("szReferencedObject")] = textValue(ref.table->name);
        row[rel.at("szReferencedColumn")] = textValue(refNames[i]);
        rows(kRelationships).inserts.push_back(std::move(row));
    }
    const std::int64_t id = nextDocument_++;
    insertObject(id, sys_.relationshipsContainer(), name, objtype::Relationship, now, nullptr);
    for (wire::Row& ace : sys_.newPermissions(objtype::Relationship, id))
        rows(kAces).inserts.push_back(std::move(ace));
    if (ref.table != &t)
        result_.changedTables.push_back(ref.table->name);
}

void Applier::removeRelationship(const std::string& name, const std::string& droppedTable)
{
    const std::vector<const wire::Row*> found = relationshipRows(name);
    if (found.empty())
        throw Refused("没有名为" + quoted(name) + "的关系");
    const StoredTable& rel = sys_.relationships;
    const std::string referencing = (*found.front())[rel.at("szObject")].bytes;
    const std::string referenced = (*found.front())[rel.at("szReferencedObject")].bytes;
    const bool enforced = !((*found.front())[rel.at("grbit")].i & kNotEnforced);
    if (enforced) {
        const std::optional<CatalogueObject> a = sys_.table(referencing);
        const std::optional<CatalogueObject> b = sys_.table(referenced);
        if (a && b) {
            const bool keepA = !sameName(a->name, droppedTable);
            const bool keepB = !sameName(b->name, droppedTable);
            OpenTable* ta = keepA ? &open(a->page()) : nullptr;
            int relatedIndex = -1;
            if (ta) {
                for (std::size_t i = 0; i < ta->def.logicalIndexes.size(); ++i) {
                    const LogicalIndexBlock& l = ta->def.logicalIndexes[i];
                    if (l.indexType() == kForeignKey && sameName(l.name, name) && l.relatedTablePage() == b->page()) {
                        relatedIndex = l.relatedIndex();
                        const int real = l.realIndex();
                        removeLogical(ta->page, i);
                        removeRealIfUnused(*ta, real);
                        break;
                    }
                }
            } else {
                // The referencing side goes with its table; find the other
                // side's index through the dropped definition.
                const Definition gone = Definition::read(store_, a->page(), cp_);
                for (const LogicalIndexBlock& l : gone.logicalIndexes)
                    if (l.indexType() == kForeignKey && sameName(l.name, name))
                        relatedIndex = l.relatedIndex();
            }
            if (keepB && relatedIndex >= 0) {
                OpenTable& tb = open(b->page());
                for (std::size_t i = 0; i < tb.def.logicalIndexes.size(); ++i) {
                    const LogicalIndexBlock& l = tb.def.logicalIndexes[i];
                    if (l.indexType() == kForeignKey && l.number() == relatedIndex
                        && l.relatedTablePage() == a->page()) {
                        removeLogical(tb.page, i);
                        break;
                    }
                }
                result_.changedTables.push_back(tb.name);
            }
            if (ta)
                result_.changedTables.push_back(ta->name);
        }
    }
    const std::size_t nameAt = rel.at("szRelationship");
    for (const auto& [where, row] : rel.rows)
        if (sameName(row[nameAt].bytes, name))
            rows(kRelationships).deletes.push_back(where);
    if (const std::optional<CatalogueObject> o = sys_.relationship(name))
        deleteObject(*o);
}

// ---- catalogue rows

TableChanges& Applier::rows(const std::string& table)
{
    auto it = rows_.find(table);
    if (it == rows_.end()) {
        rowOrder_.push_back(table);
        it = rows_.emplace(table, TableChanges{}).first;
        it->second.table = table;
    }
    return it->second;
}

void Applier::insertObject(std::int64_t id, std::int64_t parent, const std::string& name, int type, double now,
                           const PropertySet* props)
{
    const StoredTable& o = sys_.objects;
    wire::Row row(o.def.columns.size());
    row[o.at("Id")] = intValue(id);
    row[o.at("ParentId")] = intValue(parent);
    row[o.at("Name")] = textValue(name);
    row[o.at("Type")] = intValue(type);
    row[o.at("DateCreate")] = dateValue(now);
    row[o.at("DateUpdate")] = dateValue(now);
    row[o.at("Owner")] = sys_.newOwner();
    row[o.at("Flags")] = intValue(0);
    if (props)
        row[o.at("LvProp")] = binaryValue(props->bytes(text_));
    rows(kObjects).inserts.push_back(std::move(row));
}

void Applier::touchObject(const CatalogueObject& o, double now, const PropertySet* props)
{
    TableChanges& ch = rows(kObjects);
    wire::Row* row = nullptr;
    for (RowUpdate& u : ch.updates)
        if (u.where == o.where)
            row = &u.row;
    if (!row) {
        ch.updates.push_back({o.where, *o.row});
        row = &ch.updates.back().row;
    }
    (*row)[sys_.objects.at("DateUpdate")] = dateValue(now);
    if (props)
        (*row)[sys_.objects.at("LvProp")] = props->empty() ? Value{} : binaryValue(props->bytes(text_));
}

void Applier::deleteObject(const CatalogueObject& o)
{
    rows(kObjects).deletes.push_back(o.where);
    for (RowPointer p : sys_.permissionRows(o.id))
        rows(kAces).deletes.push_back(p);
}

PropertySet Applier::propertiesOf(const CatalogueObject& o)
{
    const Value& v = (*o.row)[sys_.objects.at("LvProp")];
    if (v.kind != Kind::Binary || v.bytes.empty())
        return PropertySet(f_);
    return PropertySet::parse(v.bytes, f_, text_);
}

void Applier::setColumnProperties(PropertySet& props, const ColumnDesign& d)
{
    if (d.required)
        props.block(BlockKind::Column, d.name).set({"Required", kDdlProperty, proptype::Bool, {1}});
    if (!d.defaultValue.empty())
        props.block(BlockKind::Column, d.name)
            .set({"DefaultValue", kDdlProperty, proptype::Text, props.textValue(d.defaultValue, text_)});
}

void Applier::finish()
{
    for (auto& [page, t] : open_) {
        std::vector<std::uint32_t> chain = t.def.pages.empty() ? std::vector<std::uint32_t>{page} : t.def.pages;
        storeDefinition(store_, chain, t.def.bytes(cp_));
    }
    for (const auto& [page, real] : fills_)
        fillIndex(page, real);
    if (!oldLongValues_.empty())
        LongValueWriter(store_).release(oldLongValues_);
    ChangeSet set;
    for (const std::string& name : rowOrder_)
        set.tables.push_back(rows_.at(name));
    if (!set.tables.empty())
        result_.rows = applyChanges(store_, cp_, set, upkeep_).tables;
    result_.freedPages.assign(release_.freed().begin(), release_.freed().end());
    std::sort(result_.changedTables.begin(), result_.changedTables.end());
    result_.changedTables.erase(std::unique(result_.changedTables.begin(), result_.changedTables.end()),
                                result_.changedTables.end());
    for (const std::string& gone : result_.droppedTables)
        result_.changedTables.erase(std::remove_if(result_.changedTables.begin(), result_.changedTables.end(),
                                                   [&](const std::string& n) { return sameName(n, gone); }),
                                    result_.changedTables.end());
}

SchemaResult Applier::run(const SchemaChange& c)
{
    switch (c.op) {
    case SchemaOp::CreateTable: createTable(c); break;
    case SchemaOp::DropTable: dropTable(c); break;
    case SchemaOp::AddColumns: addColumns(c); break;
    case SchemaOp::DropColumn: dropColumn(c); break;
    case SchemaOp::AlterColumn: alterColumn(c); break;
    case SchemaOp::CreateIndex:
    case SchemaOp::AddConstraint: {
        OpenTable& t = openNamed(c.table);
        if (c.indexes.size() + c.foreignKeys.size() != 1)
            throw Refused("一次只能添加一个索引或约束");
        if (!c.indexes.empty())
            addIndex(t, c.indexes.front());
        else
            addForeignKey(t, c.foreignKeys.front(), c.now);
        touchObject(tableObject(t.name), c.now, nullptr);
        result_.changedTables.push_back(t.name);
        break;
    }
    case SchemaOp::DropIndex:
        dropIndex(c.table, c.name, c.now);
        touchObject(tableObject(c.table), c.now, nullptr);
        break;
    case SchemaOp::DropConstraint: {
        OpenTable& t = openNamed(c.table);
        const std::vector<const wire::Row*> rel = relationshipRows(c.name);
        if (!rel.empty()) {
            const std::string& owner = (*rel.front())[sys_.relationships.at("szObject")].bytes;
            if (!sameName(owner, t.name))
                throw Refused("关系" + quoted(c.name) + "不是表" + quoted(t.name) + "的约束，它属于表" + quoted(owner));
            removeRelationship(c.name, {});
        } else {
            dropIndex(t.name, c.name, c.now);
        }
        touchObject(tableObject(t.name), c.now, nullptr);
        break;
    }
    default: throw Refused("未知的结构更改");
    }
    finish();
    return result_;
}

} // namespace

SchemaResult applySchema(PageStore& store, int codePage, const std::vector<SchemaChange>& changes, IndexUpkeep& indexes)
{
    if (changes.empty())
        return {};
    if (changes.size() > 1)
        throw Refused("一次只能执行一条更改表结构的语句");
    Applier applier(store, codePage, indexes);
    return applier.run(changes.front());
}

} // namespace sorvane::jetfile::schema
