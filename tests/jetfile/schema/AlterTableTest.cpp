// Changes to tables that have rows, on copies of real Jet 4 and Jet 3 files:
// columns added, dropped and given another type, indexes made over every row
// and dropped, tables dropped; the old rows read right afterwards through
// our row code, our reader and mdb-export, and what Jet refuses is refused
// with the file unchanged.
#include "SchemaTestSupport.h"

#include "jetfile/UsageMap.h"
#include "jetfile/index/IndexTree.h"
#include "jetfile/index/TableIndexes.h"

#include <functional>

using namespace sorvane;
using namespace sorvane::test;
using namespace sorvane::jetfile;
using schema::ColumnDesign;
using schema::ForeignKeyDesign;
using schema::IndexDesign;
using schema::SchemaChange;
using schema::SchemaOp;

namespace {

SchemaChange change(SchemaOp op, const std::string& table)
{
    SchemaChange c;
    c.op = op;
    c.table = table;
    c.now = 45292.375;
    return c;
}

std::vector<std::string> columnNames(const QString& path, const std::string& table)
{
    OpenFile f(path);
    FilePageStore store(f.fd, false);
    const int cp = store.header().codePage;
    std::vector<std::string> out;
    for (const Column& c : readTableDef(store, catalogTables(store, cp).at(table), cp).columns)
        out.push_back(c.name);
    return out;
}

std::size_t columnAt(const QString& path, const std::string& table, const std::string& column)
{
    const std::vector<std::string> names = columnNames(path, table);
    return std::size_t(std::find(names.begin(), names.end(), column) - names.begin());
}

std::vector<std::string> indexNames(const QString& path, const std::string& table)
{
    OpenFile f(path);
    FilePageStore store(f.fd, false);
    const int cp = store.header().codePage;
    const TableDef def = readTableDef(store, catalogTables(store, cp).at(table), cp);
    std::vector<std::string> out;
    for (const auto& l : index::readIndexSections(def, store.format(), cp).logical)
        out.push_back(l.name);
    return out;
}

// Rows in an order of their own: a row made longer may move to another page,
// and a reader that goes page by page then meets it elsewhere.
std::vector<wire::Row> sorted(std::vector<wire::Row> rows)
{
    auto text = [](const wire::Row& r) {
        std::string s;
        for (const wire::Value& v : r)
            s += std::to_string(int(v.kind)) + ":" + std::to_string(v.i) + ":" + std::to_string(v.d) + ":" + v.bytes
                + "|";
        return s;
    };
    std::sort(rows.begin(), rows.end(), [&](const wire::Row& a, const wire::Row& b) { return text(a) < text(b); });
    return rows;
}

// Every row but the columns named, as values.
std::vector<wire::Row> without(std::vector<wire::Row> rows, std::size_t column)
{
    for (wire::Row& r : rows)
        r.erase(r.begin() + std::ptrdiff_t(column));
    return rows;
}

} // namespace

TEST(AlterTable, AddedColumnsReadNullInOldRowsAndTakeNewValues)
{
    struct Case {
        const char* file;
        const char* table;
        std::size_t rows;
        std::function<wire::Row(std::size_t columns)> newRow;
    };
    const std::vector<Case> cases = {{"real/v2000-test.mdb", "Table1", 2,
                                      [](std::size_t n) {
                                          wire::Row r(n);
                                          r[0] = textV("new1");
                                          r[1] = textV("bbb");
                                          return r;
                                      }},
                                     {"real/nwind.mdb", "Customers", 91, [](std::size_t n) {
                                          wire::Row r(n);
                                          r[0] = textV("ZZZZZ");
                                          r[1] = textV("Zeta Trading");
                                          return r;
                                      }}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        FixtureCopy copy(k.file);
        const std::vector<wire::Row> before = readerRows(copy.path, k.table);
        ASSERT_EQ(before.size(), k.rows);
        SchemaChange c = change(SchemaOp::AddColumns, k.table);
        ColumnDesign required = col("tag", coltype::Text, 10);
        required.required = true;
        c.columns = {col("extra", coltype::Long), col("notes", coltype::Memo), col("flag", coltype::Bool), required};
        applySchema(copy.path, c);

        const std::vector<wire::Row> after = readerRows(copy.path, k.table);
        ASSERT_EQ(after.size(), before.size());
        const std::size_t old = before[0].size();
        for (std::size_t r = 0; r < after.size(); ++r) {
            ASSERT_EQ(after[r].size(), old + 4);
            EXPECT_EQ(compareRows({before[r]}, {wire::Row(after[r].begin(), after[r].begin() + std::ptrdiff_t(old))}),
                      "");
            EXPECT_EQ(after[r][old].kind, wire::Kind::Null);
            EXPECT_EQ(after[r][old + 1].kind, wire::Kind::Null);
            EXPECT_EQ(after[r][old + 2].i, 0);
            EXPECT_EQ(after[r][old + 3].kind, wire::Kind::Null);
        }
        EXPECT_EQ(valuesOf(ourRows(copy.path, k.table)).size(), before.size());
        EXPECT_TRUE(schemaOf(copy.path, k.table).contains("[tag]\t\t\tText (10) NOT NULL"));

        // A row put in afterwards has all of them.
        wire::Row row = k.newRow(old + 4);
        row[old] = intV(42);
        row[old + 1] = textV(std::string(500, 'm'));
        row[old + 2] = {wire::Kind::Bool, 1, 0, {}};
        row[old + 3] = textV("t1");
        ChangeSet insert;
        insert.tables = {{k.table, {}, {}, {row}}};
        applyToCopy(copy.path, insert);
        const std::vector<wire::Row> last = readerRows(copy.path, k.table);
        ASSERT_EQ(last.size(), before.size() + 1);
        EXPECT_EQ(exported(copy.path, k.table).size(), int(before.size() + 1));
        bool found = false;
        for (const wire::Row& r : last)
            if (r[old].kind == wire::Kind::Int && r[old].i == 42) {
                found = true;
                EXPECT_EQ(r[old + 1].bytes, std::string(500, 'm'));
                EXPECT_EQ(r[old + 3].bytes, "t1");
            }
        EXPECT_TRUE(found);
    }
}

TEST(AlterTable, DroppedColumnIsGoneAndOldRowsKeepTheirOtherValues)
{
    struct Case {
        const char* file;
        const char* table;
        const char* column;
    };
    for (const Case& k : {Case{"real/v2000-test.mdb", "Table1", "D"}, Case{"real/nwind.mdb", "Customers", "Fax"},
                          Case{"real/nwind.mdb", "Employees", "Notes"}}) {
        SCOPED_TRACE(std::string(k.file) + " " + k.table);
        FixtureCopy copy(k.file);
        const std::size_t at = columnAt(copy.path, k.table, k.column);
        const std::vector<wire::Row> before = readerRows(copy.path, k.table);
        SchemaChange c = change(SchemaOp::DropColumn, k.table);
        c.name = k.column;
        applySchema(copy.path, c);
        const std::vector<std::string> names = columnNames(copy.path, k.table);
        EXPECT_EQ(std::find(names.begin(), names.end(), k.column), names.end());
        EXPECT_EQ(compareRows(without(before, at), readerRows(copy.path, k.table)), "");
        EXPECT_EQ(compareRows(without(before, at), valuesOf(ourRows(copy.path, k.table))), "");
        EXPECT_EQ(exported(copy.path, k.table).size(), int(before.size()));
        EXPECT_FALSE(schemaOf(copy.path, k.table).contains(QString("[%1]").arg(k.column)));
    }
}

TEST(AlterTable, ColumnGivenAnotherTypeKeepsItsValuesConverted)
{
    struct Case {
        const char* file;
        const char* table;
        const char* column;
        int type;
        int size;
        std::function<wire::Value(const wire::Value&)> expect;
    };
    const std::vector<Case> cases = {
        {"real/v2000-test.mdb", "Table1", "E", coltype::Text, 20,
         [](const wire::Value& v) { return v.kind == wire::Kind::Null ? v : textV(std::to_string(v.i)); }},
        {"real/v2000-test.mdb", "Table1", "D", coltype::Double, 0,
         [](const wire::Value& v) {
             return wire::Value{wire::Kind::Double, 0, double(v.i), {}};
         }},
        {"real/nwind.mdb", "Customers", "Phone", coltype::Memo, 0, [](const wire::Value& v) { return v; }},
        {"real/nwind.mdb", "Employees", "Title", coltype::Memo, 0, [](const wire::Value& v) { return v; }},
        {"real/nwind.mdb", "Orders", "Freight", coltype::Double, 0,
         [](const wire::Value& v) {
             return v.kind == wire::Kind::Null ? v : wire::Value{wire::Kind::Double, 0, double(v.i) / 10000.0, {}};
         }},
        {"real/nwind.mdb", "Order Details", "Quantity", coltype::Long, 0, [](const wire::Value& v) { return v; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.file) + " " + k.table + "." + k.column);
        FixtureCopy copy(k.file);
        const std::size_t at = columnAt(copy.path, k.table, k.column);
        std::vector<wire::Row> want = readerRows(copy.path, k.table);
        for (wire::Row& r : want)
            r[at] = k.expect(r[at]);
        SchemaChange c = change(SchemaOp::AlterColumn, k.table);
        c.columns = {col(k.column, k.type, k.size)};
        const ChangeResult r = applySchema(copy.path, c);
        EXPECT_EQ(columnNames(copy.path, k.table)[at], k.column); // same place in the column order
        EXPECT_EQ(compareRows(sorted(want), sorted(readerRows(copy.path, k.table))), "");
        EXPECT_EQ(compareRows(want, valuesOf(ourRows(copy.path, k.table))), "");
        EXPECT_EQ(exported(copy.path, k.table).size(), int(want.size()));
    }
}

TEST(Index, MadeOverEveryRowInOrderThenDroppedWithItsPages)
{
    struct Case {
        const char* file;
        const char* table;
        const char* column;
    };
    for (const Case& k :
         {Case{"real/v2000-test.mdb", "Table1", "E"}, Case{"real/nwind.mdb", "Order Details", "Quantity"},
          Case{"real/nwind.mdb", "Orders", "ShipCountry"}}) {
        SCOPED_TRACE(std::string(k.file) + " " + k.table);
        FixtureCopy copy(k.file);
        SchemaChange c = change(SchemaOp::CreateIndex, k.table);
        IndexDesign d;
        d.name = "ByThat";
        d.columns = {{k.column, false}};
        c.indexes = {d};
        // The writer's verification walks the new index against every row.
        applySchema(copy.path, c);
        std::vector<std::string> names = indexNames(copy.path, k.table);
        EXPECT_NE(std::find(names.begin(), names.end(), "ByThat"), names.end());
        {
            OpenFile f(copy.path);
            FilePageStore store(f.fd, false);
            const int cp = store.header().codePage;
            TableDef def = readTableDef(store, catalogTables(store, cp).at(k.table), cp);
            def.name = k.table;
            const index::IndexSections s = index::readIndexSections(def, store.format(), cp);
            for (const auto& l : s.logical)
                if (l.name == "ByThat") {
                    const index::RealIndex& r = s.real[std::size_t(l.realIndex)];
                    index::IndexTree tree(store, r, index::keyColumnsOf(def, r, store.format()), def.page, {}, k.table,
                                          "ByThat");
                    EXPECT_EQ(tree.entries().size(), readerRows(copy.path, k.table).size());
                }
        }
        EXPECT_EQ(exported(copy.path, k.table).size(), int(readerRows(copy.path, k.table).size()));

        SchemaChange drop = change(SchemaOp::DropIndex, k.table);
        drop.name = "bythat";
        const ChangeResult r = applySchema(copy.path, drop);
        EXPECT_FALSE(r.schema.freedPages.empty());
        names = indexNames(copy.path, k.table);
        EXPECT_EQ(std::find(names.begin(), names.end(), "ByThat"), names.end());
        EXPECT_EQ(exported(copy.path, k.table).size(), int(readerRows(copy.path, k.table).size()));
    }
}

TEST(DropTable, CatalogueRowsGoAndEveryPageIsFree)
{
    struct Case {
        const char* file;
        const char* table;
        const char* stays; // a table that must still read
    };
    for (const Case& k :
         {Case{"real/v2000-test.mdb", "Table2", "Table1"}, Case{"real/nwind.mdb", "Order Details", "Orders"},
          Case{"real/nwind.mdb", "Employees", "Shippers"}, Case{"real/relations-v2000.mdb", "Table1", "Table2"}}) {
        SCOPED_TRACE(std::string(k.file) + " " + k.table);
        FixtureCopy copy(k.file);
        const std::vector<wire::Row> stays = readerRows(copy.path, k.stays);
        SchemaChange c = change(SchemaOp::DropTable, k.table);
        // nwind's Employees is referred to by Orders: that relationship goes first.
        if (std::string(k.table) == "Employees") {
            SchemaChange rel = change(SchemaOp::DropConstraint, "Orders");
            rel.name = "EmployeesOrders";
            applySchema(copy.path, rel);
            SchemaChange self = change(SchemaOp::DropConstraint, "Employees");
            self.name = "EmployeesEmployees";
            EXPECT_THROW(applySchema(copy.path, self), Refused); // not one of nwind's
        }
        const ChangeResult r = applySchema(copy.path, c);
        EXPECT_FALSE(tableNames(copy.path).contains(k.table));
        EXPECT_FALSE(r.schema.freedPages.empty());
        {
            OpenFile f(copy.path);
            FilePageStore store(f.fd, false);
            UsageMap global(store, RowPointer{1, 0});
            for (std::uint32_t p : r.schema.freedPages)
                if (global.covers(p))
                    EXPECT_TRUE(global.contains(p)) << p;
        }
        for (const StoredRow& row : ourRows(copy.path, "MSysRelationships")) {
            EXPECT_NE(row.values[4].bytes, k.table);
            EXPECT_NE(row.values[6].bytes, k.table);
        }
        for (const StoredRow& row : ourRows(copy.path, "MSysObjects"))
            if (row.values[3].i == 1) // nwind also has a form named Employees
                EXPECT_NE(row.values[2].bytes, k.table);
        EXPECT_EQ(compareRows(stays, readerRows(copy.path, k.stays)), "");
        EXPECT_EQ(exported(copy.path, k.stays).size(), int(stays.size()));
    }
}

// What Jet refuses is refused before anything is written: the copy stays
// byte for byte what it was.
TEST(SchemaRefusals, LeaveTheFileUnchanged)
{
    struct Case {
        const char* what;
        const char* file;
        std::function<SchemaChange()> make;
        const char* says; // a piece of the message
    };
    auto create = [](std::string name) {
        SchemaChange c = change(SchemaOp::CreateTable, name);
        c.columns = {col("id", coltype::Long)};
        return c;
    };
    const std::vector<Case> cases = {
        {"a relationship in the way", "real/relations-v2000.mdb", [] { return change(SchemaOp::DropTable, "table2"); },
         "Table2Table1"},
        {"a relationship in the way, Jet 3", "real/nwind.mdb", [] { return change(SchemaOp::DropTable, "Customers"); },
         "CustomersOrders"},
        {"a name the sort order cannot encode", "real/v2000-test.mdb", [&] { return create("Zebra"); }, "Z"},
        {"a Chinese name in Jet 4", "real/v2000-test.mdb", [&] { return create("客户表"); }, "客"},
        {"a name the code page cannot hold", "real/v1997-test.mdb", [&] { return create("客户"); }, "客户"},
        {"a name already taken", "real/v2000-test.mdb", [&] { return create("table1"); }, "Table1"},
        {"a name Jet forbids", "real/v2000-test.mdb", [&] { return create("a.b"); }, "a.b"},
        {"an indexed column dropped", "real/v2000-test.mdb",
         [] {
             SchemaChange c = change(SchemaOp::DropColumn, "Table1");
             c.name = "b";
             return c;
         },
         "B"},
        {"an indexed column given another type", "real/v2000-test.mdb",
         [] {
             SchemaChange c = change(SchemaOp::AlterColumn, "Table1");
             c.columns = {col("b", coltype::Text, 50)};
             return c;
         },
         "字段“B”是索引“B”的一部分，不能修改它的类型。请先删除这个索引"},
        {"a column of a relationship's index dropped", "real/relations-v2000.mdb",
         [] {
             SchemaChange c = change(SchemaOp::DropColumn, "Table1");
             c.name = "otherfk2";
             return c;
         },
         "字段“otherfk2”是关系“Table3Table1”的一部分，不能删除"},
        {"a unique index over duplicates", "real/nwind.mdb",
         [] {
             SchemaChange c = change(SchemaOp::CreateIndex, "Orders");
             IndexDesign d;
             d.name = "OneEach";
             d.unique = true;
             d.columns = {{"EmployeeID", true}};
             c.indexes = {d};
             return c;
         },
         "OneEach"},
        {"a relationship the rows break", "real/relations-v2000.mdb",
         [] {
             SchemaChange c = change(SchemaOp::AddConstraint, "Table1");
             ForeignKeyDesign fk;
             fk.columns = {"otherfk3"};
             fk.referencedTable = "Table3";
             c.foreignKeys = {fk};
             return c;
         },
         "Table3"},
        {"text that is no number", "real/nwind.mdb",
         [] {
             SchemaChange c = change(SchemaOp::AlterColumn, "Customers");
             c.columns = {col("ContactName", coltype::Long)};
             return c;
         },
         "不能转换为长整型"},
        {"text cut by a smaller size", "real/nwind.mdb",
         [] {
             SchemaChange c = change(SchemaOp::AlterColumn, "Customers");
             c.columns = {col("ContactName", coltype::Text, 5)};
             return c;
         },
         "ContactName"},
        {"an index that is not there", "real/v2000-test.mdb",
         [] {
             SchemaChange c = change(SchemaOp::DropIndex, "Table1");
             c.name = "Nope";
             return c;
         },
         "Nope"},
        {"a system table", "real/v2000-test.mdb", [] { return change(SchemaOp::DropTable, "MSysObjects"); },
         "MSysObjects"},
        {"a decimal in Jet 3", "real/v1997-test.mdb",
         [&] {
             SchemaChange c = create("Money");
             c.columns = {col("amount", coltype::Numeric)};
             return c;
         },
         "DECIMAL"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        FixtureCopy copy(k.file);
        const QByteArray before = digest(copy.path);
        try {
            applySchema(copy.path, k.make());
            ADD_FAILURE() << "not refused";
        } catch (const Refused& e) {
            EXPECT_NE(std::string(e.what()).find(k.says), std::string::npos) << e.what();
        }
        EXPECT_EQ(digest(copy.path), before);
    }
}
