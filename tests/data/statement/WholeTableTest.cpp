// `select *` of a whole table (and its count) is answered from the rows as
// they load, and again from the rows kept: the same result, field by field and cell by
// cell, as reading the SQLite copy back; kept rows go when anything else
// runs or the file changes.
#include "data/core/DataError.h"
#include "data/resultset/ResultTable.h"
#include "data/statement/Connection.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace sorvane::data;
using sorvane::test::fixture;

namespace {

void expectSame(const ResultTable& got, const ResultTable& want, const std::string& what)
{
    ASSERT_EQ(got.columnCount(), want.columnCount()) << what;
    ASSERT_EQ(got.rowCount(), want.rowCount()) << what;
    for (int c = 0; c < want.columnCount(); ++c) {
        const ResultField& g = got.field(c);
        const ResultField& w = want.field(c);
        EXPECT_EQ(g.fieldName, w.fieldName) << what;
        EXPECT_EQ(g.def.dataType, w.def.dataType) << what << " " << w.fieldName.toStdString();
        EXPECT_EQ(g.def.size, w.def.size) << what << " " << w.fieldName.toStdString();
        EXPECT_EQ(g.def.precision, w.def.precision) << what << " " << w.fieldName.toStdString();
        EXPECT_EQ(g.def.required, w.def.required) << what << " " << w.fieldName.toStdString();
        for (int r = 0; r < want.rowCount(); ++r) {
            const std::string at = what + " " + w.fieldName.toStdString() + " row " + std::to_string(r);
            ASSERT_EQ(got.isNull(r, c), want.isNull(r, c)) << at;
            ASSERT_EQ(got.editText(r, c), want.editText(r, c)) << at;
            ASSERT_EQ(got.displayText(r, c), want.displayText(r, c)) << at;
            ASSERT_EQ(got.canonicalText(r, c), want.canonicalText(r, c)) << at;
            ASSERT_EQ(got.value(r, c), want.value(r, c)) << at;
            if (r > 0)
                ASSERT_EQ(got.compare(r - 1, r, c), want.compare(r - 1, r, c)) << at;
        }
    }
}

TEST(WholeTable, RowsAsTheyLoadAreTheRowsOfTheCopy)
{
    const char* files[] = {"schema-edge.mdb",     "types.mdb",
                           "chinese.mdb",         "real/nwind.mdb",
                           "real/v2000-test.mdb", "real/DateTestDatabase.mdb",
                           "real/v1997-test.mdb", "real/v2000-numeric.mdb"};
    for (const char* file : files) {
        Connection whole, copy;
        whole.open(fixture(file));
        copy.open(fixture(file));
        for (const QString& table : whole.getTableNames(true)) {
            if (whole.object(table).kind == ObjectKind::View)
                continue;
            const std::string what = std::string(file) + " " + table.toStdString();
            std::unique_ptr<ResultTable> loaded, read;
            try {
                loaded = whole.execute(QStringLiteral("select * from [%1]").arg(table));
            } catch (const DataError& e) {
                // A table that does not read fails both ways alike.
                EXPECT_THROW(copy.execute(QStringLiteral("select * from [%1] where 1 = 1").arg(table)), DataError)
                    << what;
                continue;
            }
            // Another statement, so the copy is read back through SQLite.
            read = copy.execute(QStringLiteral("select * from [%1] where 1 = 1").arg(table));
            expectSame(*loaded, *read, what);
            // Again: from the rows kept.
            expectSame(*whole.execute(QStringLiteral("SELECT *\r\n  FROM [%1]").arg(table)), *read, what + " again");
            // The copy made from those rows meanwhile.
            expectSame(*whole.execute(QStringLiteral("select * from [%1] where 1 = 1").arg(table)), *read,
                       what + " from its copy");
            EXPECT_EQ(whole.lastWarnings(), copy.lastWarnings()) << what;
        }
    }
}

// `select count(*)` of a whole table is counted from the rows as they load,
// without waiting for the copy: the same result as SQLite's count, before
// and after a `select *`, and once the copy is made.
TEST(WholeTable, ACountOfTheRowsIsSQLitesCount)
{
    const char* files[] = {"schema-edge.mdb", "types.mdb", "chinese.mdb", "real/nwind.mdb", "real/v2000-test.mdb"};
    for (const char* file : files) {
        Connection counted, copy;
        counted.open(fixture(file));
        copy.open(fixture(file));
        for (const QString& table : counted.getTableNames(true)) {
            if (counted.object(table).kind == ObjectKind::View)
                continue;
            const std::string what = std::string(file) + " " + table.toStdString();
            const QString count = QStringLiteral("select count(*) from [%1]").arg(table);
            std::unique_ptr<ResultTable> fast, read;
            try {
                fast = counted.execute(count);
            } catch (const DataError& e) {
                EXPECT_THROW(copy.execute(count + QStringLiteral(" where 1 = 1")), DataError) << what;
                continue;
            }
            read = copy.execute(count + QStringLiteral(" where 1 = 1"));
            expectSame(*fast, *read, what);
            EXPECT_EQ(counted.lastWarnings(), copy.lastWarnings()) << what;
            EXPECT_EQ(counted.execute(QStringLiteral("select * from [%1]").arg(table))->rowCount(),
                      read->value(0, 0).toInt())
                << what;
            expectSame(*counted.execute(count), *read, what + " after select *");
            expectSame(*counted.execute(count + QStringLiteral(" where 1 = 1")), *read, what + " from its copy");
            expectSame(*counted.execute(count), *read, what + " from its copy again");
        }
    }
}

// A connection that goes, or reads its file again, while a copy is still
// being made from the rows.
TEST(WholeTable, ACopyBeingMadeStopsCleanly)
{
    for (int i = 0; i < 3; ++i) {
        Connection c;
        c.open(fixture("sales-200k.mdb"));
        EXPECT_EQ(c.execute("select * from Sales")->rowCount(), 200000);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("sales.mdb");
    ASSERT_TRUE(QFile::copy(fixture("sales-200k.mdb"), path));
    Connection c;
    c.open(path);
    EXPECT_EQ(c.execute("select * from Sales")->rowCount(), 200000);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(fixture("schema-edge.mdb"), path));
    EXPECT_THROW(c.execute("select * from Sales"), DataError) << "another file, without Sales";
    EXPECT_EQ(c.execute("select * from Orders")->rowCount(), 12);
}

TEST(WholeTable, KeptRowsFollowChangesOfTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("edge.mdb");
    ASSERT_TRUE(QFile::copy(fixture("schema-edge.mdb"), path));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Connection c;
    c.open(path);
    EXPECT_EQ(c.execute("select * from Orders")->rowCount(), 12);
    EXPECT_EQ(c.execute("select count(*) from Orders")->value(0, 0).toInt(), 12);
    c.execute("delete from Orders where id > 10");
    EXPECT_EQ(c.execute("select count(*) from Orders")->value(0, 0).toInt(), 10) << "a change of ours";
    EXPECT_EQ(c.execute("select * from Orders")->rowCount(), 10) << "a change of ours";
    // Another program puts another file at the path.
    EXPECT_EQ(c.execute("select * from Orders")->rowCount(), 10);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(fixture("schema-edge.mdb"), path));
    EXPECT_EQ(c.execute("select count(*) from Orders")->value(0, 0).toInt(), 12) << "the file replaced";
    EXPECT_EQ(c.execute("select * from Orders")->rowCount(), 12) << "the file replaced";
    // A statement with other rows between two whole-table ones.
    EXPECT_EQ(c.execute("select * from Orders where id < 3")->rowCount(), 2);
    EXPECT_EQ(c.execute("select * from Orders")->rowCount(), 12);
}

} // namespace
