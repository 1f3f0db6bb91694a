// Loading a table into SQLite: all rows or none, whichever side fails (the
// reader's stream cut short, or SQLite refusing a row), with rows in flight
// between the reading and the inserting thread.
#include "data/tables/TableLoad.h"
#include "data/core/DataError.h"
#include "data/jetsql/JetSql.h"
#include "data/readerclient/MdbReader.h"
#include "data/sqlite/Sqlite.h"
#include "support/Fixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorvane::data;
using sorvane::test::fixture;

namespace {

const TableSchema& sales(const Catalogue& c)
{
    for (const TableSchema& t : c.objects)
        if (t.name == QStringLiteral("Sales"))
            return t;
    throw std::runtime_error("no Sales");
}

long long count(sqlite3* db, const char* sql)
{
    sqlite::Statement st = sqlite::prepare(db, QString::fromUtf8(sql));
    EXPECT_EQ(sqlite3_step(st.get()), SQLITE_ROW);
    return sqlite3_column_int64(st.get(), 0);
}

// The real reader behind a script that may spoil its work.
class SpoiltReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        real_ = MdbReader::readerExecutable();
        saved_ = qgetenv("SORVANE_READER_DIR");
    }
    void TearDown() override { qputenv("SORVANE_READER_DIR", saved_); }
    void install(const QByteArray& pipeline)
    {
        const QString exe = dir_.filePath(QStringLiteral("sorvane-mdbreader"));
        QFile f(exe);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n\"" + QFile::encodeName(real_) + "\" \"$@\" " + pipeline + "\n");
        f.close();
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("SORVANE_READER_DIR", QFile::encodeName(dir_.path()));
    }
    void useRealReader() { qputenv("SORVANE_READER_DIR", saved_); }

    QString real_;
    QByteArray saved_;
    QTemporaryDir dir_;
};

TEST_F(SpoiltReader, StreamCutShortLeavesTheTableEmptyAndUsable)
{
    // Cut inside the first batch, in the middle, and just before the end.
    for (const char* bytes : {"3000", "4000000", "13600000"}) {
        MdbReader reader(fixture(QStringLiteral("sales-200k.mdb")), {});
        const Catalogue cat = reader.readCatalogue();
        sqlite::Database db = sqlite::openMemory();
        sorvane::data::jetsql::registerFunctions(db.get()); // the JETTEXT of the text columns
        createTable(db.get(), sales(cat));

        ASSERT_NO_FATAL_FAILURE(install(QByteArray("| head -c ") + bytes));
        EXPECT_THROW(loadRows(db.get(), reader, sales(cat)), DataError) << bytes;
        EXPECT_EQ(count(db.get(), "SELECT count(*) FROM Sales"), 0) << bytes;

        useRealReader();
        loadRows(db.get(), reader, sales(cat));
        EXPECT_EQ(count(db.get(), "SELECT count(*) FROM Sales"), 200000) << bytes;
        EXPECT_EQ(count(db.get(), "SELECT sum(qty) FROM Sales"), 5103984) << bytes;
    }
}

TEST(TableLoad, RowSQLiteRefusesRollsEverythingBack)
{
    MdbReader reader(fixture(QStringLiteral("sales-200k.mdb")), {});
    const Catalogue cat = reader.readCatalogue();
    sqlite::Database db = sqlite::openMemory();
    // Same columns; the row with id 150000 breaks the rule, long after the
    // first rows went in.
    sqlite::exec(db.get(),
                 QStringLiteral("CREATE TABLE Sales (id INTEGER CHECK (id <> 150000), region TEXT, product TEXT,"
                                " qty INTEGER, price REAL, sold_at TEXT, comment TEXT)"));
    try {
        loadRows(db.get(), reader, sales(cat));
        ADD_FAILURE() << "the load went through";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("CHECK"))) << e.message().toStdString();
    }
    EXPECT_EQ(count(db.get(), "SELECT count(*) FROM Sales"), 0);
    EXPECT_TRUE(sqlite3_get_autocommit(db.get()));
}

} // namespace
