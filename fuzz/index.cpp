// Index pages on any bytes: a B-tree the index code built itself with bytes
// of its pages changed, or pages taken straight from the input, read,
// checked, walked and changed (entries added, removed one by one and in
// batches). Every step either succeeds, is refused (a duplicate, a key that
// cannot be written), or throws Damaged; none may crash, hang or leak. On a
// tree whose pages were left alone, the changes must also leave a sound
// tree holding exactly the rows added and not removed.
#include "jetfile/Damaged.h"
#include "jetfile/Refused.h"
#include "jetfile/TableDef.h"
#include "jetfile/index/IndexTree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <vector>

using namespace sorvane;
using namespace sorvane::jetfile;
using namespace sorvane::jetfile::index;

namespace {

constexpr std::uint32_t kTablePage = 1;
// Far more than any input here can need; a tree that asks for more runs away.
constexpr std::uint32_t kMaxPages = 20000;

// Pages in memory. Like the file's store it throws Damaged for a page past
// the end and zeroes a page given back; unlike it, it never reuses one, so
// that a page still named after it was given back reads as no index page.
class Pages : public PageStore {
public:
    Pages(int jetVersion, std::uint32_t count)
    {
        format_.jetVersion = jetVersion;
        format_.pageSize = jetVersion == 3 ? 2048 : 4096;
        bytes_.assign(std::size_t(count) * format_.pageSize, 0);
    }
    const Format& format() const override { return format_; }
    std::uint32_t pageCount() const override { return std::uint32_t(bytes_.size() / format_.pageSize); }
    ConstBytes page(std::uint32_t n) override { return span(n); }
    MutableBytes writablePage(std::uint32_t n) override { return span(n); }
    std::uint32_t allocatePage() override
    {
        if (pageCount() >= kMaxPages)
            std::abort();
        bytes_.resize(bytes_.size() + format_.pageSize, 0);
        return pageCount() - 1;
    }
    void freePage(std::uint32_t n) override
    {
        const MutableBytes p = span(n);
        std::memset(p.data(), 0, p.size());
    }

private:
    MutableBytes span(std::uint32_t n)
    {
        if (n >= pageCount())
            throw Damaged("page past the end");
        return {bytes_.data() + std::size_t(n) * format_.pageSize, format_.pageSize};
    }
    Format format_;
    std::vector<std::uint8_t> bytes_;
};

// The input, read byte by byte; zeros once it is used up.
struct Input {
    const std::uint8_t* p;
    std::size_t n;
    std::size_t at = 0;
    bool done() const { return at >= n; }
    std::uint8_t byte() { return at < n ? p[at++] : 0; }
    std::uint32_t number(int bytes)
    {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | byte();
        return v;
    }
};

// Values the key columns take, made from a few bytes: NULLs now and then,
// numbers from a small range (so that keys repeat), texts of characters with
// known codes in both formats, short and long.
wire::Value valueFor(int type, std::uint32_t seed, std::uint8_t spread)
{
    seed &= 0xFFFFFF;
    if (seed % 17 == 0)
        return {};
    const std::uint32_t v = spread ? seed % (std::uint32_t(spread) * 4 + 1) : seed;
    switch (type) {
    case coltype::Long: return {wire::Kind::Int, std::int64_t(v) - 500, 0, {}};
    case coltype::Binary: {
        std::string b(1 + v % 19, '\0');
        for (std::size_t i = 0; i < b.size(); ++i)
            b[i] = char(v * (i + 3));
        return {wire::Kind::Binary, 0, 0, b};
    }
    default: {
        static const char alphabet[] = "abcdefghijklmnoprstuvwxy ._0123456789ABCDEFG";
        const std::size_t length = seed % 97 == 0 ? 505 : seed % 5 == 0 ? 100 + v % 300 : 1 + v % 23;
        std::string s;
        for (std::size_t i = 0; i < length; ++i)
            s += alphabet[(v / (i + 1) + i * 7) % (sizeof alphabet - 1)];
        if (s.back() == ' ')
            s.back() = 'z';
        if (seed % 89 == 0)
            s += 'q'; // no Jet 4 key shows its code: refused there
        return {wire::Kind::Text, 0, 0, s};
    }
    }
}

struct Shape {
    int jetVersion;
    std::vector<KeyColumn> columns;
    RealIndex definition;
};

Shape shapeFrom(std::uint8_t b)
{
    Shape s;
    s.jetVersion = (b & 0x01) ? 3 : 4;
    static const std::vector<int> shapes[] = {
        {coltype::Long}, {coltype::Text}, {coltype::Long, coltype::Text}, {coltype::Binary}};
    for (int type : shapes[(b >> 1) & 0x03]) {
        s.columns.push_back({type, s.columns.empty() ? !(b & 0x20) : true, SortOrder{}});
        s.definition.columns.push_back({int(s.columns.size()), s.columns.back().ascending});
    }
    s.definition.flags = std::uint8_t(((b & 0x08) ? indexflag::Unique : 0) | ((b & 0x10) ? indexflag::IgnoreNulls : 0)
                                      | ((b & 0x80) ? indexflag::Required : 0));
    return s;
}

// The rows the index should hold, as long as its pages were left alone.
struct Model {
    bool exact = true;
    std::map<std::uint32_t, std::vector<wire::Value>> rows; // row field -> values, for the rows with entries
    std::uint32_t nextRow = 0x100;
    std::uint32_t salt = 0; // varies the values once the input is used up
};

std::vector<wire::Value> valuesFor(const Shape& s, Model& m, Input& in, std::uint8_t spread)
{
    std::vector<wire::Value> v;
    for (const KeyColumn& c : s.columns)
        v.push_back(valueFor(c.type, in.number(2) + 40503u * ++m.salt, spread));
    return v;
}

bool allNull(const std::vector<wire::Value>& v)
{
    for (const auto& x : v)
        if (x.kind != wire::Kind::Null)
            return false;
    return true;
}

void insertOne(IndexTree& tree, const Shape& s, Model& m, const std::vector<wire::Value>& values)
{
    const RowPointer row = RowPointer::fromField(m.nextRow++);
    try {
        tree.insert(values, row);
    } catch (const Refused&) {
        return; // nothing changed
    }
    if (!(s.definition.ignoreNulls() && allNull(values)))
        m.rows[row.field()] = values;
}

// Many rows at once, checked first as the table code does (against the
// index's entries too, unless it is being filled).
void addBatch(IndexTree& tree, const Shape& s, Model& m, Input& in, std::uint8_t spread, std::size_t count,
              bool againstEntries)
{
    std::vector<Entry> batch;
    std::vector<std::pair<std::uint32_t, std::vector<wire::Value>>> added;
    std::set<Key> keys;
    for (std::size_t k = 0; k < count; ++k) {
        auto values = valuesFor(s, m, in, spread);
        const RowPointer row = RowPointer::fromField(m.nextRow++);
        try {
            if (againstEntries)
                tree.checkInsert(values, row);
            const std::optional<Entry> e = tree.entryFor(values, row);
            if (!e || (s.definition.unique() && !allNull(values) && !keys.insert(e->key).second))
                continue;
            batch.push_back(*e);
            added.emplace_back(row.field(), std::move(values));
        } catch (const Refused&) {
            // a duplicate or a key that cannot be written: left out
        }
    }
    tree.insertEntries(batch);
    for (auto& [row, values] : added)
        m.rows[row] = std::move(values);
}

RowPointer someRow(const Model& m, Input& in)
{
    const std::uint32_t pick = in.number(2);
    if (m.rows.empty() || pick % 7 == 0)
        return RowPointer::fromField(0x100 + pick); // one the index may not hold
    auto it = m.rows.begin();
    std::advance(it, pick % m.rows.size());
    return RowPointer::fromField(it->first);
}

void expect(bool condition)
{
    if (!condition)
        std::abort();
}

// Steps on the tree, as many as the input has bytes for.
void run(IndexTree& tree, const Format& f, const Shape& s, Model& m, Input& in, std::uint8_t spread)
{
    for (int steps = 0; steps < 64 && !in.done(); ++steps) {
        switch (in.byte() % 8) {
        case 0: {
            const IndexCheck c = tree.check();
            expect(!m.exact || (c.ok() && c.entries == m.rows.size()));
            break;
        }
        case 1: {
            std::size_t n = 0;
            tree.walk([&](const Entry&) { ++n; });
            expect(!m.exact || n == m.rows.size());
            break;
        }
        case 2: insertOne(tree, s, m, valuesFor(s, m, in, spread)); break;
        case 3: {
            const RowPointer row = someRow(m, in);
            const bool removed = tree.remove(row);
            expect(!m.exact || removed == (m.rows.erase(row.field()) == 1));
            break;
        }
        case 4: {
            const RowPointer row = someRow(m, in);
            const auto it = m.rows.find(row.field());
            const std::vector<wire::Value> old = it != m.rows.end() ? it->second : valuesFor(s, m, in, spread);
            const bool removed = tree.remove(row, old);
            expect(!m.exact || removed == (m.rows.erase(row.field()) == 1));
            break;
        }
        case 5: {
            std::vector<RowPointer> rows;
            for (std::uint8_t k = in.byte() % 40; k > 0; --k)
                rows.push_back(someRow(m, in));
            std::set<std::uint32_t> distinct;
            for (const RowPointer& r : rows)
                if (m.rows.count(r.field()))
                    distinct.insert(r.field());
            const std::size_t removed = tree.removeRows(rows);
            expect(!m.exact || removed == distinct.size());
            for (std::uint32_t r : distinct)
                m.rows.erase(r);
            break;
        }
        case 6: addBatch(tree, s, m, in, spread, in.byte() % 60, true); break;
        case 7: {
            const auto values = valuesFor(s, m, in, spread);
            Key key;
            if (!appendKey(key, s.columns.front(), values.front(), f))
                (void)tree.rowsWithKey(key);
            break;
        }
        }
    }
    if (m.exact) {
        std::vector<RowPointer> rows;
        for (const auto& [row, values] : m.rows)
            rows.push_back(RowPointer::fromField(row));
        expect(tree.check(&rows).ok());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    Input in{data, size};
    Shape s = shapeFrom(in.byte());
    const std::uint8_t mode = in.byte();
    const std::uint8_t spread = in.byte();
    Model m;
    try {
        if (mode & 0x80) {
            // Pages straight from the input: the root is page 2, then as many
            // pages as the bytes after the first 64 fill.
            const std::size_t steps = std::min<std::size_t>(64, in.n - in.at);
            Input ops{in.p + in.at, steps};
            const std::uint8_t* pages = in.p + in.at + steps;
            const std::size_t pageBytes = in.n - in.at - steps;
            Pages store(s.jetVersion, 2);
            const std::size_t pageSize = store.format().pageSize;
            for (std::size_t at = 0; at < pageBytes && store.pageCount() < 64; at += pageSize) {
                const std::uint32_t n = store.allocatePage();
                std::memcpy(store.writablePage(n).data(), pages + at, std::min(pageSize, pageBytes - at));
            }
            s.definition.rootPage = 2;
            m.exact = false;
            IndexTree tree(store, s.definition, s.columns, kTablePage, {}, "T", "I");
            run(tree, store.format(), s, m, ops, spread);
            return 0;
        }
        // A tree of the index code's own making, then some of its bytes changed.
        Pages store(s.jetVersion, 2);
        s.definition.rootPage = createEmptyIndex(store, kTablePage, {});
        IndexTree tree(store, s.definition, s.columns, kTablePage, {}, "T", "I");
        addBatch(tree, s, m, in, spread, std::size_t(mode & 0x3F) * 6, false);
        for (std::uint8_t k = in.byte() % 24; k > 0; --k) {
            const std::uint32_t page = 2 + in.byte() % (store.pageCount() - 2);
            const std::size_t offset = in.number(2) % store.format().pageSize;
            store.writablePage(page)[offset] = in.byte();
            m.exact = false;
        }
        run(tree, store.format(), s, m, in, spread);
    } catch (const Damaged&) {
        // a damaged page met: the change it was part of fails cleanly
    }
    return 0;
}
