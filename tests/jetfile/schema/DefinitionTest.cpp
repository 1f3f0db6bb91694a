#include "jetfile/schema/Definition.h"
#include "../JetTestSupport.h"

#include <QDir>

using namespace sorvane;
using namespace sorvane::jetfile;

namespace {

QStringList allFixtures()
{
    QStringList out;
    const QDir top(test::fixture(""));
    for (const QString& f : top.entryList({"*.mdb"}, QDir::Files))
        out << f;
    const QDir real(test::fixture("real"));
    for (const QString& f : real.entryList({"*.mdb"}, QDir::Files))
        out << "real/" + f;
    return out;
}

// The bytes after the page header, which names the next page of the chain.
std::vector<std::uint8_t> body(std::vector<std::uint8_t> d)
{
    d.erase(d.begin(), d.begin() + 8);
    return d;
}

std::vector<std::uint8_t> storedDefinition(PageStore& store, std::uint32_t page)
{
    std::vector<std::uint8_t> joined;
    for (std::uint32_t p = page; p != 0;) {
        const ConstBytes b = store.page(p);
        joined.insert(joined.end(), b.begin() + (p == page ? 0 : 8), b.end());
        p = u32(b, 4);
    }
    joined.resize(u32(joined, 8));
    return joined;
}

} // namespace

// Every definition of every fixture, read and written again, gives the bytes
// it was read from: nothing is lost that Access or another writer put there.
TEST(Definition, ReadAndWrittenAgainIsUnchanged)
{
    int tables = 0;
    for (const QString& name : allFixtures()) {
        SCOPED_TRACE(name.toStdString());
        test::OpenFile f(test::fixture(name));
        FilePageStore store(f.fd, false);
        const int cp = store.header().codePage;
        for (const auto& [table, page] : catalogTables(store, cp)) {
            SCOPED_TRACE(table);
            const schema::Definition def = schema::Definition::read(store, page, cp);
            EXPECT_EQ(def.bytes(cp), storedDefinition(store, page));
            const TableDef td = readTableDef(store, page, cp);
            EXPECT_EQ(def.columns.size(), td.columns.size());
            EXPECT_EQ(def.rowCount(), td.rowCount);
            for (const Column& c : td.columns) {
                const schema::ColumnBlock* b = def.column(c.number);
                ASSERT_NE(b, nullptr);
                EXPECT_EQ(b->name, c.name);
                EXPECT_EQ(b->type(), c.type);
                EXPECT_EQ(b->length(), c.length);
            }
            ++tables;
        }
    }
    EXPECT_GT(tables, 100);
}

// A definition stored over pages reads back the same, whether it needs one
// page or several, and a chain that shrinks gives its extra pages back.
TEST(Definition, StoredOverPagesReadsBack)
{
    for (const char* name : {"real/v2000-test.mdb", "real/v1997-test.mdb"}) {
        SCOPED_TRACE(name);
        test::FixtureCopy copy(name);
        test::OpenFile f(copy.path, true);
        FilePageStore store(f.fd, true);
        const int cp = store.header().codePage;
        const std::uint32_t page = catalogTables(store, cp).at("Table2");
        schema::Definition def = schema::Definition::read(store, page, cp);
        ASSERT_EQ(def.pages.size(), 2u); // 89 columns take two pages
        std::vector<std::uint32_t> chain = def.pages;
        const std::uint32_t second = chain[1];
        def.columns.resize(3);
        schema::storeDefinition(store, chain, def.bytes(cp));
        EXPECT_EQ(chain.size(), 1u);
        EXPECT_EQ(store.page(second)[0], 0); // given back, zeroed
        schema::Definition again = schema::Definition::read(store, page, cp);
        EXPECT_EQ(again.columns.size(), 3u);
        EXPECT_EQ(body(again.bytes(cp)), body(def.bytes(cp)));

        def = schema::Definition::read(store, page, cp);
        for (int i = 0; i < 150; ++i) {
            schema::ColumnBlock c = def.columns[0];
            c.name = "extra" + std::to_string(i);
            def.columns.push_back(c);
        }
        schema::storeDefinition(store, chain, def.bytes(cp));
        EXPECT_GE(chain.size(), 2u);
        again = schema::Definition::read(store, page, cp);
        EXPECT_EQ(again.pages, chain);
        EXPECT_EQ(body(again.bytes(cp)), body(def.bytes(cp)));
        EXPECT_EQ(again.columns.back().name, "extra149");
    }
}
