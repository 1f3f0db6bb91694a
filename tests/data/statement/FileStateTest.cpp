// The file behind a connection: a table read that looks wrong is shown with
// a warning, a file replaced or changed between statements is read again as
// a whole, a damaged table fails only the statements that read it, and each
// row keeps its pointer in the file as its hidden rowid.
#include "data/core/DataError.h"
#include "data/jetsql/JetSql.h"
#include "data/readerclient/MdbReader.h"
#include "data/resultset/ResultTable.h"
#include "data/sqlite/Sqlite.h"
#include "data/statement/Connection.h"
#include "data/statement/Query.h"
#include "data/tables/TableLoad.h"
#include "support/ErrorText.h"
#include "support/FileCopies.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace sorvane::data;
using sorvane::test::fixture;
using sorvane::test::FixtureCopy;
using sorvane::test::messageOf;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The page that holds a table's definition: its catalogue id names it.
qsizetype definitionPage(const QString& file, const QString& table)
{
    MdbReader reader(file, {});
    const Catalogue cat = reader.readCatalogue();
    for (const TableSchema& t : cat.objects)
        if (t.name == table)
            return qsizetype(t.objectId & 0x00ffffff) * (cat.jetVersion == 3 ? 2048 : 4096);
    ADD_FAILURE() << "no table " << table.toStdString();
    return 0;
}

int rowsOf(Connection& c, const QString& sql) { return c.execute(sql)->rowCount(); }

// --- Counts that differ: the rows that read, and a warning -------------------

class DamagedCopy : public ::testing::Test {
protected:
    // schema-edge.mdb with Orders' definition recording 13 rows (it has 12).
    void SetUp() override
    {
        path_ = dir_.filePath("orders-13.mdb");
        QByteArray bytes = bytesOf(fixture("schema-edge.mdb"));
        const qsizetype tdef = definitionPage(fixture("schema-edge.mdb"), "Orders");
        std::uint32_t rows = 0;
        std::memcpy(&rows, bytes.constData() + tdef + 16, 4); // Jet 4: the count at 16
        ASSERT_EQ(rows, 12u);
        rows = 13;
        std::memcpy(bytes.data() + tdef + 16, &rows, 4);
        writeBytes(path_, bytes);
    }
    QTemporaryDir dir_;
    QString path_;
};

TEST_F(DamagedCopy, RowsThatReadAreShownWithAWarningNamingTheTable)
{
    Connection c;
    c.open(path_);
    Query q;
    q.setConnection(&c);
    q.setSql("select * from Orders");
    q.open();
    EXPECT_EQ(q.recordCount(), 12);
    EXPECT_EQ(q.warnings(), QStringList{QString::fromUtf8("表“Orders”可能已损坏：应有 13 条记录，读出 12 条")});
    // Every statement that reads it says so again, also through a join; one
    // that does not read it says nothing.
    EXPECT_EQ(rowsOf(c, "select o.id from Orders o, Customers c where o.customer_id = c.id"), 10);
    EXPECT_EQ(c.lastWarnings().size(), 1);
    EXPECT_EQ(rowsOf(c, "select * from Customers"), 8);
    EXPECT_TRUE(c.lastWarnings().isEmpty());
}

TEST_F(DamagedCopy, ASavedQueryOverItWarnsToo)
{
    Connection c;
    c.open(path_);
    EXPECT_GT(rowsOf(c, "select * from CustomerOrders"), 0);
    EXPECT_EQ(c.lastWarnings().size(), 1);
}

TEST(SoundFiles, NoTableOfAnyFixtureWarns)
{
    for (const char* file : {"schema-edge.mdb", "types.mdb", "chinese.mdb", "real/nwind.mdb", "real/v2000-test.mdb",
                             "real/v2003-test.mdb", "real/v1997-test.mdb", "real/DateTestDatabase.mdb"}) {
        Connection c;
        c.open(fixture(file));
        for (const QString& t : c.getTableNames(true)) {
            if (c.object(t).kind == ObjectKind::View)
                continue;
            c.execute(QStringLiteral("select count(*) from [%1]").arg(t));
            EXPECT_TRUE(c.lastWarnings().isEmpty())
                << file << " " << t.toStdString() << ": " << c.lastWarnings().join(' ').toStdString();
        }
    }
}

// --- The file changes under the connection -----------------------------------

class ChangingFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = copy_.path;
        c_.open(path_);
        ASSERT_EQ(rowsOf(c_, "select * from Orders"), 12);
    }
    // Writable whoever runs the tests: the fixtures themselves are read-only.
    FixtureCopy copy_{QStringLiteral("schema-edge.mdb"), QStringLiteral("db.mdb")};
    QTemporaryDir& dir_ = copy_.dir;
    QString path_;
    Connection c_;
};

TEST_F(ChangingFile, FileMovedOverIsReadAgainAsAWhole)
{
    QSignalSpy reloaded(&c_, &Connection::reloaded);
    const QString other = dir_.filePath("other.mdb");
    ASSERT_TRUE(QFile::copy(fixture("types.mdb"), other));
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path_).constData()), 0);
    // Not the first file's Orders under its column names: the other file's catalogue.
    EXPECT_NE(messageOf([&] { c_.execute("select * from Orders"); }).find("Orders"), std::string::npos);
    EXPECT_EQ(reloaded.count(), 1);
    EXPECT_GT(rowsOf(c_, "select * from AllTypes"), 0);
    EXPECT_EQ(c_.object("AllTypes").name, QStringLiteral("AllTypes"));
    EXPECT_EQ(reloaded.count(), 1) << "read again once, not before every statement";
}

TEST_F(ChangingFile, FileCopiedOverInPlaceIsReadAgain)
{
    // cp writes into the same file: same inode, other size and time.
    writeBytes(path_, bytesOf(fixture("real/v2000-no-password.mdb")));
    EXPECT_TRUE(c_.reloadIfChanged());
    EXPECT_FALSE(c_.reloadIfChanged());
    EXPECT_EQ(rowsOf(c_, "select * from Table1"), 3);
}

TEST_F(ChangingFile, FileRemovedFailsEachStatementUntilItIsBack)
{
    ASSERT_TRUE(QFile::remove(path_));
    EXPECT_NE(messageOf([&] { c_.execute("select * from Orders"); }).find("不存在"), std::string::npos);
    EXPECT_NE(messageOf([&] { c_.execute("select * from Orders"); }).find("不存在"), std::string::npos);
    ASSERT_TRUE(QFile::copy(fixture("schema-edge.mdb"), path_));
    EXPECT_EQ(rowsOf(c_, "select * from Orders"), 12);
}

TEST_F(ChangingFile, TruncatedFileIsNeverASilentShortAnswer)
{
    QFile f(path_);
    ASSERT_TRUE(f.resize(f.size() * 2 / 3));
    try {
        c_.execute("select * from [Order Details]");
        EXPECT_FALSE(c_.lastWarnings().isEmpty());
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().contains("db.mdb")) << e.message().toStdString();
    }
}

TEST(ChangedWhileRead, RowsOfAChangingFileDoNotStay)
{
    const FixtureCopy copy(QStringLiteral("schema-edge.mdb"), QStringLiteral("db.mdb"));
    const QString& path = copy.path;
    MdbReader reader(path, {});
    const Catalogue cat = reader.readCatalogue();
    const TableSchema* orders = nullptr;
    for (const TableSchema& t : cat.objects)
        if (t.name == "Orders")
            orders = &t;
    ASSERT_NE(orders, nullptr);
    sqlite::Database db = sqlite::openMemory();
    jetsql::registerFunctions(db.get());
    createTable(db.get(), *orders);
    EXPECT_FALSE(reader.fileChanged());
    // Another program appends a page while the table is read (here: just
    // before; the check comes after the read).
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(QByteArray(4096, '\0'));
    f.close();
    EXPECT_TRUE(reader.fileChanged());
    const std::string msg = messageOf([&] { loadRows(db.get(), reader, *orders); });
    EXPECT_NE(msg.find("在读取时被修改"), std::string::npos) << msg;
    sqlite::Statement st = sqlite::prepare(db.get(), "select count(*) from \"Orders\"");
    ASSERT_EQ(sqlite3_step(st.get()), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st.get(), 0), 0);
}

TEST(ChangedWhileRead, ColumnsOtherThanTheCatalogueSaidAreRefused)
{
    MdbReader reader(fixture("schema-edge.mdb"), {});
    const Catalogue cat = reader.readCatalogue();
    std::vector<ColumnSchema> columns;
    for (const TableSchema& t : cat.objects)
        if (t.name == "Customers")
            columns = t.columns; // another table's columns than Orders'
    struct Count : RowSink {
        int n = 0;
        void row(const sorvane::wire::Row&) override { ++n; }
    } sink;
    const std::string msg = messageOf([&] { reader.readRows("Orders", sink, &columns); });
    EXPECT_NE(msg.find("表“Orders”的字段与打开文件时读到的不同"), std::string::npos) << msg;
    EXPECT_EQ(sink.n, 0);
}

// --- One damaged table -------------------------------------------------------

TEST(DamagedTable, RepeatedColumnNameFailsOnlyItsOwnStatements)
{
    // Customers' column "city" renamed "name" in its definition: two
    // columns of one name.
    QByteArray bytes = bytesOf(fixture("schema-edge.mdb"));
    const qsizetype tdef = definitionPage(fixture("schema-edge.mdb"), "Customers");
    const QByteArray city("c\0i\0t\0y\0", 8);
    const qsizetype at = bytes.indexOf(city, tdef);
    ASSERT_GT(at, tdef);
    ASSERT_LT(at, tdef + 4096);
    bytes.replace(at, 8, QByteArray("n\0a\0m\0e\0", 8));
    QTemporaryDir dir;
    const QString path = dir.filePath("two-names.mdb");
    writeBytes(path, bytes);

    Connection c;
    c.open(path);
    EXPECT_EQ(rowsOf(c, "select * from Orders"), 12);
    const std::string msg = messageOf([&] { c.execute("select * from Customers"); });
    EXPECT_NE(msg.find("表“Customers”的定义已损坏"), std::string::npos) << msg;
    EXPECT_NE(messageOf([&] { c.execute("select * from CustomerOrders"); }).find("Customers"), std::string::npos);
    EXPECT_EQ(rowsOf(c, "select * from [Order Details]"), 13);
}

// --- Row pointers ------------------------------------------------------------

TEST(RowPointer, EachRowKeepsItsPointerAsAHiddenRowid)
{
    Connection c;
    c.open(fixture("real/nwind.mdb"));
    auto all = c.execute("select * from Shippers");
    EXPECT_EQ(all->columnCount(), 3) << "select * does not show it";
    auto ids = c.execute("select rowid from Shippers");
    ASSERT_EQ(ids->rowCount(), 3);
    std::int64_t last = 0;
    for (int r = 0; r < ids->rowCount(); ++r) {
        const std::int64_t id = ids->editText(r, 0).toLongLong();
        const auto at = sorvane::wire::RowPointer::fromRowid(id);
        EXPECT_GT(at.page, 2u);
        EXPECT_GT(id, last) << "ascending: the stored order";
        last = id;
    }
}

} // namespace

namespace {

// --- Jet names SQLite keeps for itself -----------------------------------------

TEST(SqliteNames, TableNamedLikeSqlitesOwnIsATableLikeAnyOther)
{
    // schema-edge.mdb with Customers called sqlite_ab (a legal Jet name; SQLite
    // refuses to create a table of that name): its catalogue entry renamed.
    QByteArray bytes = bytesOf(fixture("schema-edge.mdb"));
    const QByteArray stored(reinterpret_cast<const char*>(QStringLiteral("Customers").utf16()), 18);
    const qsizetype at = bytes.indexOf(stored);
    ASSERT_GT(at, 0);
    ASSERT_EQ(at / 4096, 14) << "the entry in MSysObjects' data page";
    bytes.replace(at, 18, QByteArray(reinterpret_cast<const char*>(QStringLiteral("sqlite_ab").utf16()), 18));
    QTemporaryDir dir;
    const QString path = dir.filePath("sqlite-name.mdb");
    writeBytes(path, bytes);

    Connection c;
    c.open(path);
    EXPECT_EQ(rowsOf(c, "select * from sqlite_ab"), 8);
    auto r = c.execute(
        "select sqlite_ab.name, o.amount from sqlite_ab inner join Orders o on o.customer_id = sqlite_ab.id "
        "where sqlite_ab.id = 1 order by o.id");
    ASSERT_EQ(r->rowCount(), 2);
    EXPECT_EQ(r->editText(0, 0), QStringLiteral("Alice Zhang"));
    EXPECT_EQ(r->field(0).fieldName, QStringLiteral("name"));
    EXPECT_EQ(r->field(0).def.dataType, FieldType::ftWideString) << "the column's own definition";
    EXPECT_EQ(c.getFieldNames("sqlite_ab").size(), 4);
    // SQLite's own tables stay out of reach of statements.
    EXPECT_NE(messageOf([&] { c.execute("select * from sqlite_master"); }).find("找不到输入表或查询"),
              std::string::npos);
    EXPECT_EQ(rowsOf(c, "select * from Orders"), 12);
}

} // namespace

namespace {

// --- Columns of saved queries --------------------------------------------------

TEST(SavedQueryColumns, ListedAsTheQueryReturnsThem)
{
    // Listed without running anything: each query over stand-ins for what it
    // reads. The names must be those its rows come under.
    for (const char* file : {"real/nwind.mdb", "schema-edge.mdb"}) {
        Connection c;
        c.open(fixture(file));
        int views = 0;
        for (const QString& name : c.getTableNames(false)) {
            if (c.object(name).kind != ObjectKind::View)
                continue;
            const QStringList listed = c.getFieldNames(name);
            QStringList returned;
            try {
                const auto r = c.execute(QStringLiteral("select * from [%1]").arg(name));
                for (int i = 0; i < r->columnCount(); ++i)
                    returned << r->field(i).fieldName;
            } catch (const DataError&) {
                EXPECT_TRUE(listed.isEmpty()) << name.toStdString() << ": a query that does not run lists nothing";
                continue;
            }
            EXPECT_EQ(listed, returned) << file << " " << name.toStdString();
            ++views;
        }
        EXPECT_GT(views, 0) << file;
    }
}

} // namespace

namespace {

TEST(DamagedTable, DefinitionCopiedOverAnotherIsNotTakenForAnEmptyTable)
{
    // MSysQueries' definition (an empty table) copied over AllTypes': the
    // file then says AllTypes is empty, with MSysQueries' columns. Both
    // definitions name one page map, which no two tables share.
    QByteArray bytes = bytesOf(fixture("types.mdb"));
    const qsizetype from = definitionPage(fixture("types.mdb"), "MSysQueries");
    const qsizetype to = definitionPage(fixture("types.mdb"), "AllTypes");
    bytes.replace(to, 4096, bytes.mid(from, 4096));
    QTemporaryDir dir;
    const QString path = dir.filePath("copied-definition.mdb");
    writeBytes(path, bytes);
    Connection c;
    c.open(path);
    c.execute("select * from AllTypes");
    ASSERT_EQ(c.lastWarnings().size(), 1);
    EXPECT_TRUE(c.lastWarnings()[0].contains(QString::fromUtf8("表“AllTypes”可能已损坏")))
        << c.lastWarnings()[0].toStdString();
}

} // namespace
