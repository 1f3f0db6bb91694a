#include "jetfile/Apply.h"

#include "jetfile/Catalog.h"
#include "jetfile/DataPage.h"
#include "jetfile/LongValue.h"
#include "jetfile/Refused.h"
#include "jetfile/RowCodec.h"
#include "jetfile/Rows.h"
#include "jetfile/UsageMap.h"
#include "jetfile/schema/SchemaApply.h"
#include "wire/StoredValue.h"

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <set>

namespace sorvane::jetfile {

using wire::Kind;
using wire::Value;

namespace {

// A page with less room than this is no longer offered for inserts.
constexpr std::size_t kUsefulFreeSpace = 64;

std::string newGuid()
{
    static std::random_device rd;
    std::uint8_t b[16];
    for (int i = 0; i < 16; i += 4) {
        const std::uint32_t r = rd();
        for (int k = 0; k < 4; ++k)
            b[i + k] = std::uint8_t(r >> (8 * k));
    }
    // Version 4 in the high nibble of the third group (stored little endian),
    // the RFC variant in the fourth.
    b[7] = std::uint8_t((b[7] & 0x0f) | 0x40);
    b[8] = std::uint8_t((b[8] & 0x3f) | 0x80);
    return wire::guidText(b);
}

std::string where(RowPointer p)
{
    return "（页 " + std::to_string(p.page) + "，行 " + std::to_string(int(p.row)) + "）";
}

class TableApplier {
public:
    TableApplier(PageStore& store, int codePage, TableDef table, IndexUpkeep& upkeep, std::set<int> randomColumns)
        : store_(store), f_(store.format()), table_(std::move(table)), codec_(store, table_, codePage), lv_(store),
          owned_(store, table_.ownedPages), free_(store, table_.freeSpacePages), random_(std::move(randomColumns))
    {
        indexes_ = upkeep.open(store_, table_, [this](std::uint32_t p) { owned_.add(p); });
        for (std::uint32_t p : owned_.pages())
            ownedSet_.insert(p);
    }

    TableResult run(const TableChanges& ch);

private:
    struct Target {
        RowPointer slot, data;
        wire::Row old;
        std::vector<RowPointer> longRows;
    };
    struct Placement {
        std::vector<std::uint8_t> bytes;
        std::uint16_t flags = 0;
        std::optional<RowPointer> origin; // a moved row: the slot that points here
        std::size_t insert = 0;           // otherwise: the insert's index
        std::optional<std::uint32_t> avoid;
    };

    Target resolve(RowPointer p);
    std::vector<SlotContent>& slots(std::uint32_t page);
    RowPointer place(Placement& pl);
    std::optional<std::uint32_t> pageWithRoom(std::size_t need, std::optional<std::uint32_t> avoid);
    bool fits(std::uint32_t page, std::size_t need);
    static bool takesRow(const std::vector<SlotContent>& s);
    void fillAutoNumbers(wire::Row& row);

    PageStore& store_;
    const Format& f_;
    TableDef table_;
    RowCodec codec_;
    LongValueWriter lv_;
    UsageMap owned_, free_;
    std::unique_ptr<TableIndexes> indexes_;
    std::set<std::uint32_t> ownedSet_;
    std::map<std::uint32_t, std::vector<SlotContent>> edits_;
    std::map<std::uint32_t, std::size_t> roomBefore_; // a page's room for rows before this change
    // Slots given up before this change, lowest last: a new row takes one
    // before the page's table of slots grows (it holds at most 255).
    std::map<std::uint32_t, std::vector<std::uint8_t>> givenUp_;
    std::uint32_t recent_ = 0;
    std::uint32_t autoNumber_ = 0;
    std::vector<std::uint32_t> freeCandidates_;
    bool freeCandidatesRead_ = false;
    // Autonumbers whose new values are random (DefaultValue GenUniqueID()),
    // by column number, with the values already taken.
    std::set<int> random_;
    std::map<int, std::set<std::int64_t>> takenRandom_;
    bool randomRead_ = false;
};

TableApplier::Target TableApplier::resolve(RowPointer p)
{
    if (!ownedSet_.count(p.page))
        throw Refused("表“" + table_.name + "”中没有这条记录" + where(p));
    const std::optional<RowPlace> place = locateRow(store_, table_, p);
    if (!place)
        throw Refused("表“" + table_.name + "”的这条记录已被删除" + where(p));
    Target t;
    t.slot = place->slot;
    t.data = place->data;
    t.old = codec_.decode(rowBytes(store_, table_, t.data), &t.longRows);
    return t;
}

std::vector<SlotContent>& TableApplier::slots(std::uint32_t page)
{
    auto it = edits_.find(page);
    if (it == edits_.end()) {
        const ConstBytes p = store_.page(page);
        std::vector<SlotContent> current = readSlots(p, f_);
        std::vector<std::uint8_t>& free = givenUp_[page];
        for (std::size_t r = current.size(); r-- > 0;)
            if (current[r].flags == kFreedSlot)
                free.push_back(std::uint8_t(r));
        roomBefore_[page] = takesRow(current) ? freeSpace(p, f_) : 0;
        it = edits_.emplace(page, std::move(current)).first;
    }
    return it->second;
}

bool TableApplier::takesRow(const std::vector<SlotContent>& s)
{
    return s.size() < std::size_t(kMaxRowsPerPage)
        || std::any_of(s.begin(), s.end(), [](const SlotContent& c) { return c.flags == kFreedSlot; });
}

bool TableApplier::fits(std::uint32_t page, std::size_t need)
{
    const std::vector<SlotContent>& s = slots(page);
    const auto free = givenUp_.find(page);
    if (free != givenUp_.end() && !free->second.empty())
        return spaceNeeded(s) - s[free->second.back()].bytes.size() + need <= pageCapacity(f_);
    return s.size() < std::size_t(kMaxRowsPerPage) && spaceNeeded(s) + 2 + need <= pageCapacity(f_);
}

std::optional<std::uint32_t> TableApplier::pageWithRoom(std::size_t need, std::optional<std::uint32_t> avoid)
{
    auto usable = [&](std::uint32_t p) { return (!avoid || *avoid != p) && fits(p, need); };
    if (recent_ != 0 && usable(recent_))
        return recent_;
    for (auto& [p, s] : edits_)
        if (usable(p))
            return p;
    if (!freeCandidatesRead_) {
        freeCandidatesRead_ = true;
        for (std::uint32_t p : free_.pages(false))
            if (ownedSet_.count(p))
                freeCandidates_.push_back(p);
    }
    for (std::uint32_t p : freeCandidates_) {
        const ConstBytes page = store_.page(p);
        if (u8(page, 0) != kDataPage || owner(page) != table_.page)
            continue;
        if (freeSpace(page, f_) >= need + 2 && usable(p))
            return p;
    }
    return std::nullopt;
}

RowPointer TableApplier::place(Placement& pl)
{
    std::optional<std::uint32_t> page = pageWithRoom(pl.bytes.size(), pl.avoid);
    if (!page) {
        const std::uint32_t p = store_.allocatePage();
        initDataPage(store_.writablePage(p), f_, table_.page, false);
        owned_.add(p);
        ownedSet_.insert(p);
        edits_.emplace(p, std::vector<SlotContent>{});
        page = p;
    }
    recent_ = *page;
    std::vector<SlotContent>& s = slots(*page);
    std::vector<std::uint8_t>& free = givenUp_[*page];
    if (!free.empty()) {
        const std::uint8_t row = free.back();
        free.pop_back();
        s[row] = SlotContent{pl.flags, std::move(pl.bytes)};
        return {*page, row};
    }
    s.push_back(SlotContent{pl.flags, std::move(pl.bytes)});
    return {*page, std::uint8_t(s.size() - 1)};
}

void TableApplier::fillAutoNumbers(wire::Row& row)
{
    for (std::size_t i = 0; i < table_.columns.size(); ++i) {
        const Column& c = table_.columns[i];
        Value& v = row[i];
        if (c.autoLong() && random_.count(c.number)) {
            // A random autonumber: any Long but 0 that no row has, as Jet
            // hands them out; the counter stays where it is.
            if (!randomRead_) {
                randomRead_ = true;
                walkRows(store_, table_, [&](const RowPlace&, ConstBytes bytes) {
                    const wire::Row existing = codec_.decode(bytes);
                    for (std::size_t k = 0; k < table_.columns.size(); ++k)
                        if (random_.count(table_.columns[k].number) && existing[k].kind == Kind::Int)
                            takenRandom_[table_.columns[k].number].insert(existing[k].i);
                });
            }
            std::set<std::int64_t>& taken = takenRandom_[c.number];
            if (v.kind == Kind::Null) {
                static std::random_device rd;
                std::int64_t n = 0;
                do
                    n = std::int32_t(rd());
                while (n == 0 || taken.count(n));
                v.kind = Kind::Int;
                v.i = n;
            }
            if (v.kind == Kind::Int)
                taken.insert(v.i);
        } else if (c.autoLong()) {
            if (v.kind == Kind::Null) {
                if (autoNumber_ >= 0x7fffffffu)
                    throw Refused("表“" + table_.name + "”的自动编号已用完");
                v.kind = Kind::Int;
                v.i = ++autoNumber_;
            } else if (v.kind == Kind::Int && v.i > std::int64_t(autoNumber_) && v.i <= 0x7fffffff) {
                autoNumber_ = std::uint32_t(v.i); // a value given by hand moves the counter on
            }
        } else if (c.autoGuid() && v.kind == Kind::Null) {
            v.kind = Kind::Guid;
            v.bytes = newGuid();
        }
    }
}

TableResult TableApplier::run(const TableChanges& ch)
{
    TableResult res;
    res.table = table_.name;
    autoNumber_ = table_.autoNumber;

    // Every row named once; every name a live row of this table.
    std::set<RowPointer> named;
    for (RowPointer p : ch.deletes)
        if (!named.insert(p).second)
            throw Refused("表“" + table_.name + "”的同一条记录被修改了两次" + where(p));
    for (const RowUpdate& u : ch.updates)
        if (!named.insert(u.where).second)
            throw Refused("表“" + table_.name + "”的同一条记录被修改了两次" + where(u.where));

    std::vector<Target> deleted, updated;
    deleted.reserve(ch.deletes.size());
    updated.reserve(ch.updates.size());
    for (RowPointer p : ch.deletes)
        deleted.push_back(resolve(p));
    for (const RowUpdate& u : ch.updates)
        updated.push_back(resolve(u.where));

    // The old rows' memos and OLE values go first, so that the values written
    // next take their room. A refusal after this leaves the file as it was:
    // the pages are only written when the whole change is done.
    for (const Target& t : deleted)
        lv_.release(t.longRows);
    for (const Target& t : updated)
        lv_.release(t.longRows);

    // New rows are encoded first: a value that does not fit refuses the whole
    // change before any row is moved.
    std::vector<wire::Row> insertRows = ch.inserts;
    std::vector<std::vector<std::uint8_t>> insertBytes, updateBytes;
    for (wire::Row& r : insertRows) {
        if (r.size() != table_.columns.size())
            codec_.encode(r, lv_); // refuses with the count in its message
        fillAutoNumbers(r);
        insertBytes.push_back(codec_.encode(r, lv_));
    }
    for (const RowUpdate& u : ch.updates)
        updateBytes.push_back(codec_.encode(u.row, lv_));

    // Deletes: the slot keeps its number and flag, its bytes go; a moved row's
    // new place goes with it.
    for (const Target& t : deleted) {
        SlotContent& s = slots(t.slot.page)[t.slot.row];
        s.flags = kFreedSlot;
        s.bytes.clear();
        if (t.data != t.slot) {
            SlotContent& moved = slots(t.data.page)[t.data.row];
            moved.flags = kFreedSlot;
            moved.bytes.clear();
        }
    }
    // Updates in place first; a page that overflows moves its grown rows out.
    for (std::size_t k = 0; k < updated.size(); ++k) {
        slots(updated[k].data.page)[updated[k].data.row].bytes = updateBytes[k];
    }
    std::vector<Placement> pending;
    std::map<std::uint32_t, std::vector<std::size_t>> updatesByPage;
    for (std::size_t k = 0; k < updated.size(); ++k)
        updatesByPage[updated[k].data.page].push_back(k);
    std::vector<RowPointer> finalData(updated.size());
    std::vector<std::optional<std::size_t>> movedIndex(updated.size());
    for (auto& [page, list] : updatesByPage) {
        std::vector<SlotContent>& s = slots(page);
        std::sort(list.begin(), list.end(),
                  [&](std::size_t a, std::size_t b) { return updateBytes[a].size() > updateBytes[b].size(); });
        for (std::size_t k : list) {
            finalData[k] = updated[k].data;
            if (spaceNeeded(s) <= pageCapacity(f_))
                continue;
            const Target& t = updated[k];
            Placement pl;
            pl.bytes = std::move(s[t.data.row].bytes);
            pl.flags = kDeletedFlag; // reached only through the slot's pointer
            pl.origin = t.slot;
            pl.avoid = page;
            if (t.data == t.slot) {
                s[t.slot.row].flags |= kPointerFlag;
                s[t.slot.row].bytes.assign(4, 0);
            } else {
                s[t.data.row].flags = kFreedSlot; // the old new place is given up
                s[t.data.row].bytes.clear();
            }
            movedIndex[k] = pending.size();
            pending.push_back(std::move(pl));
        }
        if (spaceNeeded(s) > pageCapacity(f_))
            throw Refused("表“" + table_.name + "”的页 " + std::to_string(page) + " 已满，无法更新记录");
    }
    for (std::size_t k = 0; k < updated.size(); ++k) {
        if (!movedIndex[k])
            continue;
        Placement& pl = pending[*movedIndex[k]];
        const RowPointer at = place(pl);
        finalData[k] = at;
        std::vector<std::uint8_t>& ptr = slots(pl.origin->page)[pl.origin->row].bytes;
        ptr.assign(4, 0);
        put32(ptr, 0, at.field());
    }
    std::vector<RowPointer> insertedAt;
    for (std::size_t k = 0; k < insertBytes.size(); ++k) {
        Placement pl;
        pl.bytes = std::move(insertBytes[k]);
        pl.insert = k;
        insertedAt.push_back(place(pl));
    }

    // Indexes see every row that leaves a place and every one that takes one.
    if (indexes_) {
        const std::vector<int> keys = indexes_->keyColumns();
        auto keyChanged = [&](const wire::Row& a, const wire::Row& b) {
            for (int n : keys)
                for (std::size_t i = 0; i < table_.columns.size(); ++i)
                    if (table_.columns[i].number == n) {
                        const Value& x = a[i];
                        const Value& y = b[i];
                        if (x.kind != y.kind || x.i != y.i || x.bytes != y.bytes
                            || !(x.d == y.d || (x.d != x.d && y.d != y.d)))
                            return true;
                    }
            return false;
        };
        std::vector<PlacedRow> removed, added;
        for (const Target& t : deleted)
            removed.push_back({t.slot, &t.old});
        for (std::size_t k = 0; k < updated.size(); ++k) {
            // Index entries name the slot, which a moved row keeps.
            if (keyChanged(updated[k].old, ch.updates[k].row)) {
                removed.push_back({updated[k].slot, &updated[k].old});
                added.push_back({updated[k].slot, &ch.updates[k].row});
            }
        }
        for (std::size_t k = 0; k < insertRows.size(); ++k)
            added.push_back({insertedAt[k], &insertRows[k]});
        indexes_->apply(removed, added);
    }

    // A page joins the map of free space when a change gives it more room,
    // and leaves it when it fills up; a page whose room did not grow keeps
    // what the map says (the map may leave out pages with a little room).
    // The map only tells where new rows may go: a page it could take only
    // with a new map page of its own stays out of it unless the room so
    // offered is worth that page (a one-row delete must not grow the file).
    std::vector<std::uint32_t> outside;
    std::size_t roomOutside = 0;
    for (auto& [page, s] : edits_) {
        const auto before = roomBefore_.find(page);
        const std::size_t roomWas = before != roomBefore_.end() ? before->second : 0;
        writeSlots(store_.writablePage(page), f_, s);
        const std::size_t space = freeSpace(store_.page(page), f_);
        const bool room = takesRow(s) && space >= kUsefulFreeSpace;
        if (room && space > roomWas) {
            if (free_.addTakesPage(page)) {
                outside.push_back(page);
                roomOutside += space;
            } else {
                free_.add(page);
            }
        } else if (!room) {
            free_.remove(page);
        }
    }
    if (roomOutside >= f_.pageSize)
        for (std::uint32_t page : outside)
            free_.add(page);
    const std::int64_t rows = std::int64_t(table_.rowCount) + std::int64_t(insertRows.size())
        - std::int64_t(deleted.size());
    if (rows < 0)
        throw Damaged("row count below zero");
    res.rowCount = std::uint32_t(rows);
    writeRowCount(store_, table_, res.rowCount);
    if (autoNumber_ != table_.autoNumber)
        writeAutoNumber(store_, table_, autoNumber_);
    res.autoNumber = autoNumber_;

    res.deleted = deleted.size();
    res.updated = updated.size();
    res.inserted = insertRows.size();
    for (const Target& t : deleted)
        res.deletedRows.push_back(t.slot);
    for (std::size_t k = 0; k < updated.size(); ++k)
        res.updatedRows.push_back({updated[k].slot, ch.updates[k].row});
    for (std::size_t k = 0; k < insertRows.size(); ++k)
        res.insertedRows.push_back({insertedAt[k], std::move(insertRows[k])});
    return res;
}

bool sameValue(const Value& a, const Value& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case Kind::Null: return true;
    case Kind::Bool: return (a.i != 0) == (b.i != 0);
    case Kind::Int:
    case Kind::Currency: return a.i == b.i;
    case Kind::Single: return float(a.d) == float(b.d) || (a.d != a.d && b.d != b.d);
    case Kind::Double:
    case Kind::DateTime: return a.d == b.d || (a.d != a.d && b.d != b.d);
    default: return a.bytes == b.bytes;
    }
}

// What a value reads back as once stored: the column's own kind.
Value normalised(const Column& c, const Value& v)
{
    Value out = v;
    if (c.type == coltype::Bool) {
        out.kind = Kind::Bool;
        out.i = v.kind != Kind::Null && v.i != 0;
    } else if (v.kind == Kind::Null) {
        return out;
    } else if (c.type == coltype::Single) {
        out.kind = Kind::Single;
        out.d = double(float(v.kind == Kind::Int ? double(v.i) : v.d));
    } else if (c.type == coltype::Double || c.type == coltype::DateTime) {
        out.kind = c.type == coltype::Double ? Kind::Double : Kind::DateTime;
        out.d = v.kind == Kind::Int ? double(v.i) : v.d;
    } else if (c.type == coltype::Byte || c.type == coltype::Int || c.type == coltype::Long) {
        out.kind = Kind::Int;
    } else if (c.type == coltype::Guid) {
        std::string up = v.bytes;
        for (char& ch : up)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        if (!up.empty() && up.front() != '{')
            up = "{" + up + "}";
        out.bytes = up;
    } else if (c.type == coltype::Numeric) {
        out.kind = Kind::Decimal;
    } else if (c.type == coltype::Binary || c.type == coltype::BigBinary) {
        out.kind = Kind::Binary;
        if (c.fixed())
            out.bytes.resize(std::size_t(c.length), '\0');
    }
    return out;
}

} // namespace

ChangeResult applyChanges(PageStore& store, int codePage, const ChangeSet& changes, IndexUpkeep& indexes)
{
    ChangeResult result;
    // The schema first: SELECT ... INTO fills the table it creates.
    result.schema = schema::applySchema(store, codePage, changes.schema, indexes);
    const std::map<std::string, std::uint32_t> tables = catalogTables(store, codePage);
    std::set<std::string> seen;
    for (const TableChanges& ch : changes.tables) {
        if (!seen.insert(ch.table).second)
            throw Refused("表“" + ch.table + "”在一次修改中出现了两次");
        const auto it = tables.find(ch.table);
        if (it == tables.end())
            throw Refused("找不到表“" + ch.table + "”");
        TableDef def = readTableDef(store, it->second, codePage);
        def.name = ch.table;
        std::set<int> random;
        if (!ch.inserts.empty())
            random = schema::randomAutoNumbers(store, codePage, def);
        TableApplier applier(store, codePage, std::move(def), indexes, std::move(random));
        result.tables.push_back(applier.run(ch));
    }
    return result;
}

namespace {

void verifyTables(PageStore& store, int codePage, const std::vector<TableResult>& results, IndexUpkeep& indexes)
{
    const std::map<std::string, std::uint32_t> tables = catalogTables(store, codePage);
    for (const TableResult& r : results) {
        const auto it = tables.find(r.table);
        if (it == tables.end())
            throw Damaged("changed table not found again");
        TableDef def = readTableDef(store, it->second, codePage);
        def.name = r.table;
        if (def.rowCount != r.rowCount || def.autoNumber != r.autoNumber)
            throw Damaged("row count or autonumber not as written");
        RowCodec codec(store, def, codePage);
        // Every row of a page the change wrote must still parse; rows on
        // other pages were not touched and are counted only.
        std::set<std::uint32_t> written;
        for (const RowUpdate& u : r.updatedRows)
            if (const std::optional<RowPlace> place = locateRow(store, def, u.where)) {
                written.insert(place->slot.page);
                written.insert(place->data.page);
            }
        for (const RowUpdate& u : r.insertedRows)
            written.insert(u.where.page);
        for (RowPointer p : r.deletedRows)
            written.insert(p.page);
        std::uint64_t live = 0;
        walkRows(store, def, [&](const RowPlace& place, ConstBytes row) {
            ++live;
            if (written.count(place.slot.page) || written.count(place.data.page))
                codec.decode(row);
        });
        // Access keeps the counts of its system tables loosely (MSysACEs of
        // its own files counts fewer rows than it holds); the writer moves
        // them by what it changed, and only user tables must agree.
        if (live != def.rowCount && def.tableType != 0x53)
            throw Damaged("rows found in " + r.table + " differ from its row count");
        UsageMap(store, def.freeSpacePages).pages(false);
        auto check = [&](const RowUpdate& u) {
            const std::optional<RowPlace> place = locateRow(store, def, u.where);
            if (!place)
                throw Damaged("changed row not found again");
            const wire::Row got = codec.decode(rowBytes(store, def, place->data));
            for (std::size_t i = 0; i < def.columns.size(); ++i)
                if (!sameValue(got[i], normalised(def.columns[i], u.row[i])))
                    throw Damaged("changed row reads back otherwise in column " + def.columns[i].name);
        };
        for (const RowUpdate& u : r.updatedRows)
            check(u);
        for (const RowUpdate& u : r.insertedRows)
            check(u);
        for (RowPointer p : r.deletedRows)
            if (locateRow(store, def, p))
                throw Damaged("deleted row still there");
        if (std::unique_ptr<TableIndexes> idx = indexes.open(store, def, [](std::uint32_t) {}))
            idx->verify(store);
    }
}

} // namespace

void verifyChanges(PageStore& store, int codePage, const ChangeResult& result, IndexUpkeep& indexes)
{
    verifyTables(store, codePage, result.schema.rows, indexes);
    schema::verifySchema(store, codePage, result.schema, indexes);
    verifyTables(store, codePage, result.tables, indexes);
}

} // namespace sorvane::jetfile
