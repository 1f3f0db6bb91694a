// Schema statements in Jet's SQL on copies of a Jet 4 and a Jet 3 file, run
// by a connection like any other statement: each statement's count or
// refusal, a query of the result through the connection that ran it (its
// catalogue read again) and through a new one, and the tables read back by
// our reader, mdb-export and mdb-reader with their row counts and every
// index checked; mdb-schema and mdb-tables for what the catalogue says.
#include "FileCheck.h"

#include "data/core/DataError.h"
#include "data/statement/Connection.h"
#include "data/statement/Query.h"
#include "support/FileCopies.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

using namespace sorvane;
using namespace sorvane::test;
using data::Connection;
using data::DataError;

namespace {

struct SchemaCase {
    const char* name;
    const char* file;
    std::vector<const char*> before; // statements run first, each must succeed
    const char* sql;
    long long affected;              // -1: refused
    const char* outcome;             // refused: part of the message; else a query of the result
    const char* expected;            // the query's rows ('|' between cells, ';' between rows)
    std::vector<std::string> tables; // read back through every reader
    const char* schema = nullptr;    // a line mdb-schema prints for the first table
    const char* gone = nullptr;      // a table mdb-tables no longer lists
};

void PrintTo(const SchemaCase& c, std::ostream* os) { *os << c.name; }

class SchemaOnFile : public ::testing::TestWithParam<SchemaCase> {};

TEST_P(SchemaOnFile, OnTheFileAndEveryReader)
{
    const SchemaCase& c = GetParam();
    const FixtureCopy copy(QString::fromUtf8(c.file), "副本.mdb");
    ASSERT_TRUE(QFile::exists(copy.path));
    const QString& path = copy.path;
    Connection connection;
    connection.open(path);
    for (const char* sql : c.before) {
        const data::StatementOutcome out = connection.run(QString::fromUtf8(sql));
        ASSERT_TRUE(out.rowsAffected.has_value()) << sql;
    }
    const QByteArray before = digest(path);
    QSignalSpy reloaded(&connection, &Connection::reloaded);
    long long affected = -1;
    QString message;
    try {
        const data::StatementOutcome out = connection.run(QString::fromUtf8(c.sql));
        ASSERT_TRUE(out.rowsAffected.has_value());
        EXPECT_FALSE(out.rows);
        affected = (long long)*out.rowsAffected;
    } catch (const DataError& e) {
        message = e.message();
    }
    if (c.affected < 0) {
        EXPECT_EQ(affected, -1) << c.sql;
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.outcome))) << c.sql << " -> " << message.toStdString();
        EXPECT_EQ(digest(path), before) << "a refused statement changed the file";
        return;
    }
    ASSERT_EQ(affected, c.affected) << c.sql << " -> " << message.toStdString();
    EXPECT_NE(digest(path), before);
    if (c.outcome) {
        EXPECT_EQ(rowsOf(connection, QString::fromUtf8(c.outcome)), c.expected) << "the same connection";
        Connection fresh;
        fresh.open(path);
        EXPECT_EQ(rowsOf(fresh, QString::fromUtf8(c.outcome)), c.expected) << "a new connection";
    }
    for (const std::string& t : c.tables)
        checkTable(path, t);
    if (c.schema)
        EXPECT_TRUE(runTool("mdb-schema", {"-T", QString::fromStdString(c.tables.front()), path, "access"})
                        .contains(QString::fromUtf8(c.schema)))
            << c.schema;
    if (c.gone) {
        EXPECT_FALSE(runTool("mdb-tables", {"-1", path}).split('\n').contains(QString::fromUtf8(c.gone)));
        EXPECT_FALSE(connection.getTableNames(false).contains(QString::fromUtf8(c.gone)));
    }
}

const char* const kCreateItems =
    "CREATE TABLE Items (id COUNTER PRIMARY KEY, code GUID, title TEXT(40) NOT NULL UNIQUE, price CURRENCY, "
    "made DATETIME, done BIT, notes MEMO, blob OLEOBJECT, raw BINARY(8), r REAL, d DOUBLE, b BYTE, s SHORT, l LONG, "
    "parent LONG CONSTRAINT Table2Items REFERENCES Table2 (id) ON DELETE CASCADE)";

// relations-v2000: three tables, every column indexed, Table1 refers to
// Table2 (cascade delete) and Table3 (cascade update).
INSTANTIATE_TEST_SUITE_P(
    Jet4, SchemaOnFile,
    ::testing::Values(
        SchemaCase{"CreateWithEveryTypeAndKeys",
                   "real/relations-v2000.mdb",
                   {},
                   kCreateItems,
                   0,
                   "SELECT Count(*) FROM Items",
                   "0",
                   {"Items", "Table2"},
                   "[title]\t\t\tText (40) NOT NULL"},
        SchemaCase{"InsertRowsIntoTheNewTable",
                   "real/relations-v2000.mdb",
                   {kCreateItems},
                   "INSERT INTO Items (title, price, made, done, notes, parent) "
                   "SELECT data, id * 1.5, #2024-03-01#, True, 'n' & data, id FROM Table2",
                   3,
                   "SELECT id, title, price, made, done, notes, parent FROM Items ORDER BY id",
                   "1|foo0|0.0000|2024-03-01 00:00:00|True|nfoo0|0;2|foo1|1.5000|2024-03-01 00:00:00|True|nfoo1|1;"
                   "3|foo2|3.0000|2024-03-01 00:00:00|True|nfoo2|2",
                   {"Items", "Table2"}},
        SchemaCase{"DefaultsOfTheNewTable",
                   "real/relations-v2000.mdb",
                   {"CREATE TABLE Stock (id COUNTER PRIMARY KEY, qty LONG DEFAULT 5, note TEXT(10) DEFAULT 'none', "
                    "made DATETIME NOT NULL)"},
                   "INSERT INTO Stock (made) VALUES (#2024-05-01#)",
                   1,
                   "SELECT id, qty, note, made FROM Stock",
                   "1|5|none|2024-05-01 00:00:00",
                   {"Stock"},
                   "[made]\t\t\tDateTime NOT NULL"},
        SchemaCase{"RequiredColumnOfTheNewTable",
                   "real/relations-v2000.mdb",
                   {"CREATE TABLE Stock (id COUNTER PRIMARY KEY, made DATETIME NOT NULL)"},
                   "INSERT INTO Stock (id) VALUES (Null)",
                   -1,
                   "made",
                   nullptr,
                   {}},
        SchemaCase{"TheNewRelationshipIsEnforced",
                   "real/relations-v2000.mdb",
                   {kCreateItems},
                   "INSERT INTO Items (title, parent) VALUES ('orphan', 99)",
                   -1,
                   "Table2Items",
                   nullptr,
                   {}},
        SchemaCase{"AndItsCascadeTakesTheNewRows",
                   "real/relations-v2000.mdb",
                   {kCreateItems, "INSERT INTO Items (title, parent) SELECT data, id FROM Table2"},
                   "DELETE FROM Table2 WHERE id = 1",
                   1,
                   "SELECT title FROM Items ORDER BY id",
                   "foo0;foo2",
                   {"Items", "Table2"}},
        SchemaCase{"AddColumnsToATableWithRows",
                   "real/relations-v2000.mdb",
                   {},
                   "ALTER TABLE Table1 ADD COLUMN extra LONG, note MEMO",
                   0,
                   "SELECT id, extra, note, data FROM Table1 ORDER BY id",
                   "0|<NULL>|<NULL>|baz0;1|<NULL>|<NULL>|baz11;2|<NULL>|<NULL>|baz11-2;3|<NULL>|<NULL>|baz13",
                   {"Table1"},
                   "[note]\t\t\tMemo/Hyperlink"},
        SchemaCase{"AndFillThem",
                   "real/relations-v2000.mdb",
                   {"ALTER TABLE Table1 ADD COLUMN extra LONG, note MEMO"},
                   "UPDATE Table1 SET extra = id * 10, note = String(300, 'x')",
                   4,
                   "SELECT id, extra, Len(note) FROM Table1 ORDER BY id",
                   "0|0|300;1|10|300;2|20|300;3|30|300",
                   {"Table1"}},
        SchemaCase{"DropAnIndexedColumn",
                   "real/relations-v2000.mdb",
                   {},
                   "ALTER TABLE Table1 DROP COLUMN id",
                   -1,
                   "索引",
                   nullptr,
                   {}},
        SchemaCase{"DropAnAddedColumn",
                   "real/relations-v2000.mdb",
                   {"ALTER TABLE Table1 ADD COLUMN extra LONG"},
                   "ALTER TABLE Table1 DROP COLUMN extra",
                   0,
                   "SELECT Count(*) FROM Table1",
                   "4",
                   {"Table1"}},
        SchemaCase{"IndexOnATableWithRows",
                   "real/relations-v2000.mdb",
                   {},
                   "CREATE INDEX ByFk3 ON Table1 (otherfk3 DESC)",
                   0,
                   "SELECT Count(*) FROM Table1 WHERE otherfk3 = 0",
                   "4",
                   {"Table1"}},
        SchemaCase{"UniqueIndexOverDuplicates",
                   "real/relations-v2000.mdb",
                   {},
                   "CREATE UNIQUE INDEX OneEach ON Table1 (otherfk2)",
                   -1,
                   "OneEach",
                   nullptr,
                   {}},
        SchemaCase{"DropTheIndex",
                   "real/relations-v2000.mdb",
                   {"CREATE INDEX ByFk3 ON Table1 (otherfk3)"},
                   "DROP INDEX ByFk3 ON Table1",
                   0,
                   "SELECT Count(*) FROM Table1",
                   "4",
                   {"Table1"}},
        SchemaCase{"DropATableThatRefers",
                   "real/relations-v2000.mdb",
                   {},
                   "DROP TABLE Table1",
                   0,
                   "SELECT Count(*) FROM Table2",
                   "3",
                   {"Table2", "Table3"},
                   nullptr,
                   "Table1"},
        SchemaCase{"DropATableReferredTo",
                   "real/relations-v2000.mdb",
                   {},
                   "DROP TABLE Table2",
                   -1,
                   "Table2Table1",
                   nullptr,
                   {}},
        SchemaCase{"DropItOnceTheRelationshipIsGone",
                   "real/relations-v2000.mdb",
                   {"ALTER TABLE Table1 DROP CONSTRAINT Table2Table1"},
                   "DROP TABLE Table2",
                   0,
                   "SELECT Count(*) FROM Table1",
                   "4",
                   {"Table1"},
                   nullptr,
                   "Table2"},
        SchemaCase{"MakeTable",
                   "real/relations-v2000.mdb",
                   {},
                   "SELECT id, data, id * 2 AS twice INTO Copied FROM Table3",
                   4,
                   "SELECT * FROM Copied ORDER BY id",
                   "10|bar10|20;11|bar11|22;12|bar12|24;13|bar13|26",
                   {"Copied"},
                   "[data]\t\t\tText (50)"},
        SchemaCase{"ANameTheSortOrderCannotEncode",
                   "real/relations-v2000.mdb",
                   {},
                   "CREATE TABLE Zebra (a LONG)",
                   -1,
                   "“Z”",
                   nullptr,
                   {}},
        SchemaCase{
            "AChineseName", "real/relations-v2000.mdb", {}, "CREATE TABLE 客户 (a LONG)", -1, "客", nullptr, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Northwind: Jet 3, Western-European text, seven enforced relationships.
INSTANTIATE_TEST_SUITE_P(
    Jet3, SchemaOnFile,
    ::testing::Values(
        SchemaCase{"CreateWithEveryTypeAndKeys",
                   "real/nwind.mdb",
                   {},
                   "CREATE TABLE Items (id AUTOINCREMENT(100, 1) CONSTRAINT pk PRIMARY KEY, code GUID, "
                   "title VARCHAR(40) NOT NULL, price MONEY, made DATE, done YESNO, notes LONGTEXT, blob LONGBINARY, "
                   "raw VARBINARY(8), r SINGLE, d FLOAT, b TINYINT, s SMALLINT, "
                   "cust TEXT(5) REFERENCES Customers, CONSTRAINT OneTitle UNIQUE (title, cust))",
                   0,
                   "SELECT Count(*) FROM Items",
                   "0",
                   {"Items", "Customers"},
                   "[title]\t\t\tText (40) NOT NULL"},
        SchemaCase{"InsertIntoTheNewTable",
                   "real/nwind.mdb",
                   {"CREATE TABLE Items (id COUNTER PRIMARY KEY, title TEXT(40) NOT NULL, price CURRENCY, "
                    "cust TEXT(5) REFERENCES Customers)"},
                   "INSERT INTO Items (title, price, cust) SELECT CompanyName, 1.25, CustomerID FROM Customers "
                   "WHERE Country = 'Sweden'",
                   2,
                   "SELECT id, title, price, cust FROM Items ORDER BY id",
                   "1|Berglunds snabbköp|1.2500|BERGS;2|Folk och fä HB|1.2500|FOLKO",
                   {"Items", "Customers"}},
        SchemaCase{"AddColumnsToATableWithRows",
                   "real/nwind.mdb",
                   {},
                   "ALTER TABLE Customers ADD extra LONG NOT NULL, COLUMN memo1 MEMO",
                   0,
                   "SELECT Count(*), Count(extra), Count(memo1) FROM Customers",
                   "91|0|0",
                   {"Customers"},
                   "[extra]\t\t\tLong Integer NOT NULL"},
        SchemaCase{"DropAColumn",
                   "real/nwind.mdb",
                   {},
                   "ALTER TABLE Customers DROP COLUMN Fax",
                   0,
                   "SELECT CustomerID, Phone FROM Customers WHERE CustomerID = 'ALFKI'",
                   "ALFKI|030-0074321",
                   {"Customers"}},
        SchemaCase{"AlterAColumnsType",
                   "real/nwind.mdb",
                   {},
                   "ALTER TABLE Employees ALTER COLUMN Title MEMO",
                   0,
                   "SELECT Title FROM Employees WHERE EmployeeID = 1",
                   "Sales Representative",
                   {"Employees"},
                   "[Title]\t\t\tMemo/Hyperlink"},
        SchemaCase{"AlterAColumnJetWouldCut",
                   "real/nwind.mdb",
                   {},
                   "ALTER TABLE Customers ALTER COLUMN Address TEXT(5)",
                   -1,
                   "Address",
                   nullptr,
                   {}},
        SchemaCase{"IndexOnATableWithRows",
                   "real/nwind.mdb",
                   {},
                   "CREATE INDEX ByQty ON [Order Details] (Quantity DESC)",
                   0,
                   "SELECT Max(Quantity) FROM [Order Details]",
                   "130",
                   {"Order Details"}},
        SchemaCase{"UniqueIndexWithManyNulls",
                   "real/nwind.mdb",
                   {},
                   "CREATE UNIQUE INDEX OneFax ON Customers (Fax)",
                   0,
                   "SELECT Count(*) - Count(Fax) FROM Customers",
                   "22",
                   {"Customers"}},
        SchemaCase{"UniqueIndexThatDisallowsThem",
                   "real/nwind.mdb",
                   {},
                   "CREATE UNIQUE INDEX OneFax ON Customers (Fax) WITH DISALLOW NULL",
                   -1,
                   "OneFax",
                   nullptr,
                   {}},
        SchemaCase{"DropTheIndex",
                   "real/nwind.mdb",
                   {"CREATE INDEX ByQty ON [Order Details] (Quantity)"},
                   "DROP INDEX ByQty ON [Order Details]",
                   0,
                   nullptr,
                   nullptr,
                   {"Order Details"}},
        SchemaCase{"DropATableThatRefers",
                   "real/nwind.mdb",
                   {},
                   "DROP TABLE [Order Details]",
                   0,
                   "SELECT Count(*) FROM Orders",
                   "830",
                   {"Orders", "Products"},
                   nullptr,
                   "Order Details"},
        SchemaCase{
            "DropATableReferredTo", "real/nwind.mdb", {}, "DROP TABLE Customers", -1, "CustomersOrders", nullptr, {}},
        // The referenced side's index of a relationship has a name no user
        // gave: the refusals name the relationship to drop instead.
        SchemaCase{"DropAColumnARelationshipUses",
                   "real/nwind.mdb",
                   {},
                   "ALTER TABLE Employees DROP COLUMN EmployeeID",
                   -1,
                   "关系“EmployeesOrders”",
                   nullptr,
                   {}},
        SchemaCase{"DropTheReferencedSideOfARelationship",
                   "real/nwind.mdb",
                   {},
                   "ALTER TABLE Employees DROP CONSTRAINT [.rD]",
                   -1,
                   "DROP CONSTRAINT “EmployeesOrders”",
                   nullptr,
                   {}},
        SchemaCase{"DropARelationshipOnTheReferencedTable",
                   "real/nwind.mdb",
                   {},
                   "ALTER TABLE Employees DROP CONSTRAINT EmployeesOrders",
                   -1,
                   "它属于表“Orders”",
                   nullptr,
                   {}},
        SchemaCase{
            "MakeTable",
            "real/nwind.mdb",
            {},
            "SELECT OrderID, CustomerID, Freight, ShippedDate INTO Shipped FROM Orders WHERE ShipCountry = 'Norway'",
            6,
            "SELECT Count(*), Sum(Freight) FROM Shipped",
            "6|275.5000",
            {"Shipped"},
            "[Freight]\t\t\tCurrency"},
        SchemaCase{
            "ANameTheCodePageCannotHold", "real/nwind.mdb", {}, "CREATE TABLE 客户 (a LONG)", -1, "客", nullptr, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

// A file the user may not write: every schema statement is refused before
// anything is read for it, and the file stays as it was.
TEST(SchemaOnReadOnlyFile, IsRefusedAndUnchanged)
{
    const QString path = fixture("real/nwind.mdb"); // the shared fixtures are read-only
    const QByteArray before = digest(path);
    Connection connection;
    connection.open(path);
    for (const char* sql : {"CREATE TABLE T (a LONG)", "DROP TABLE Shippers", "SELECT * INTO T FROM Shippers",
                            "CREATE INDEX i ON Shippers (Phone)"}) {
        try {
            connection.run(QString::fromUtf8(sql));
            ADD_FAILURE() << sql << " was not refused";
        } catch (const DataError& e) {
            EXPECT_TRUE(e.message().contains("只读")) << e.message().toStdString();
        }
    }
    EXPECT_EQ(digest(path), before);
    EXPECT_TRUE(connection.getTableNames(false).contains("Shippers"));
}
