#include "IndexTestSupport.h"

#include "jetfile/Refused.h"

#include <algorithm>
#include <random>

using namespace sorvane;
using namespace sorvane::test;
using namespace sorvane::jetfile::index;
using jetfile::RowPointer;

namespace {

constexpr std::uint32_t kTablePage = 2;
constexpr std::uint32_t kRoot = 3;

// An index of its own in a memory store: an empty root leaf on page 3.
struct Fixture {
    MemoryStore store;
    RealIndex def;
    std::vector<KeyColumn> columns;
    std::set<std::uint32_t> added, released;

    Fixture(int jetVersion, std::vector<KeyColumn> cols, std::uint8_t flags = 0)
        : store(jetVersion), columns(std::move(cols))
    {
        def.rootPage = kRoot;
        def.flags = flags;
        for (std::size_t i = 0; i < columns.size(); ++i)
            def.columns.push_back({int(i), columns[i].ascending});
        IndexPage root;
        root.tablePage = kTablePage;
        writeIndexPage(store.writablePage(kRoot), root, store.format());
    }
    IndexTree tree()
    {
        IndexPageHooks hooks;
        hooks.added = [this](std::uint32_t p) { added.insert(p); };
        hooks.released = [this](std::uint32_t p) { released.insert(p); };
        return IndexTree(store, def, columns, kTablePage, std::move(hooks), "T", "I");
    }
};

KeyColumn longColumn(bool ascending = true) { return {jetfile::coltype::Long, ascending, {}}; }
KeyColumn textColumn() { return {jetfile::coltype::Text, true, {}}; }

RowPointer rowAt(std::size_t i) { return {std::uint32_t(100 + i / 200), std::uint8_t(i % 200)}; }

std::string word(std::mt19937& rng, std::size_t length)
{
    static const std::string letters = "abcdefghij";
    std::string s;
    for (std::size_t i = 0; i < length; ++i)
        s += letters[rng() % letters.size()];
    return s;
}

// Letters only, so that every character has a known code in both formats.
std::string name(std::size_t i)
{
    std::string s = "Name";
    do {
        s += char('a' + i % 7);
        i /= 7;
    } while (i);
    return s;
}

std::string problems(const IndexCheck& c) { return c.ok() ? "" : c.problems.front(); }

} // namespace

class IndexTreeByFormat : public ::testing::TestWithParam<int> {};

INSTANTIATE_TEST_SUITE_P(Jet, IndexTreeByFormat, ::testing::Values(3, 4));

// Long text keys fill pages fast: random inserts split leaves and nodes until
// the tree has three levels, and it stays ordered with one entry per row.
TEST_P(IndexTreeByFormat, RandomInsertsSplitPagesAndKeepOrder)
{
    Fixture fx(GetParam(), {textColumn()});
    IndexTree tree = fx.tree();
    std::mt19937 rng(7);
    std::vector<std::pair<std::string, RowPointer>> rows;
    for (std::size_t i = 0; i < 1500; ++i) {
        rows.push_back({word(rng, 150) + (i % 10 == 0 ? "a" : "b"), rowAt(i)});
        tree.insert({textValue(rows.back().first)}, rows.back().second);
        if (i % 500 == 0) {
            ASSERT_TRUE(tree.check().ok()) << problems(tree.check());
        }
    }
    std::vector<RowPointer> expected;
    for (const auto& r : rows)
        expected.push_back(r.second);
    const IndexCheck c = tree.check(&expected);
    ASSERT_TRUE(c.ok()) << problems(c);
    EXPECT_GE(c.depth, 3);
    EXPECT_EQ(c.entries, rows.size());
    EXPECT_EQ(fx.added, fx.store.pagesInUse());

    // The walk gives the rows in text order.
    std::sort(rows.begin(), rows.end());
    std::vector<RowPointer> walked;
    tree.walk([&](const Entry& e) { walked.push_back(e.row); });
    ASSERT_EQ(walked.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(walked[i], rows[i].second) << i;
}

// Removing every entry in random order gives every page back and leaves an
// empty root leaf; the tree is sound at each step checked.
TEST_P(IndexTreeByFormat, RemovingEverythingGivesThePagesBack)
{
    Fixture fx(GetParam(), {textColumn()});
    IndexTree tree = fx.tree();
    std::mt19937 rng(11);
    std::vector<std::pair<std::string, RowPointer>> rows;
    for (std::size_t i = 0; i < 1500; ++i) {
        rows.push_back({word(rng, 150), rowAt(i)});
        tree.insert({textValue(rows.back().first)}, rows.back().second);
    }
    ASSERT_GE(tree.check().depth, 3);
    std::shuffle(rows.begin(), rows.end(), rng);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Half by key, half by the row pointer alone.
        const bool byPointer = i % 2 == 0;
        const bool removed = byPointer ? tree.remove(rows[i].second)
                                       : tree.remove(rows[i].second, {textValue(rows[i].first)});
        ASSERT_TRUE(removed) << i;
        if (i % 100 == 0) {
            const IndexCheck c = tree.check();
            ASSERT_TRUE(c.ok()) << i << ": " << problems(c);
            ASSERT_EQ(c.entries, rows.size() - i - 1);
        }
    }
    const IndexCheck c = tree.check();
    EXPECT_TRUE(c.ok()) << problems(c);
    EXPECT_EQ(c.entries, 0u);
    EXPECT_EQ(c.pages, 1u);
    EXPECT_TRUE(fx.store.pagesInUse().empty());
    EXPECT_EQ(fx.added, fx.released);
    EXPECT_TRUE(readIndexPage(fx.store.page(kRoot), fx.store.format()).leaf);
    EXPECT_FALSE(tree.remove(rows[0].second));
}

// Ascending numbers (an autonumber key) and a descending column: both walk in
// their order; many rows in one pass come out together.
TEST_P(IndexTreeByFormat, SequentialAndDescendingKeys)
{
    for (bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        Fixture fx(GetParam(), {longColumn(ascending)});
        IndexTree tree = fx.tree();
        for (std::size_t i = 0; i < 4000; ++i)
            tree.insert({intValue(std::int64_t(i) - 2000)}, rowAt(i));
        ASSERT_TRUE(tree.check().ok()) << problems(tree.check());
        std::vector<RowPointer> walked;
        tree.walk([&](const Entry& e) { walked.push_back(e.row); });
        ASSERT_EQ(walked.size(), 4000u);
        EXPECT_EQ(walked.front(), rowAt(ascending ? 0 : 3999));
        EXPECT_EQ(walked.back(), rowAt(ascending ? 3999 : 0));

        std::vector<RowPointer> gone;
        for (std::size_t i = 0; i < 4000; i += 3)
            gone.push_back(rowAt(i));
        EXPECT_EQ(tree.removeRows(gone), gone.size());
        const IndexCheck c = tree.check();
        EXPECT_TRUE(c.ok()) << problems(c);
        EXPECT_EQ(c.entries, 4000u - gone.size());
    }
}

// A unique index refuses a second row with the same key before anything
// changes; NULL keys are not duplicates of each other.
TEST_P(IndexTreeByFormat, UniqueIndexRefusesDuplicatesAndChangesNothing)
{
    Fixture fx(GetParam(), {longColumn(), textColumn()}, indexflag::Unique);
    IndexTree tree = fx.tree();
    for (std::size_t i = 0; i < 500; ++i)
        tree.insert({intValue(std::int64_t(i)), textValue(name(i))}, rowAt(i));
    const std::vector<std::uint8_t> before = fx.store.bytes();
    try {
        tree.insert({intValue(42), textValue("NAME" + name(42).substr(4))}, rowAt(900)); // keys ignore case
        FAIL() << "duplicate accepted";
    } catch (const jetfile::Refused& e) {
        EXPECT_NE(std::string(e.what()).find("表“T”的索引“I”不允许重复的值"), std::string::npos) << e.what();
    }
    EXPECT_EQ(before, fx.store.bytes());
    EXPECT_NO_THROW(tree.insert({intValue(42), textValue(name(43))}, rowAt(901)));
    EXPECT_NO_THROW(tree.insert({nullValue(), nullValue()}, rowAt(902)));
    EXPECT_NO_THROW(tree.insert({nullValue(), nullValue()}, rowAt(903)));
    EXPECT_TRUE(tree.check().ok());
}

TEST_P(IndexTreeByFormat, IgnoreNullsLeavesNullKeysOutAndRequiredRefusesThem)
{
    Fixture ignoring(GetParam(), {longColumn()}, indexflag::IgnoreNulls);
    IndexTree a = ignoring.tree();
    a.insert({nullValue()}, rowAt(1));
    a.insert({intValue(5)}, rowAt(2));
    EXPECT_EQ(a.check().entries, 1u);
    EXPECT_FALSE(a.remove(rowAt(1), {nullValue()}));
    EXPECT_TRUE(a.remove(rowAt(2), {intValue(5)}));

    Fixture plain(GetParam(), {longColumn()});
    IndexTree b = plain.tree();
    b.insert({nullValue()}, rowAt(1));
    b.insert({intValue(-5)}, rowAt(2));
    const auto entries = b.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].row, rowAt(1)); // NULL first
    EXPECT_EQ(hex(entries[0].key), "00");

    Fixture required(GetParam(), {longColumn()}, indexflag::Required);
    IndexTree c = required.tree();
    const std::vector<std::uint8_t> before = required.store.bytes();
    try {
        c.insert({nullValue()}, rowAt(1));
        FAIL() << "NULL accepted";
    } catch (const jetfile::Refused& e) {
        EXPECT_NE(std::string(e.what()).find("不允许空值"), std::string::npos);
    }
    EXPECT_EQ(before, required.store.bytes());
}

// A text whose characters have no known code is refused with the table and
// index named, nothing written; such a row can still be removed by pointer.
TEST_P(IndexTreeByFormat, RefusesTextItCannotEncode)
{
    Fixture fx(GetParam(), {textColumn()});
    IndexTree tree = fx.tree();
    tree.insert({textValue("Alpha")}, rowAt(1));
    const std::vector<std::uint8_t> before = fx.store.bytes();
    for (const char* text : {"客户", "Zoë", "a~b"}) {
        try {
            tree.insert({textValue(text)}, rowAt(2));
            ADD_FAILURE() << text << " accepted";
        } catch (const jetfile::Refused& e) {
            EXPECT_NE(std::string(e.what()).find("表“T”的索引“I”使用的排序规则无法写入"), std::string::npos)
                << e.what();
        }
    }
    // A control character is named by its number, not shown invisibly.
    try {
        tree.insert({textValue(std::string(1, '\x07') + "bell")}, rowAt(2));
        ADD_FAILURE() << "a control character accepted";
    } catch (const jetfile::Refused& e) {
        EXPECT_NE(std::string(e.what()).find("字符“U+0007”"), std::string::npos) << e.what();
    }
    EXPECT_EQ(before, fx.store.bytes());
    EXPECT_TRUE(tree.remove(rowAt(1), {textValue("客户")})); // falls back to the pointer
    EXPECT_EQ(tree.check().entries, 0u);
}

// Every index page of every fixture reads back the same after this code
// writes it: bitmap, prefix and pointers.
TEST(IndexPages, EveryFixturePageSurvivesAWriteAndARead)
{
    for (const QString& file : allFixtures()) {
        SCOPED_TRACE(file.toStdString());
        OpenFile f(fixture(file));
        jetfile::FilePageStore store(f.fd, false);
        std::vector<std::uint8_t> buffer(store.format().pageSize);
        std::size_t pages = 0;
        for (const IndexedTable& t : indexedTables(store, false))
            for (const RealIndex& r : t.sections.real) {
                std::vector<std::uint32_t> todo{r.rootPage};
                while (!todo.empty()) {
                    const std::uint32_t n = todo.back();
                    todo.pop_back();
                    const IndexPage p = readIndexPage(store.page(n), store.format());
                    writeIndexPage(jetfile::MutableBytes(buffer), p, store.format());
                    const IndexPage q = readIndexPage(jetfile::ConstBytes(buffer), store.format());
                    ++pages;
                    ASSERT_EQ(q.entries.size(), p.entries.size()) << "page " << n;
                    for (std::size_t i = 0; i < p.entries.size(); ++i) {
                        EXPECT_EQ(entryBytes(q.entries[i], q.leaf), entryBytes(p.entries[i], p.leaf));
                        if (!p.leaf)
                            todo.push_back(p.entries[i].child);
                    }
                    EXPECT_EQ(std::tie(q.leaf, q.prev, q.next, q.tail, q.tablePage),
                              std::tie(p.leaf, p.prev, p.next, p.tail, p.tablePage));
                    if (!p.leaf && p.tail)
                        todo.push_back(p.tail);
                }
            }
        EXPECT_GT(pages, 0u);
    }
}

// A new index takes one page; filled and dropped, it gives every page back.
TEST_P(IndexTreeByFormat, NewIndexFilledAndDropped)
{
    MemoryStore store(GetParam());
    std::set<std::uint32_t> added, released;
    IndexPageHooks hooks;
    hooks.added = [&](std::uint32_t p) { added.insert(p); };
    hooks.released = [&](std::uint32_t p) { released.insert(p); };
    RealIndex def;
    def.rootPage = createEmptyIndex(store, kTablePage, hooks);
    def.columns = {{0, true}};
    def.flags = indexflag::Unique;
    IndexTree tree(store, def, {longColumn()}, kTablePage, hooks, "T", "I");
    EXPECT_EQ(tree.check().entries, 0u);
    for (std::size_t i = 0; i < 3000; ++i)
        tree.insert({intValue(std::int64_t(i * 37 % 3000))}, rowAt(i));
    const IndexCheck c = tree.check();
    ASSERT_TRUE(c.ok()) << problems(c);
    EXPECT_GT(c.pages, 3u);
    EXPECT_EQ(added, std::set<std::uint32_t>(c.pageNumbers.begin(), c.pageNumbers.end()));
    tree.releaseAll();
    EXPECT_EQ(released, added);
    EXPECT_TRUE(store.pagesInUse().empty());
}

// Many entries at once, in no order, into a tree that already has some:
// they go in leaf by leaf and the tree comes out as one by one would make it.
TEST_P(IndexTreeByFormat, ManyEntriesAtOnce)
{
    Fixture fx(GetParam(), {longColumn()});
    IndexTree tree = fx.tree();
    for (std::size_t i = 0; i < 500; ++i)
        tree.insert({intValue(std::int64_t(i) * 10)}, rowAt(i));
    std::vector<Entry> batch;
    std::vector<RowPointer> expected;
    for (std::size_t i = 0; i < 500; ++i)
        expected.push_back(rowAt(i));
    for (std::size_t i = 500; i < 6000; ++i) {
        batch.push_back(*tree.entryFor({intValue(std::int64_t(i * 7919 % 6000) * 10 + 5)}, rowAt(i)));
        expected.push_back(rowAt(i));
    }
    tree.insertEntries(batch);
    const IndexCheck c = tree.check(&expected);
    ASSERT_TRUE(c.ok()) << problems(c);
    std::int64_t last = -1;
    bool ordered = true;
    std::map<std::uint32_t, std::int64_t> value;
    for (std::size_t i = 0; i < 500; ++i)
        value[rowAt(i).field()] = std::int64_t(i) * 10;
    for (std::size_t i = 500; i < 6000; ++i)
        value[rowAt(i).field()] = std::int64_t(i * 7919 % 6000) * 10 + 5;
    tree.walk([&](const Entry& e) {
        ordered = ordered && value.at(e.row.field()) > last;
        last = value.at(e.row.field());
    });
    EXPECT_TRUE(ordered);
}

// Many rows with one key share almost all of their entries' bytes, so a leaf
// holds far more of them than its size: a key that differs, one at a time or
// in a batch, still splits such a leaf into pages that fit.
TEST_P(IndexTreeByFormat, DifferentKeysAmongManyEqualOnes)
{
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "in a batch" : "one at a time");
        Fixture fx(GetParam(), {textColumn()});
        IndexTree tree = fx.tree();
        const std::string same = "Samevalue" + std::string(60, 'b');
        std::vector<RowPointer> expected;
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < 6000; ++i) {
            expected.push_back(rowAt(i));
            entries.push_back(*tree.entryFor({textValue(same)}, rowAt(i)));
        }
        if (batch) {
            tree.insertEntries(entries);
        } else {
            for (std::size_t i = 0; i < 6000; ++i)
                tree.insert({textValue(same)}, rowAt(i));
        }
        ASSERT_TRUE(tree.check().ok()) << problems(tree.check());
        std::vector<Entry> others;
        for (std::size_t i = 6000; i < 6300; ++i) {
            expected.push_back(rowAt(i));
            const std::string key = i % 3 == 0 ? "Another" : i % 3 == 1 ? "Xylo" : same.substr(0, 20);
            others.push_back(*tree.entryFor({textValue(key)}, rowAt(i)));
        }
        if (batch) {
            tree.insertEntries(others);
        } else {
            // Spread over the equal ones: a row pointer lands in each leaf.
            for (std::size_t i = 6000; i < 6300; ++i) {
                expected[i] = {std::uint32_t(100 + (i - 6000) % 30), std::uint8_t(201 + (i - 6000) / 30)};
                tree.insert({textValue(i % 2 ? same : "Another")}, expected[i]);
            }
        }
        const IndexCheck c = tree.check(&expected);
        ASSERT_TRUE(c.ok()) << problems(c);
    }
}

// Damaged index pages make the check report and the changes throw Damaged;
// nothing reads past a page or loops.
TEST(IndexTreeDamaged, FailsCleanlyOnDamagedPages)
{
    struct Case {
        const char* what;
        std::function<void(MemoryStore&, std::uint32_t leaf)> damage;
    };
    const Case cases[] = {
        {"root names itself as a child",
         [](MemoryStore& s, std::uint32_t) {
             auto p = s.writablePage(kRoot);
             // The first entry's child pointer (last four bytes of the entry).
             IndexPage root = readIndexPage(p, s.format());
             root.entries[0].child = kRoot;
             writeIndexPage(p, root, s.format());
         }},
        {"a leaf that is no index page", [](MemoryStore& s, std::uint32_t leaf) { s.writablePage(leaf)[0] = 0x01; }},
        {"a leaf chain that loops",
         [](MemoryStore& s, std::uint32_t leaf) {
             IndexPage p = readIndexPage(s.page(leaf), s.format());
             p.next = leaf;
             writeIndexPage(s.writablePage(leaf), p, s.format());
         }},
        {"a prefix longer than the first entry",
         [](MemoryStore& s, std::uint32_t leaf) { jetfile::put16(s.writablePage(leaf), 24, 0x7000); }},
        {"every bitmap bit set",
         [](MemoryStore& s, std::uint32_t leaf) {
             auto p = s.writablePage(leaf);
             std::fill(p.begin() + 0x1B, p.begin() + 0x1E0, std::uint8_t(0xFF));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fx(4, {longColumn()});
        IndexTree tree = fx.tree();
        for (std::size_t i = 0; i < 2000; ++i)
            tree.insert({intValue(std::int64_t(i))}, rowAt(i));
        const IndexPage root = readIndexPage(fx.store.page(kRoot), fx.store.format());
        ASSERT_FALSE(root.leaf);
        c.damage(fx.store, root.entries[0].child);
        bool reported = false;
        try {
            reported = !tree.check().ok();
        } catch (const jetfile::Damaged&) {
            reported = true;
        }
        EXPECT_TRUE(reported);
        EXPECT_THROW(
            {
                tree.walk([](const Entry&) {});
                tree.insert({intValue(-1)}, rowAt(5000));
                tree.remove(rowAt(7));
            },
            jetfile::Damaged);
    }
}
