// Schema changes carried out by the writer process: they travel to it with
// the change set, are verified in the written copy and put in place whole;
// a refusal and a read-only file leave the file byte for byte as it was.
#include "data/core/DataError.h"
#include "data/readerclient/MdbReader.h"
#include "data/writerclient/MdbWriter.h"
#include "jetfile/TableDef.h"
#include "support/FileCopies.h"
#include "support/ReaderRows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace sorvane;
using namespace sorvane::test;

namespace {

struct Copy : FixtureCopy {
    explicit Copy(const QString& name) : FixtureCopy(name, "copy.mdb", 0640) {}
};

jetfile::ChangeSet createTable(const std::string& name)
{
    jetfile::schema::SchemaChange c;
    c.op = jetfile::schema::SchemaOp::CreateTable;
    c.table = name;
    jetfile::schema::ColumnDesign id;
    id.name = "id";
    id.type = jetfile::coltype::Long;
    id.autoNumber = true;
    jetfile::schema::ColumnDesign title;
    title.name = "title";
    title.type = jetfile::coltype::Text;
    title.size = 30;
    c.columns = {id, title};
    jetfile::schema::IndexDesign pk;
    pk.primaryKey = true;
    pk.columns = {{"id", true}};
    c.indexes = {pk};
    c.now = 45292.5;
    jetfile::ChangeSet cs;
    cs.schema = {c};
    jetfile::TableChanges rows;
    rows.table = name;
    rows.inserts = {{{}, {wire::Kind::Text, 0, 0, "first"}}, {{}, {wire::Kind::Text, 0, 0, "second"}}};
    cs.tables = {rows};
    return cs;
}

} // namespace

TEST(SchemaCommit, MakeTableWithRowsInOneCommit)
{
    for (const char* name : {"real/v2003-test.mdb", "real/nwind.mdb"}) {
        SCOPED_TRACE(name);
        Copy c(name);
        jetfile::ChangeResult r;
        {
            data::WriteLock lock(c.path);
            r = data::MdbWriter().commit(lock, createTable("Made"));
        }
        EXPECT_EQ(r.rowsAffected(), 2u);
        data::MdbReader reader(c.path, {});
        CollectRows sink;
        reader.readRows("Made", sink);
        ASSERT_EQ(sink.rows.size(), 2u);
        EXPECT_EQ(sink.rows[0][0].i, 1);
        EXPECT_EQ(sink.rows[1][1].bytes, "second");
        EXPECT_EQ(QDir(c.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"copy.mdb"});
    }
}

TEST(SchemaCommit, RefusalsAndReadOnlyFilesLeaveTheFileAsItWas)
{
    {
        Copy c("real/v2000-test.mdb");
        const QByteArray before = digest(c.path);
        data::WriteLock lock(c.path);
        try {
            data::MdbWriter().commit(lock, createTable("Zoo"));
            ADD_FAILURE() << "not refused";
        } catch (const data::DataError& e) {
            EXPECT_TRUE(e.message().contains("“Zoo”")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("未被修改")) << e.message().toStdString();
        }
        EXPECT_EQ(digest(c.path), before);
    }
    if (::geteuid() != 0) {
        Copy c("real/v2000-test.mdb");
        ::chmod(QFile::encodeName(c.path).constData(), 0440);
        const QByteArray before = digest(c.path);
        EXPECT_THROW(data::WriteLock lock(c.path), data::DataError);
        EXPECT_EQ(digest(c.path), before);
    }
}
