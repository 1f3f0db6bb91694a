#include "IndexTestSupport.h"

using namespace sorvane;
using namespace sorvane::test;
using namespace sorvane::jetfile::index;

namespace {

const IndexedTable& table(const std::vector<IndexedTable>& all, const std::string& name)
{
    for (const auto& t : all)
        if (t.def.name == name)
            return t;
    throw std::runtime_error("no table " + name);
}

const LogicalIndex& logical(const IndexSections& s, const std::string& name)
{
    for (const auto& l : s.logical)
        if (l.name == name)
            return l;
    throw std::runtime_error("no index " + name);
}

} // namespace

// Every definition of every fixture parses, its indexes name columns the table
// has and roots that are index pages, and the sections end where the list of
// variable-column usage maps begins.
TEST(IndexDefinition, ParsesEveryTableOfEveryFixture)
{
    for (const QString& file : allFixtures()) {
        SCOPED_TRACE(file.toStdString());
        OpenFile f(fixture(file));
        jetfile::FilePageStore store(f.fd, false);
        std::size_t indexes = 0;
        for (const IndexedTable& t : indexedTables(store, false)) {
            SCOPED_TRACE(t.def.name);
            ASSERT_EQ(t.sections.real.size(), t.def.realIndexCount);
            ASSERT_EQ(t.sections.logical.size(), t.def.logicalIndexCount);
            EXPECT_LE(t.sections.end, t.def.definition.size());
            for (const RealIndex& r : t.sections.real) {
                ++indexes;
                EXPECT_NO_THROW(keyColumnsOf(t.def, r, store.format()));
                const auto root = store.page(r.rootPage);
                EXPECT_TRUE(root[0] == kLeafPage || root[0] == kNodePage) << "root page " << r.rootPage;
                EXPECT_FALSE(logicalIndexesOf(t.sections, r.number).empty());
            }
            for (const LogicalIndex& l : t.sections.logical)
                EXPECT_FALSE(l.name.empty());
        }
        EXPECT_GT(indexes, 0u);
    }
}

// The relations files: Access wrote the same three tables in Jet 3 and Jet 4,
// with a primary key on each and two enforced relationships on Table1.
TEST(IndexDefinition, ReadsKeysAndRelationshipsAsAccessWroteThem)
{
    for (const char* name : {"real/relations-v1997.mdb", "real/relations-v2000.mdb", "real/relations-v2003.mdb"}) {
        const QString file = name;
        SCOPED_TRACE(file.toStdString());
        OpenFile f(fixture(file));
        jetfile::FilePageStore store(f.fd, false);
        const auto all = indexedTables(store, false);
        const IndexedTable& t1 = table(all, "Table1");
        const LogicalIndex& pk = logical(t1.sections, "PrimaryKey");
        EXPECT_TRUE(pk.primaryKey());
        const RealIndex& pkReal = t1.sections.real.at(std::size_t(pk.realIndex));
        EXPECT_TRUE(pkReal.unique());
        EXPECT_TRUE(pkReal.required());
        ASSERT_EQ(pkReal.columns.size(), 1u);
        EXPECT_EQ(t1.def.find("id")->number, pkReal.columns[0].columnNumber);
        EXPECT_TRUE(pkReal.columns[0].ascending);
        EXPECT_EQ(displayName(t1.sections, pk.realIndex), "PrimaryKey");

        // Table2Table1: cascade delete, Table3Table1: cascade update.
        const LogicalIndex& fk2 = logical(t1.sections, "Table2Table1");
        EXPECT_TRUE(fk2.foreignKey());
        EXPECT_EQ(fk2.cascadeDeletes, 1);
        EXPECT_EQ(fk2.cascadeUpdates, 0);
        EXPECT_EQ(fk2.relatedTablePage, table(all, "Table2").def.page);
        const LogicalIndex& fk3 = logical(t1.sections, "Table3Table1");
        EXPECT_EQ(fk3.cascadeUpdates, 1);
        EXPECT_EQ(fk3.cascadeDeletes, 0);
        EXPECT_EQ(fk3.relatedTablePage, table(all, "Table3").def.page);
        const RealIndex& fkReal = t1.sections.real.at(std::size_t(fk2.realIndex));
        EXPECT_EQ(fkReal.columns.at(0).columnNumber, t1.def.find("otherfk1")->number);
        EXPECT_FALSE(fkReal.unique());

        // The referenced side shares its primary key's real index.
        const IndexedTable& t2 = table(all, "Table2");
        bool referenced = false;
        for (const LogicalIndex& l : t2.sections.logical)
            if (l.foreignKey()) {
                referenced = true;
                EXPECT_EQ(l.relatedTablePage, t1.def.page);
                EXPECT_EQ(l.realIndex, logical(t2.sections, "PrimaryKey").realIndex);
            }
        EXPECT_TRUE(referenced);

        // The catalogue: a unique index on Id and one on (ParentId, Name).
        const IndexedTable& objects = table(all, "MSysObjects");
        const RealIndex& byName = objects.sections.real.at(
            std::size_t(logical(objects.sections, "ParentIdName").realIndex));
        ASSERT_EQ(byName.columns.size(), 2u);
        EXPECT_EQ(byName.columns[0].columnNumber, objects.def.find("ParentId")->number);
        EXPECT_EQ(byName.columns[1].columnNumber, objects.def.find("Name")->number);
    }
}

TEST(IndexDefinition, ReadsADescendingColumn)
{
    OpenFile f(fixture("real/nwind.mdb"));
    jetfile::FilePageStore store(f.fd, false);
    int descending = 0;
    for (const IndexedTable& t : indexedTables(store, false))
        for (const RealIndex& r : t.sections.real)
            for (const IndexColumn& c : r.columns)
                descending += c.ascending ? 0 : 1;
    EXPECT_EQ(descending, 1);
}

TEST(IndexDefinition, RefusesSectionsPastTheDefinition)
{
    OpenFile f(fixture("real/relations-v2000.mdb"));
    jetfile::FilePageStore store(f.fd, false);
    const auto all = indexedTables(store, false);
    const IndexedTable& t1 = table(all, "Table1");
    std::vector<std::uint8_t> cut(t1.def.definition.begin(),
                                  t1.def.definition.begin() + std::ptrdiff_t(t1.sections.end - 3));
    EXPECT_THROW(parseIndexSections(jetfile::ConstBytes(cut), t1.def.indexSectionsAt, 4, 4, store.format(), {}),
                 jetfile::Damaged);
    EXPECT_THROW(parseIndexSections(jetfile::ConstBytes(t1.def.definition), t1.def.indexSectionsAt, 1 << 20, 0,
                                    store.format(), {}),
                 jetfile::Damaged);
}

namespace {

bool sameDefinitions(const IndexSections& a, const IndexSections& b)
{
    if (a.real.size() != b.real.size() || a.logical.size() != b.logical.size() || a.end != b.end)
        return false;
    for (std::size_t i = 0; i < a.real.size(); ++i) {
        const RealIndex &x = a.real[i], &y = b.real[i];
        if (x.columns.size() != y.columns.size() || x.usageMap != y.usageMap || x.rootPage != y.rootPage
            || x.flags != y.flags)
            return false;
        for (std::size_t c = 0; c < x.columns.size(); ++c)
            if (x.columns[c].columnNumber != y.columns[c].columnNumber
                || x.columns[c].ascending != y.columns[c].ascending)
                return false;
    }
    for (std::size_t i = 0; i < a.logical.size(); ++i) {
        const LogicalIndex &x = a.logical[i], &y = b.logical[i];
        if (x.name != y.name || x.number != y.number || x.realIndex != y.realIndex || x.type != y.type
            || x.relatedTableType != y.relatedTableType || x.relatedIndex != y.relatedIndex
            || x.relatedTablePage != y.relatedTablePage || x.cascadeUpdates != y.cascadeUpdates
            || x.cascadeDeletes != y.cascadeDeletes)
            return false;
    }
    return true;
}

} // namespace

// The sections written back read as they were, for every table of every
// fixture; Jet 3 entries hold no bytes without a meaning, so they come back
// byte for byte.
TEST(IndexDefinition, WritesTheSectionsBackAsTheyWere)
{
    for (const QString& file : allFixtures()) {
        SCOPED_TRACE(file.toStdString());
        OpenFile f(fixture(file));
        jetfile::FilePageStore store(f.fd, false);
        jetfile::CodePageText names(store.header().codePage);
        const auto encodeName = [&](std::string_view utf8, std::string& out) { return names.encode(utf8, out); };
        for (const IndexedTable& t : indexedTables(store, false)) {
            SCOPED_TRACE(t.def.name);
            const auto& d = t.def.definition;
            const std::vector<std::uint8_t> written = encodeIndexSections(t.sections, store.format(), encodeName);
            ASSERT_EQ(written.size(), t.sections.end - t.def.indexSectionsAt);
            std::vector<std::uint8_t> again(d.begin(), d.begin() + std::ptrdiff_t(t.def.indexSectionsAt));
            again.insert(again.end(), written.begin(), written.end());
            again.insert(again.end(), d.begin() + std::ptrdiff_t(t.sections.end), d.end());
            const IndexSections back = parseIndexSections(
                jetfile::ConstBytes(again), t.def.indexSectionsAt, int(t.def.realIndexCount),
                int(t.def.logicalIndexCount), store.format(), [&](std::string_view raw) { return names.decode(raw); });
            EXPECT_TRUE(sameDefinitions(back, t.sections));
            if (store.format().jetVersion == 3) {
                // Unused column slots keep stray order bytes; everything else matches.
                std::vector<std::uint8_t> original(d.begin() + std::ptrdiff_t(t.def.indexSectionsAt),
                                                   d.begin() + std::ptrdiff_t(t.sections.end));
                for (std::size_t r = 0; r < t.sections.real.size(); ++r)
                    for (std::size_t k = 0; k < 10; ++k) {
                        const std::size_t at = realIndexEntrySize(store.format()) * r + 3 * k;
                        if (original[at] == 0xFF && original[at + 1] == 0xFF)
                            original[at + 2] = 0;
                    }
                EXPECT_EQ(written, original);
            }
            std::vector<std::uint8_t> counters = d;
            for (const RealIndex& r : t.sections.real)
                writeIndexCounters(jetfile::MutableBytes(counters), r, store.format());
            EXPECT_EQ(counters, d);
        }
    }
}
