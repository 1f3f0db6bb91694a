// Tables created on copies of real Jet 4 and Jet 3 files, with rows put in
// by the same commit, read back through our row code, our reader process,
// mdb-export and mdb-schema; every index of them is checked by the writer's
// verification of the written copy.
#include "SchemaTestSupport.h"

#include "jetfile/index/TableIndexes.h"
#include "jetfile/schema/Definition.h"
#include "jetfile/schema/Properties.h"

using namespace sorvane;
using namespace sorvane::test;
using namespace sorvane::jetfile;
using schema::ColumnDesign;
using schema::ForeignKeyDesign;
using schema::IndexDesign;
using schema::SchemaChange;
using schema::SchemaOp;

namespace {

wire::Value v(wire::Kind k, std::int64_t i = 0, double d = 0, std::string b = {}) { return {k, i, d, std::move(b)}; }

SchemaChange create(const std::string& table, std::vector<ColumnDesign> columns, std::vector<IndexDesign> indexes = {},
                    std::vector<ForeignKeyDesign> keys = {})
{
    SchemaChange c;
    c.op = SchemaOp::CreateTable;
    c.table = table;
    c.columns = std::move(columns);
    c.indexes = std::move(indexes);
    c.foreignKeys = std::move(keys);
    c.now = 45292.375; // 2024-01-01 09:00
    return c;
}

IndexDesign primaryKey(const std::string& column)
{
    IndexDesign d;
    d.primaryKey = true;
    d.columns = {{column, true}};
    return d;
}

index::IndexSections sectionsOf(const QString& path, const std::string& table)
{
    OpenFile f(path);
    FilePageStore store(f.fd, false);
    const int cp = store.header().codePage;
    TableDef def = readTableDef(store, catalogTables(store, cp).at(table), cp);
    return index::readIndexSections(def, store.format(), cp);
}

} // namespace

TEST(CreateTable, EveryTypeWithKeysAndRowsReadsBackOnBothFormats)
{
    for (const char* name : {"real/v2000-test.mdb", "real/v1997-test.mdb"}) {
        SCOPED_TRACE(name);
        const bool jet3 = std::string(name).find("1997") != std::string::npos;
        FixtureCopy copy(name);
        ColumnDesign id = col("id", coltype::Long);
        id.autoNumber = true;
        ColumnDesign text = col("title", coltype::Text, 50);
        text.required = true;
        ColumnDesign memo = col("notes", coltype::Memo);
        memo.compressed = true;
        ColumnDesign guid = col("code", coltype::Guid);
        ColumnDesign price = col("price", coltype::Currency);
        price.defaultValue = "0";
        std::vector<ColumnDesign> columns = {id,
                                             col("small", coltype::Byte),
                                             col("count", coltype::Int),
                                             col("big", coltype::Long),
                                             price,
                                             col("ratio", coltype::Single),
                                             col("value", coltype::Double),
                                             col("made", coltype::DateTime),
                                             col("done", coltype::Bool),
                                             text,
                                             memo,
                                             col("blob", coltype::Ole),
                                             col("raw", coltype::Binary, 16),
                                             guid};
        if (!jet3) {
            ColumnDesign dec = col("amount", coltype::Numeric);
            dec.precision = 18;
            dec.scale = 4;
            columns.push_back(dec);
        }
        IndexDesign unique;
        unique.unique = true;
        unique.columns = {{"title", true}};
        const std::string longText(3000, 'x');
        wire::Row first = {v(wire::Kind::Null),
                           v(wire::Kind::Int, 200),
                           v(wire::Kind::Int, -300),
                           v(wire::Kind::Int, 100000),
                           v(wire::Kind::Currency, 12345678),
                           v(wire::Kind::Single, 0, 1.5),
                           v(wire::Kind::Double, 0, 2.25),
                           v(wire::Kind::DateTime, 0, 45292.5),
                           v(wire::Kind::Bool, 1),
                           textV("hello"),
                           textV(longText),
                           v(wire::Kind::Binary, 0, 0, std::string("\x00\x01\x02", 3)),
                           v(wire::Kind::Binary, 0, 0, "ab"),
                           v(wire::Kind::Guid, 0, 0, "{6F9619FF-8B86-D011-B42D-00C04FC964FF}")};
        wire::Row second(first.size());
        second[9] = textV("abc");
        second[8] = v(wire::Kind::Bool, 0);
        if (!jet3) {
            first.push_back(v(wire::Kind::Decimal, 0, 0, "12.3400"));
            second.push_back(v(wire::Kind::Null));
        }
        const ChangeResult r = applySchema(copy.path, create("Demo", columns, {primaryKey("id"), unique}),
                                           {{"Demo", {}, {}, {first, second}}});
        ASSERT_EQ(r.tables.size(), 1u);
        EXPECT_EQ(r.tables[0].inserted, 2u);
        EXPECT_EQ(r.tables[0].autoNumber, 2u);

        wire::Row want1 = first, want2 = second;
        want1[0] = intV(1);
        want2[0] = intV(2);
        // What the reader gives back for a stored Single and a new GUID's case.
        want1[5] = v(wire::Kind::Single, 0, 1.5);
        EXPECT_EQ(compareRows({want1, want2}, valuesOf(ourRows(copy.path, "Demo"))), "");
        EXPECT_EQ(compareRows({want1, want2}, readerRows(copy.path, "Demo")), "");
        const QStringList exported = test::exported(copy.path, "Demo");
        ASSERT_EQ(exported.size(), 2);
        EXPECT_TRUE(exported[0].startsWith("1|200|-300|100000|1234.5678|1.5|2.25|2024-01-01 12:00:00|1|hello|xxx"))
            << exported[0].left(120).toStdString();
        const QString schema = schemaOf(copy.path, "Demo");
        EXPECT_TRUE(schema.contains("[title]\t\t\tText (50) NOT NULL")) << schema.toStdString();
        EXPECT_TRUE(schema.contains("[code]\t\t\tReplication ID")) << schema.toStdString();
        EXPECT_TRUE(schema.contains("[notes]\t\t\tMemo/Hyperlink")) << schema.toStdString();
        if (!jet3)
            EXPECT_TRUE(schema.contains("[amount]\t\t\tNumeric (18, 4)")) << schema.toStdString();

        const index::IndexSections s = sectionsOf(copy.path, "Demo");
        ASSERT_EQ(s.logical.size(), 2u);
        EXPECT_EQ(s.logical[0].name, "PrimaryKey");
        EXPECT_TRUE(s.logical[0].primaryKey());
        EXPECT_EQ(s.logical[1].name, "title");
        EXPECT_TRUE(s.real[std::size_t(s.logical[1].realIndex)].unique());

        // The autonumber counter and the unique index hold for the next commit.
        ChangeSet again;
        again.tables = {{"Demo", {}, {}, {second}}};
        EXPECT_THROW(applyToCopy(copy.path, again), Refused);
        second[9] = textV("def");
        const ChangeResult more = applyToCopy(copy.path, again = {{{"Demo", {}, {}, {second}}}});
        EXPECT_EQ(more.tables[0].autoNumber, 3u);
    }
}

// A new table gets the owner and the permissions of the file's tables; in a
// file without one, what the Tables container passes on, its creator entry
// given to the owner (the ACEs of empty.mdb's container: four inheritable
// entries, the first standing for the creator).
TEST(CreateTable, PermissionsAndOwnerAreThoseOfTheFilesTables)
{
    struct Case {
        const char* file;
        const char* model; // whose owner and permissions the new table gets
    };
    for (const Case& k :
         {Case{"real/v2000-test.mdb", "Table1"}, Case{"real/v1997-test.mdb", "Table1"}, Case{"empty.mdb", "MSysDb"}}) {
        SCOPED_TRACE(k.file);
        FixtureCopy copy(k.file);
        applySchema(copy.path, create("Demo", {col("id", coltype::Long)}));
        std::int64_t demo = 0, model = 0;
        std::string demoOwner, modelOwner;
        for (const StoredRow& r : ourRows(copy.path, "MSysObjects")) {
            if (r.values[2].bytes == "Demo") {
                demo = r.values[0].i;
                demoOwner = r.values[6].bytes;
                EXPECT_EQ(r.values[1].i, 0x0F000001);
                EXPECT_EQ(r.values[3].i, 1);
                EXPECT_EQ(r.values[4].d, 45292.375);
            } else if (r.values[2].bytes == k.model) {
                model = r.values[0].i;
                modelOwner = r.values[6].bytes;
            }
        }
        ASSERT_NE(demo, 0);
        EXPECT_EQ(demoOwner, modelOwner);
        std::multiset<std::string> mine, theirs;
        for (const StoredRow& r : ourRows(copy.path, "MSysACEs")) {
            const std::string ace = r.values[1].bytes + "/" + std::to_string(r.values[2].i) + "/"
                + std::to_string(r.values[3].i);
            if (r.values[0].i == demo)
                mine.insert(ace);
            if (r.values[0].i == model && std::string(k.model) != "MSysDb")
                theirs.insert(ace);
        }
        if (std::string(k.model) == "MSysDb") {
            // The owner (a6 33) takes the creator's rights with its own: 983294 | 1048319.
            const std::string owner("\xa6\x33"), other("\xa7\x33");
            EXPECT_EQ(mine.size(), 3u);
            EXPECT_EQ(mine.count(owner + "/1048319/0"), 1u);
            EXPECT_EQ(mine.count(other + "/1048319/0"), 1u);
        } else {
            EXPECT_EQ(mine, theirs);
        }
    }
}

TEST(CreateTable, ForeignKeyToAnExistingTableIsEnforcedOnBothSides)
{
    for (const char* name : {"real/relations-v2000.mdb", "real/relations-v1997.mdb"}) {
        SCOPED_TRACE(name);
        FixtureCopy copy(name);
        ForeignKeyDesign fk;
        fk.name = "Table2Demo";
        fk.columns = {"parent"};
        fk.referencedTable = "table2"; // found without regard to case
        fk.cascadeDeletes = true;
        applySchema(copy.path,
                    create("Demo", {col("id", coltype::Long), col("parent", coltype::Long)}, {primaryKey("id")}, {fk}),
                    {{"Demo", {}, {}, {{intV(1), intV(2)}, {intV(2), nullV()}}}});

        bool found = false;
        for (const StoredRow& r : ourRows(copy.path, "MSysRelationships"))
            if (r.values[0].bytes == "Table2Demo") {
                found = true;
                EXPECT_EQ(r.values[1].i, 0x1000);
                EXPECT_EQ(r.values[4].bytes, "Demo");
                EXPECT_EQ(r.values[5].bytes, "parent");
                EXPECT_EQ(r.values[6].bytes, "Table2");
                EXPECT_EQ(r.values[7].bytes, "id");
            }
        EXPECT_TRUE(found);
        const index::IndexSections mine = sectionsOf(copy.path, "Demo");
        const index::IndexSections theirs = sectionsOf(copy.path, "Table2");
        const index::LogicalIndex* fkSide = nullptr;
        for (const auto& l : mine.logical)
            if (l.foreignKey())
                fkSide = &l;
        ASSERT_NE(fkSide, nullptr);
        EXPECT_EQ(fkSide->name, "Table2Demo");
        EXPECT_EQ(fkSide->relatedTableType, 2);
        EXPECT_EQ(fkSide->cascadeDeletes, 1);
        const index::LogicalIndex* pkSide = nullptr;
        for (const auto& l : theirs.logical)
            if (l.foreignKey() && l.number == fkSide->relatedIndex)
                pkSide = &l;
        ASSERT_NE(pkSide, nullptr);
        EXPECT_EQ(pkSide->relatedIndex, fkSide->number);
        EXPECT_EQ(pkSide->relatedTableType, 1);
        EXPECT_TRUE(theirs.real[std::size_t(pkSide->realIndex)].unique());
        EXPECT_EQ(readerRows(copy.path, "Table2").size(), 3u);
        EXPECT_EQ(exported(copy.path, "Demo"), (QStringList{"1|2", "2|"}));
    }
}

// An autonumber whose new values are random (Jet marks it with DefaultValue
// GenUniqueID()) gets distinct random Longs, and its counter stays.
TEST(CreateTable, RandomAutoNumbersAreDistinctAndLeaveTheCounter)
{
    FixtureCopy copy("real/v2000-test.mdb");
    ColumnDesign id = col("id", coltype::Long);
    id.autoNumber = true;
    id.defaultValue = "GenUniqueID()";
    std::vector<wire::Row> rows;
    for (int i = 0; i < 60; ++i)
        rows.push_back({v(wire::Kind::Null), textV("r" + std::to_string(i % 4))});
    rows.push_back({intV(7), textV("by hand")});
    const ChangeResult r = applySchema(copy.path,
                                       create("Drawn", {id, col("name", coltype::Text, 10)}, {primaryKey("id")}),
                                       {{"Drawn", {}, {}, rows}});
    EXPECT_EQ(r.tables[0].autoNumber, 0u);
    std::set<std::int64_t> ids;
    bool sequential = true;
    const std::vector<wire::Row> back = readerRows(copy.path, "Drawn");
    ASSERT_EQ(back.size(), rows.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        ASSERT_EQ(back[i][0].kind, wire::Kind::Int);
        EXPECT_NE(back[i][0].i, 0);
        ids.insert(back[i][0].i);
        sequential = sequential && back[i][0].i == std::int64_t(i + 1);
    }
    EXPECT_EQ(ids.size(), rows.size());
    EXPECT_FALSE(sequential);
    EXPECT_TRUE(ids.count(7));
    // The next commit keeps clear of the values taken.
    ChangeSet more;
    more.tables = {{"Drawn", {}, {}, {{v(wire::Kind::Null), textV("later")}}}};
    const ChangeResult again = applyToCopy(copy.path, more);
    EXPECT_EQ(ids.count(again.tables[0].insertedRows[0].row[0].i), 0u);
}
