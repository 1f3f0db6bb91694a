// Schema statements in Jet's SQL carried out on copies of a Jet 4 and a Jet 3
// file: what the catalogue then says (read again through the reader), the
// rows a make-table query copies, and refusals that leave the file as it was.
#include "data/statement/SchemaStatement.h"
#include "data/core/DataError.h"
#include "data/jetsql/Ddl.h"
#include "data/resultset/ResultTable.h"
#include "data/statement/Connection.h"
#include "data/writerclient/WriteLock.h"
#include "support/FileCopies.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sorvane::data;
using sorvane::test::fixture;

namespace {

struct Copy : sorvane::test::FixtureCopy {
    explicit Copy(const QString& name) : FixtureCopy(name, "copy.mdb", 0600) {}
};

using sorvane::test::digest;

// Runs one schema statement the way the program does: the lock, the query
// path of a connection on the file for SELECT … INTO, the writer.
std::uint64_t runDdl(const QString& path, const QString& sql)
{
    Connection connection;
    connection.open(path);
    SchemaContext ctx;
    ctx.query = [&](const QString& select) { return connection.execute(select); };
    WriteLock lock(path);
    return executeSchemaChange(ctx, lock, sql);
}

QStringList rowsOf(const QString& path, const QString& sql)
{
    Connection c;
    c.open(path);
    const std::unique_ptr<ResultTable> r = c.execute(sql);
    QStringList out;
    for (int row = 0; row < r->rowCount(); ++row) {
        QStringList cells;
        for (int col = 0; col < r->columnCount(); ++col)
            cells << (r->isNull(row, col) ? QStringLiteral("NULL") : r->canonicalText(row, col));
        out << cells.join('|');
    }
    return out;
}

const ColumnSchema* columnOf(const Connection& c, const QString& table, const QString& column)
{
    for (const ColumnSchema& col : c.object(table).columns)
        if (col.name == column)
            return &col;
    return nullptr;
}

} // namespace

TEST(SchemaStatement, CreateTableThenTheCatalogueHasItWithItsTypes)
{
    for (const char* name : {"real/v2000-test.mdb", "real/nwind.mdb"}) {
        SCOPED_TRACE(name);
        Copy copy(name);
        EXPECT_EQ(runDdl(copy.path,
                         "CREATE TABLE Items (id COUNTER PRIMARY KEY, title TEXT(40) NOT NULL, "
                         "price CURRENCY, made DATETIME, done BIT, notes MEMO, code GUID)"),
                  0u);
        Connection c;
        c.open(copy.path);
        ASSERT_TRUE(c.getTableNames(false).contains("Items"));
        const ColumnSchema* id = columnOf(c, "Items", "id");
        ASSERT_NE(id, nullptr);
        EXPECT_TRUE(id->autoNumber);
        EXPECT_EQ(id->jetType, 4);
        const ColumnSchema* title = columnOf(c, "Items", "title");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->size, 40);
        EXPECT_TRUE(title->required);
        EXPECT_EQ(columnOf(c, "Items", "price")->jetType, 5);
        EXPECT_EQ(columnOf(c, "Items", "notes")->jetType, 12);
        EXPECT_EQ(columnOf(c, "Items", "code")->jetType, 15);
        EXPECT_TRUE(rowsOf(copy.path, "SELECT * FROM Items").isEmpty());

        EXPECT_EQ(runDdl(copy.path, "ALTER TABLE Items ADD COLUMN qty SHORT"), 0u);
        EXPECT_EQ(runDdl(copy.path, "CREATE INDEX ByPrice ON Items (price DESC)"), 0u);
        EXPECT_EQ(runDdl(copy.path, "DROP INDEX ByPrice ON Items"), 0u);
        EXPECT_EQ(runDdl(copy.path, "ALTER TABLE Items DROP COLUMN qty"), 0u);
        EXPECT_EQ(runDdl(copy.path, "DROP TABLE items"), 0u);
        Connection after;
        after.open(copy.path);
        EXPECT_FALSE(after.getTableNames(false).contains("Items"));
    }
}

TEST(SchemaStatement, MakeTableCopiesTheRowsWithTheirTypes)
{
    struct Case {
        const char* file;
        const char* into;
        const char* select; // the same rows from the source
    };
    for (const Case& k :
         {Case{"real/nwind.mdb",
               "SELECT OrderID, CustomerID, Freight, OrderDate, ShipName INTO Copied FROM Orders WHERE EmployeeID = 5",
               "SELECT OrderID, CustomerID, Freight, OrderDate, ShipName FROM Orders WHERE EmployeeID = 5"},
          Case{"real/v2000-test.mdb", "SELECT A, C, F, H, I, E * 2 AS Twice, B & '!' AS Said INTO Copied FROM Table1",
               "SELECT A, C, F, H, I, E * 2 AS Twice, B & '!' AS Said FROM Table1"}}) {
        SCOPED_TRACE(k.file);
        Copy copy(k.file);
        const QStringList want = rowsOf(copy.path, k.select);
        ASSERT_FALSE(want.isEmpty());
        EXPECT_EQ(runDdl(copy.path, k.into), std::uint64_t(want.size()));
        EXPECT_EQ(rowsOf(copy.path, "SELECT * FROM Copied"), want);
        Connection c;
        c.open(copy.path);
        if (std::string(k.file).find("nwind") != std::string::npos) {
            EXPECT_EQ(columnOf(c, "Copied", "Freight")->jetType, 5);
            EXPECT_EQ(columnOf(c, "Copied", "OrderDate")->jetType, 8);
            EXPECT_EQ(columnOf(c, "Copied", "CustomerID")->size, 5);
        } else {
            EXPECT_EQ(columnOf(c, "Copied", "I")->jetType, 1);
            EXPECT_EQ(columnOf(c, "Copied", "Said")->jetType, 10);
        }
    }
}

TEST(SchemaStatement, RefusalsLeaveTheFileAsItWas)
{
    struct Case {
        const char* file;
        const char* sql;
        const char* says;
    };
    for (const Case& k : {Case{"real/nwind.mdb", "DROP TABLE Customers", "CustomersOrders"},
                          Case{"real/v2000-test.mdb", "CREATE TABLE Zeta (a LONG)", "Z"},
                          Case{"real/v2000-test.mdb", "CREATE TABLE t (a COUNTER(1, 2))", "增量"},
                          Case{"real/v2000-test.mdb", "SELECT A INTO Table2 FROM Table1", "Table2"},
                          Case{"real/v2000-test.mdb", "CREATE TABLE t (a LONG, a TEXT)", "“a”"}}) {
        SCOPED_TRACE(k.sql);
        Copy copy(k.file);
        const QByteArray before = digest(copy.path);
        try {
            runDdl(copy.path, k.sql);
            ADD_FAILURE() << "not refused";
        } catch (const DataError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(k.says))) << e.message().toStdString();
        }
        EXPECT_EQ(digest(copy.path), before);
    }
}
