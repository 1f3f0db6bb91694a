// Each statement's bounds on memory, temporary disk and work: meeting one
// ends the statement with a clear message, and the connection goes on as it
// was. The bounds here are set low so that nwind's 2,155 order lines reach
// them; the default ones are far above every statement of the test suite.
#include "data/sqlite/Bounds.h"
#include "data/core/DataError.h"
#include "data/resultset/ResultTable.h"
#include "data/statement/Connection.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

using namespace sorvane::data;
using sorvane::test::fixture;

namespace {

constexpr std::int64_t kMiB = std::int64_t(1) << 20;

struct BoundCase {
    const char* what;
    void (*lower)(sqlite::StatementBounds&);
    const char* sql;
    const char* expected;
};

void PrintTo(const BoundCase& c, std::ostream* os) { *os << c.what; }

class StatementBound : public ::testing::TestWithParam<BoundCase> {
protected:
    static void SetUpTestSuite()
    {
        connection = new Connection;
        connection->open(fixture("real/nwind.mdb"));
    }
    static void TearDownTestSuite()
    {
        delete connection;
        connection = nullptr;
    }
    static Connection* connection;
};
Connection* StatementBound::connection = nullptr;

TEST_P(StatementBound, EndsTheStatementAndLeavesTheConnectionAsItWas)
{
    const sqlite::StatementBounds defaults = connection->statementBounds();
    sqlite::StatementBounds low = defaults;
    GetParam().lower(low);
    connection->setStatementBounds(low);
    QString msg;
    try {
        connection->execute(QString::fromUtf8(GetParam().sql));
    } catch (const DataError& e) {
        msg = e.message();
    }
    connection->setStatementBounds(defaults);
    EXPECT_TRUE(msg.contains(QString::fromUtf8(GetParam().expected))) << msg.toStdString();
    EXPECT_EQ(sqlite::tempBytesInUse(), 0) << "temporary files are gone";
    EXPECT_EQ(connection->execute("select count(*) from [Order Details]")->editText(0, 0), QStringLiteral("2155"));
    EXPECT_EQ(connection->execute("select count(*) from Shippers")->editText(0, 0), QStringLiteral("3"));
}

INSTANTIATE_TEST_SUITE_P(
    Nwind, StatementBound,
    ::testing::Values(
        // 10 billion rows: days of work.
        BoundCase{"work", [](sqlite::StatementBounds& b) { b.workSteps = 20 * 1000 * 1000; },
                  "select count(*) from [Order Details] a, [Order Details] b, [Order Details] c", "计算量超出上限"},
        // 4.6 million rows of ten columns gathered into the result.
        BoundCase{"memory of the result", [](sqlite::StatementBounds& b) { b.memoryBytes = 32 * kMiB; },
                  "select a.*, b.* from [Order Details] a, [Order Details] b", "内存超出上限（32 MB）"},
        // One text of 200 MB: within the value bound, past SQLite's heap
        // limit for the statement, refused before it is copied.
        BoundCase{"memory of SQLite", [](sqlite::StatementBounds& b) { b.memoryBytes = 64 * kMiB; },
                  "select Len(String(200000000, 'x')) as n from Shippers", "内存超出上限（64 MB）"},
        // A sort of 4.6 million rows spills to temporary files.
        BoundCase{"temporary disk", [](sqlite::StatementBounds& b) { b.tempDiskBytes = 1 * kMiB; },
                  "select a.OrderID, b.OrderID from [Order Details] a, [Order Details] b "
                  "order by a.Quantity, b.Quantity, a.UnitPrice",
                  "临时磁盘空间超出上限（1 MB）"},
        // A value past the bound is refused before it is built.
        BoundCase{"value", [](sqlite::StatementBounds&) {}, "select Len(StrReverse(Space(900000000))) from Shippers",
                  "太长"}));

// The copies of a file's tables lie on disk: a table of 200,000 rows keeps
// a few megabytes in memory, and its copy is no statement's temporary file.
TEST(StatementBounds, LoadedTablesTakeDiskNotMemoryNorTheTemporaryBound)
{
    Connection connection;
    connection.open(fixture("sales-200k.mdb"));
    const std::int64_t before = sqlite3_memory_used();
    EXPECT_EQ(connection.execute("select count(*) from Sales")->editText(0, 0), QStringLiteral("200000"));
    EXPECT_LT(sqlite3_memory_used() - before, 8 * kMiB);
    EXPECT_EQ(sqlite::tempBytesInUse(), 0);
    sqlite::StatementBounds low = connection.statementBounds();
    low.tempDiskBytes = 1 * kMiB;
    connection.setStatementBounds(low);
    EXPECT_EQ(connection.execute("select count(*) from Sales where qty > 40")->editText(0, 0), QStringLiteral("52557"));
}

TEST(StatementBounds, DefaultsAreThoseTheReadmeGives)
{
    const sqlite::StatementBounds b = sqlite::defaultBounds();
    EXPECT_GT(b.memoryBytes, 256 * kMiB);
    EXPECT_LE(b.memoryBytes, std::int64_t(4) << 30);
    EXPECT_GE(b.tempDiskBytes, 64 * kMiB);
    EXPECT_LE(b.tempDiskBytes, std::int64_t(4) << 30);
    EXPECT_EQ(b.workSteps, std::int64_t(20) * 1000 * 1000 * 1000);
    EXPECT_EQ(sqlite::valueBoundFor(0), 256 * kMiB);
    EXPECT_EQ(sqlite::valueBoundFor(600 * kMiB), 600 * kMiB) << "a file's own long values stay readable";
    EXPECT_EQ(sqlite::valueBoundFor(std::int64_t(2) << 30), 1000000000);
}

} // namespace
