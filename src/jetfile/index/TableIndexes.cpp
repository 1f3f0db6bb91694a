#include "jetfile/index/TableIndexes.h"

#include "jetfile/Refused.h"
#include "jetfile/RowCodec.h"
#include "jetfile/Rows.h"
#include "jetfile/Text.h"
#include "jetfile/UsageMap.h"
#include "jetfile/index/IndexTree.h"

#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace sorvane::jetfile::index {

namespace {

bool jet4(const Format& f) { return f.jetVersion >= 4; }

// Past this many new rows a unique check reads the whole index once.
constexpr std::size_t kSearchesBeforeAWalk = 64;

std::size_t columnBlockSize(const Format& f) { return jet4(f) ? 25 : 18; }

// col_num -> sort order, from the column blocks that follow the per-index counters.
std::map<int, SortOrder> sortOrders(const TableDef& t, const Format& f)
{
    std::map<int, SortOrder> out;
    const ConstBytes d(t.definition);
    const std::size_t start = realIndexCountersStart(f) + realIndexCountersSize(f) * t.realIndexCount;
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        const std::size_t c = start + columnBlockSize(f) * i;
        if (jet4(f))
            out[u16(d, c + 5)] = SortOrder{u16(d, c + 11), u8(d, c + 14)};
        else
            out[u16(d, c + 1)] = SortOrder{u16(d, c + 9), 0};
    }
    return out;
}

std::vector<wire::Value> pick(const wire::Row& row, const std::vector<std::size_t>& at)
{
    std::vector<wire::Value> out;
    out.reserve(at.size());
    for (std::size_t i : at)
        out.push_back(i < row.size() ? row[i] : wire::Value{});
    return out;
}

bool allNull(const std::vector<wire::Value>& v)
{
    for (const auto& x : v)
        if (x.kind != wire::Kind::Null)
            return false;
    return true;
}

struct OneIndex {
    RealIndex def;
    std::vector<KeyColumn> columns;
    std::vector<std::size_t> positions;
    std::string name;
};

class Indexes : public TableIndexes {
public:
    Indexes(PageStore& store, const TableDef& table, int codePage, JetIndexUpkeep::Placed& placed,
            JetIndexUpkeep::Applied& applied)
        : store_(store), table_(table), codePage_(codePage), placed_(placed), applied_(applied)
    {
        const Format& f = store.format();
        const IndexSections s = readIndexSections(table, f, codePage);
        for (const RealIndex& r : s.real) {
            OneIndex one{r, keyColumnsOf(table, r, f), valuePositions(table, r), displayName(s, r.number)};
            if (one.name.empty())
                one.name = "#" + std::to_string(r.number);
            indexes_.push_back(std::move(one));
        }
    }

    std::vector<int> keyColumns() const override
    {
        std::set<int> keys;
        for (const auto& i : indexes_)
            for (const auto& c : i.def.columns)
                keys.insert(c.columnNumber);
        return {keys.begin(), keys.end()};
    }

    void apply(const std::vector<PlacedRow>& removed, const std::vector<PlacedRow>& added) override
    {
        if (removed.empty() && added.empty()) {
            if (applied_ == JetIndexUpkeep::Applied::Not)
                applied_ = JetIndexUpkeep::Applied::Nothing;
            return;
        }
        applied_ = JetIndexUpkeep::Applied::Changed;
        std::vector<RowPointer> gone;
        std::unordered_set<std::uint32_t> goneSet;
        for (const PlacedRow& r : removed) {
            gone.push_back(r.where);
            goneSet.insert(r.where.field());
        }

        // Everything is checked first, against the index as it will be once
        // the removed rows are out of it.
        for (OneIndex& i : indexes_) {
            IndexTree tree = treeOf(store_, i);
            std::unordered_set<std::string> addedKeys;
            // Many new rows: the keys that stay are gathered in one walk
            // instead of one search each.
            std::optional<std::unordered_set<std::string>> staying;
            if (i.def.unique() && added.size() > kSearchesBeforeAWalk) {
                staying.emplace();
                tree.walk([&](const Entry& e) {
                    if (!goneSet.count(e.row.field()))
                        staying->insert(std::string(e.key.begin(), e.key.end()));
                });
            }
            for (const PlacedRow& a : added) {
                const std::vector<wire::Value> values = pick(*a.row, i.positions);
                tree.checkValues(values);
                if (!i.def.unique() || allNull(values))
                    continue;
                const Key key = encodeKey(i.columns, values, store_.format()).key;
                const std::string bytes(key.begin(), key.end());
                bool clash = !addedKeys.insert(bytes).second;
                if (staying) {
                    clash = clash || staying->count(bytes);
                } else {
                    for (RowPointer holder : tree.rowsWithKey(key))
                        if (!goneSet.count(holder.field()))
                            clash = true;
                }
                if (clash)
                    tree.refuseDuplicate();
            }
        }

        for (OneIndex& i : indexes_) {
            IndexTree tree = treeOf(store_, i);
            if (!gone.empty())
                tree.removeRows(gone);
            std::vector<Entry> entries;
            for (const PlacedRow& a : added)
                if (std::optional<Entry> e = tree.entryFor(pick(*a.row, i.positions), a.where))
                    entries.push_back(std::move(*e));
            tree.insertEntries(std::move(entries));
        }
        for (const PlacedRow& a : added)
            placed_.push_back({a.where, *a.row});
    }

    // Every index: its structure and exactly one entry per live row (the
    // IgnoreNulls ones without the NULL keys), its usage map, and the keys of
    // the rows this change placed. Without such rows (a verification on its
    // own), every row's key is compared.
    void verify(PageStore& store) override
    {
        // A change that left every index as it was has nothing to show here.
        if (applied_ == JetIndexUpkeep::Applied::Nothing)
            return;
        // Rows only removed: the structure and one entry per live row say it
        // all. On its own (nothing applied) every row's key is compared.
        const bool everyKey = placed_.empty() && applied_ == JetIndexUpkeep::Applied::Not;
        bool needValues = everyKey;
        for (const OneIndex& i : indexes_)
            needValues = needValues || i.def.ignoreNulls();
        std::vector<RowPointer> live;
        std::vector<wire::Row> values;
        std::optional<RowCodec> codec;
        if (needValues)
            codec.emplace(store, table_, codePage_);
        walkRows(store, table_, [&](const RowPlace& p, ConstBytes row) {
            live.push_back(p.slot);
            if (codec)
                values.push_back(codec->decode(row));
        });
        std::unordered_map<std::uint32_t, const wire::Row*> toCompare;
        if (everyKey) {
            for (std::size_t r = 0; r < live.size(); ++r)
                toCompare.emplace(live[r].field(), &values[r]);
        } else {
            for (const auto& [where, row] : placed_)
                toCompare[where.field()] = &row;
        }

        for (const OneIndex& i : indexes_) {
            IndexTree tree = treeOf(store, i);
            std::vector<RowPointer> expected;
            for (std::size_t r = 0; r < live.size(); ++r)
                if (!(i.def.ignoreNulls() && allNull(pick(values[r], i.positions))))
                    expected.push_back(live[r]);
            const IndexCheck c = tree.check(&expected);
            if (!c.ok())
                throw Damaged("index " + i.name + " of table " + table_.name + ": " + c.problems.front());
            if (UsageMap(store, RowPointer::fromField(i.def.usageMap)).pages() != c.pageNumbers)
                throw Damaged("usage map of index " + i.name + " of table " + table_.name + " differs from its pages");
            Key key;
            tree.walk([&](const Entry& e) {
                const auto it = toCompare.find(e.row.field());
                if (it == toCompare.end())
                    return;
                key.clear();
                for (std::size_t k = 0; k < i.columns.size(); ++k)
                    if (appendKey(key, i.columns[k], (*it->second)[i.positions[k]], store.format()))
                        return; // a key this code cannot write: only its place was checked
                if (key != e.key)
                    throw Damaged("index " + i.name + " of table " + table_.name
                                  + " holds a key its row does not have");
            });
        }
    }

private:
    IndexTree treeOf(PageStore& store, const OneIndex& i)
    {
        const RowPointer map = RowPointer::fromField(i.def.usageMap);
        IndexPageHooks hooks;
        hooks.added = [&store, map](std::uint32_t page) { UsageMap(store, map).add(page); };
        hooks.released = [&store, map](std::uint32_t page) { UsageMap(store, map).remove(page); };
        return IndexTree(store, i.def, i.columns, table_.page, std::move(hooks), table_.name, i.name);
    }

    PageStore& store_;
    TableDef table_;
    int codePage_;
    JetIndexUpkeep::Placed& placed_;
    JetIndexUpkeep::Applied& applied_;
    std::vector<OneIndex> indexes_;
};

} // namespace

IndexSections readIndexSections(const TableDef& table, const Format& format, int codePage)
{
    CodePageText names(codePage);
    return parseIndexSections(ConstBytes(table.definition), table.indexSectionsAt, int(table.realIndexCount),
                              int(table.logicalIndexCount), format,
                              [&names](std::string_view raw) { return names.decode(raw); });
}

std::vector<KeyColumn> keyColumnsOf(const TableDef& table, const RealIndex& index, const Format& format)
{
    const std::map<int, SortOrder> sorts = sortOrders(table, format);
    std::vector<KeyColumn> out;
    for (const IndexColumn& c : index.columns) {
        const Column* col = nullptr;
        for (const Column& x : table.columns)
            if (x.number == c.columnNumber)
                col = &x;
        if (!col)
            throw Damaged("index on a column the table does not have");
        const auto s = sorts.find(c.columnNumber);
        out.push_back({col->type, c.ascending, s == sorts.end() ? SortOrder{} : s->second});
    }
    return out;
}

std::vector<std::size_t> valuePositions(const TableDef& table, const RealIndex& index)
{
    std::vector<std::size_t> out;
    for (const IndexColumn& c : index.columns) {
        std::size_t at = table.columns.size();
        for (std::size_t i = 0; i < table.columns.size(); ++i)
            if (table.columns[i].number == c.columnNumber)
                at = i;
        if (at == table.columns.size())
            throw Damaged("index on a column the table does not have");
        out.push_back(at);
    }
    return out;
}

std::unique_ptr<TableIndexes> JetIndexUpkeep::open(PageStore& store, const TableDef& table,
                                                   const std::function<void(std::uint32_t)>&)
{
    if (table.realIndexCount == 0)
        return nullptr;
    auto applied = applied_.try_emplace(table.page, Applied::Not).first;
    return std::make_unique<Indexes>(store, table, codePage_, placed_[table.page], applied->second);
}

} // namespace sorvane::jetfile::index
