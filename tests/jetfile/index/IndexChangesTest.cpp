// Changes applied to copies of real files with the index code keeping every
// index: the result is read back by our reader and by mdb-export, and every
// index is walked in order against the rows.
#include "IndexTestSupport.h"

#include "jetfile/Apply.h"
#include "jetfile/Refused.h"

using namespace sorvane;
using namespace sorvane::test;
using jetfile::RowPointer;

namespace {

// Rows of a table as mdb-export prints them, one line each.
QStringList exported(const QString& path, const std::string& table)
{
    return runTool("mdb-export", {"-H", "-Q", "-R", "<row-end>\n", path, QString::fromStdString(table)})
        .split("<row-end>\n", Qt::SkipEmptyParts);
}

// A row of the table with every column NULL, then the named ones set.
wire::Row rowOf(const QString& file, const std::string& table,
                const std::vector<std::pair<std::string, wire::Value>>& values)
{
    OpenFile f(file);
    jetfile::FilePageStore store(f.fd, false);
    const auto tables = jetfile::catalogTables(store, store.header().codePage);
    const jetfile::TableDef def = jetfile::readTableDef(store, tables.at(table), store.header().codePage);
    wire::Row row(def.columns.size());
    for (const auto& [name, v] : values) {
        std::size_t at = 0;
        while (at < def.columns.size() && def.columns[at].name != name)
            ++at;
        if (at == def.columns.size())
            throw std::runtime_error("no column " + name);
        row[at] = v;
    }
    return row;
}

jetfile::ChangeSet inserts(const std::string& table, std::vector<wire::Row> rows)
{
    jetfile::ChangeSet cs;
    jetfile::TableChanges t;
    t.table = table;
    t.inserts = std::move(rows);
    cs.tables.push_back(std::move(t));
    return cs;
}

std::string letters(std::size_t i)
{
    std::string s;
    do {
        s += char('a' + i % 26);
        i /= 26;
    } while (i);
    return s;
}

// The first column's values in the order the index walks them.
std::vector<wire::Value> walkedValues(const QString& path, const std::string& table, const std::string& index)
{
    OpenFile f(path);
    jetfile::FilePageStore store(f.fd, false);
    std::vector<wire::Value> out;
    for (const IndexedTable& t : indexedTables(store)) {
        for (const auto& r : t.sections.real) {
            if (t.def.name != table || jetfile::index::displayName(t.sections, r.number) != index)
                continue;
            std::map<std::uint32_t, const wire::Value*> byRow;
            const std::size_t at = jetfile::index::valuePositions(t.def, r).front();
            for (const StoredRow& row : t.rows)
                byRow[row.where.field()] = &row.values[at];
            treeOf(store, t, r).walk([&](const jetfile::index::Entry& e) { out.push_back(*byRow.at(e.row.field())); });
        }
    }
    return out;
}

std::vector<std::int64_t> walkedIds(const QString& path, const std::string& table, const std::string& index)
{
    std::vector<std::int64_t> ids;
    for (const wire::Value& v : walkedValues(path, table, index))
        ids.push_back(v.i);
    return ids;
}

std::vector<std::string> walkedTexts(const QString& path, const std::string& table, const std::string& index)
{
    std::vector<std::string> texts;
    for (const wire::Value& v : walkedValues(path, table, index))
        texts.push_back(v.bytes);
    return texts;
}

} // namespace

class IndexChangesOnRelations : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Files, IndexChangesOnRelations,
                         ::testing::Values("real/relations-v1997.mdb", "real/relations-v2000.mdb",
                                           "real/relations-v2003.mdb"));

// A primary key that is already there is refused before anything is
// written: the file stays the same byte for byte.
TEST_P(IndexChangesOnRelations, DuplicateKeyIsRefusedAndTheFileIsUnchanged)
{
    FixtureCopy copy(GetParam());
    const QByteArray before = digest(copy.path);
    const auto cs = inserts("Table2", {rowOf(copy.path, "Table2", {{"id", intValue(1)}, {"data", textValue("dup")}})});
    try {
        applyToCopy(copy.path, cs);
        FAIL() << "duplicate accepted";
    } catch (const jetfile::Refused& e) {
        EXPECT_NE(std::string(e.what()).find("表“Table2”的索引“PrimaryKey”不允许重复的值"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(digest(copy.path), before);

    // Two new rows with the same key in one change: refused as well.
    const auto twice = inserts("Table2",
                               {rowOf(copy.path, "Table2", {{"id", intValue(7)}, {"data", textValue("a")}}),
                                rowOf(copy.path, "Table2", {{"id", intValue(7)}, {"data", textValue("b")}})});
    EXPECT_THROW(applyToCopy(copy.path, twice), jetfile::Refused);
    EXPECT_EQ(digest(copy.path), before);

    // Many new rows are checked against the index in one walk: one of them
    // clashing is enough.
    std::vector<wire::Row> many;
    for (int k = 0; k < 100; ++k)
        many.push_back(rowOf(copy.path, "Table2", {{"id", intValue(k == 60 ? 2 : 100 + k)}, {"data", textValue("m")}}));
    EXPECT_THROW(applyToCopy(copy.path, inserts("Table2", many)), jetfile::Refused);
    EXPECT_EQ(digest(copy.path), before);
}

// Enough rows to split the leaves of every index of Table3, then deletes and
// key updates: every index stays complete and in order, and the other
// readers see the rows.
TEST_P(IndexChangesOnRelations, InsertsSplitPagesAndDeletesAndUpdatesKeepTheIndexes)
{
    FixtureCopy copy(GetParam());
    std::vector<wire::Row> rows;
    for (std::size_t i = 0; i < 1200; ++i) {
        const std::int64_t id = 1000 + std::int64_t((i * 7919) % 1200); // not in key order
        rows.push_back(rowOf(copy.path, "Table3", {{"id", intValue(id)}, {"data", textValue("bar" + letters(i))}}));
    }
    applyToCopy(copy.path, inserts("Table3", rows));
    EXPECT_EQ(indexProblems(copy.path), "");
    EXPECT_EQ(exported(copy.path, "Table3").size(), 1204);
    EXPECT_EQ(readerRows(copy.path, "Table3").size(), 1204u);
    {
        const auto ids = walkedIds(copy.path, "Table3", "PrimaryKey");
        ASSERT_EQ(ids.size(), 1204u);
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
        OpenFile f(copy.path);
        jetfile::FilePageStore store(f.fd, false);
        for (const IndexedTable& t : indexedTables(store)) {
            if (t.def.name != "Table3")
                continue;
            for (const auto& r : t.sections.real)
                EXPECT_GE(treeOf(store, t, r).check().pages, 3u);
        }
    }

    // Delete two rows in three, and move the keys of some others.
    const auto stored = ourRows(copy.path, "Table3");
    jetfile::ChangeSet cs;
    jetfile::TableChanges t;
    t.table = "Table3";
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (i % 3 != 0) {
            t.deletes.push_back(stored[i].where);
        } else if (i % 9 == 0) {
            wire::Row changed = stored[i].values;
            changed[0].i += 100000;
            t.updates.push_back({stored[i].where, changed});
        }
    }
    applyToCopy(copy.path, cs = {{t}});
    EXPECT_EQ(indexProblems(copy.path), "");
    const std::size_t left = stored.size() - t.deletes.size();
    EXPECT_EQ(exported(copy.path, "Table3").size(), qsizetype(left));
    const auto ids = walkedIds(copy.path, "Table3", "PrimaryKey");
    EXPECT_EQ(ids.size(), left);
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_GT(ids.back(), 100000);
}

// Nwind (Jet 3, Access 97): customers whose texts have known codes, letters
// with diacritics among them, go into all five text indexes; one with a
// character without evidence is refused with the table and index named,
// nothing written.
TEST(IndexChanges, TextIndexesOfNorthwind)
{
    FixtureCopy copy("real/nwind.mdb");
    const auto good = rowOf(copy.path, "Customers",
                            {{"CustomerID", textValue("ZZTOP")},
                             {"CompanyName", textValue("Top of the Alps (Ltd.)")},
                             {"City", textValue("St. Moritz")},
                             {"Region", textValue("GR")},
                             {"PostalCode", textValue("7500")}});
    const auto accented = rowOf(copy.path, "Customers",
                                {{"CustomerID", textValue("CAFEM")},
                                 {"CompanyName", textValue("Café Müller")},
                                 {"City", textValue("Genève")},
                                 {"PostalCode", textValue("1204")}});
    applyToCopy(copy.path, inserts("Customers", {good, accented}));
    EXPECT_EQ(indexProblems(copy.path), "");
    EXPECT_TRUE(exported(copy.path, "Customers").join("").contains("Top of the Alps (Ltd.)"));
    EXPECT_TRUE(exported(copy.path, "Customers").join("").contains("Café Müller"));

    const QByteArray before = digest(copy.path);
    const auto bad = rowOf(copy.path, "Customers",
                           {{"CustomerID", textValue("ZOECA")}, {"CompanyName", textValue("Zoë's Café")}});
    try {
        applyToCopy(copy.path, inserts("Customers", {bad}));
        FAIL() << "text without known codes accepted";
    } catch (const jetfile::Refused& e) {
        EXPECT_NE(std::string(e.what()).find("表“Customers”的索引“CompanyName”使用的排序规则无法写入"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_EQ(digest(copy.path), before);

    // Deleting rows never needs a text key, whatever their characters.
    const auto stored = ourRows(copy.path, "Customers");
    jetfile::TableChanges t;
    t.table = "Customers";
    for (const StoredRow& r : stored)
        if (r.values[1].bytes.find("\xc3") != std::string::npos) // names with accented letters
            t.deletes.push_back(r.where);
    ASSERT_FALSE(t.deletes.empty());
    applyToCopy(copy.path, {{t}});
    EXPECT_EQ(indexProblems(copy.path), "");
    EXPECT_EQ(exported(copy.path, "Customers").size(), qsizetype(stored.size() - t.deletes.size()));
}

// Jet 4 text keys with blanks, full stops, underscores and all digits, as
// the Access files show their codes, go into an Access 2003 file's text
// indexes in order; a trailing blank and a character no Jet 4 key shows are
// refused with the file unchanged.
TEST(IndexChanges, Jet4TextKeysWithBlanksAndPunctuation)
{
    FixtureCopy copy("real/v2003-test.mdb");
    const wire::Value no{wire::Kind::Bool, 0, 0, {}};
    std::vector<wire::Row> rows;
    for (const auto& [a, b] : std::vector<std::pair<std::string, std::string>>{{"Order Details 5", "Hk 2009"},
                                                                               {"f_75A72A87.x", "XML_6.8"},
                                                                               {"Hk 2009", "Order Details 5"},
                                                                               {"XML_6.8", "f_75A72A87.x"}})
        rows.push_back(rowOf(copy.path, "Table1", {{"A", textValue(a)}, {"B", textValue(b)}, {"I", no}}));
    applyToCopy(copy.path, inserts("Table1", rows));
    EXPECT_EQ(indexProblems(copy.path), "");
    const QString all = exported(copy.path, "Table1").join("");
    for (const char* text : {"Order Details 5", "f_75A72A87.x", "Hk 2009", "XML_6.8"})
        EXPECT_TRUE(all.contains(text)) << text;
    EXPECT_EQ(walkedTexts(copy.path, "Table1", "PrimaryKey"),
              (std::vector<std::string>{"a", "abcdefg", "f_75A72A87.x", "Hk 2009", "Order Details 5", "XML_6.8"}));

    const QByteArray before = digest(copy.path);
    for (const char* text : {"Ends in a blank ", "semi;colon"}) {
        SCOPED_TRACE(text);
        try {
            applyToCopy(copy.path,
                        inserts("Table1", {rowOf(copy.path, "Table1", {{"A", textValue(text)}, {"I", no}})}));
            ADD_FAILURE() << "accepted";
        } catch (const jetfile::Refused& e) {
            EXPECT_NE(std::string(e.what()).find("表“Table1”的索引“PrimaryKey”使用的排序规则无法写入"),
                      std::string::npos)
                << e.what();
        }
        EXPECT_EQ(digest(copy.path), before);
    }
}

// Sales (200,000 rows, a three-level primary key written by another
// library): new autonumbered rows at the end and deletes across the table.
TEST(IndexChanges, SalesPrimaryKeyTakesInsertsAndDeletes)
{
    FixtureCopy copy("sales-200k.mdb");
    std::vector<wire::Row> rows;
    for (int i = 0; i < 2000; ++i)
        rows.push_back(rowOf(copy.path, "Sales",
                             {{"region", textValue("华北")},
                              {"product", textValue("蓝牙耳机 型号01")},
                              {"qty", intValue(i % 100 + 1)},
                              {"price", {wire::Kind::Currency, 1234500, 0, {}}},
                              {"sold_at", {wire::Kind::DateTime, 0, 45000.25, {}}}}));
    const jetfile::ChangeResult r = applyToCopy(copy.path, inserts("Sales", rows));
    EXPECT_EQ(r.tables.at(0).autoNumber, 202000u);

    const auto stored = ourRows(copy.path, "Sales");
    jetfile::TableChanges t;
    t.table = "Sales";
    for (std::size_t i = 0; i < stored.size(); i += 97)
        t.deletes.push_back(stored[i].where);
    applyToCopy(copy.path, {{t}});
    EXPECT_EQ(indexProblems(copy.path), "");
    EXPECT_EQ(exported(copy.path, "Sales").size(), qsizetype(202000 - t.deletes.size()));
    const auto ids = walkedIds(copy.path, "Sales", "PrimaryKey");
    EXPECT_EQ(ids.size(), 202000 - t.deletes.size());
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(ids.back(), 202000);
}
