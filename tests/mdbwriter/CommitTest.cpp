#include "data/core/DataError.h"
#include "data/readerclient/MdbReader.h"
#include "data/writerclient/MdbWriter.h"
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

// Named with a space and Chinese, which the writer's own copy beside it takes on.
struct Copy : FixtureCopy {
    explicit Copy(const QString& name = "schema-edge.mdb") : FixtureCopy(name, "测试 copy.mdb", 0640) {}
};

std::vector<wire::Row> rowsOf(const QString& path, const QString& table) { return readRows(path, table); }

wire::Value text(const std::string& s) { return {wire::Kind::Text, 0, 0, s}; }
wire::Value integer(std::int64_t i) { return {wire::Kind::Int, i, 0, {}}; }

// One row inserted into the Data table.
jetfile::ChangeSet dataChange()
{
    jetfile::ChangeSet cs;
    jetfile::TableChanges t;
    t.table = "Data";
    t.inserts = {
        {integer(99), text("写入的行"), {wire::Kind::DateTime, 0, 45000.5, {}}, {wire::Kind::Double, 0, 2.5, {}}}};
    cs.tables.push_back(t);
    return cs;
}

} // namespace

TEST(MdbWriter, CommitsAndKeepsTheFilesModeAndFolderClean)
{
    Copy c;
    const auto before = rowsOf(c.path, "Data");
    jetfile::ChangeResult r;
    {
        data::WriteLock lock(c.path);
        r = data::MdbWriter().commit(lock, dataChange());
    }
    ASSERT_EQ(r.tables.size(), 1u);
    EXPECT_EQ(r.rowsAffected(), 1u);
    EXPECT_EQ(r.tables[0].rowCount, before.size() + 1);
    const auto after = rowsOf(c.path, "Data");
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_EQ(after.back()[1].bytes, "写入的行");
    struct stat st {};
    ::stat(QFile::encodeName(c.path).constData(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(c.entries(), QStringList{"测试 copy.mdb"});
}

// Killed at the start of each step, the writer leaves the old file byte for
// byte (before the rename) or the new one complete (after it), and no copy.
TEST(MdbWriter, AKillAtAnyStepLeavesTheOldFileOrTheNewOne)
{
    const std::vector<std::string> before = {"read", "copy", "apply", "flush", "fsync", "verify", "report", "rename"};
    const std::vector<std::string> after = {"syncdir", "done"};
    for (const auto& step : before) {
        SCOPED_TRACE(step);
        Copy c;
        const QByteArray old = digest(c.path);
        qputenv("SORVANE_WRITER_STOP_AT", QByteArray::fromStdString(step));
        data::WriteLock lock(c.path);
        EXPECT_THROW(data::MdbWriter().commit(lock, dataChange()), data::DataError);
        qunsetenv("SORVANE_WRITER_STOP_AT");
        EXPECT_EQ(digest(c.path), old);
        EXPECT_EQ(c.entries(), QStringList{"测试 copy.mdb"});
    }
    for (const auto& step : after) {
        SCOPED_TRACE(step);
        Copy c;
        const std::size_t rows = rowsOf(c.path, "Data").size();
        qputenv("SORVANE_WRITER_STOP_AT", QByteArray::fromStdString(step));
        {
            data::WriteLock lock(c.path);
            EXPECT_EQ(data::MdbWriter().commit(lock, dataChange()).rowsAffected(), 1u);
        }
        qunsetenv("SORVANE_WRITER_STOP_AT");
        EXPECT_EQ(rowsOf(c.path, "Data").size(), rows + 1);
        EXPECT_EQ(c.entries(), QStringList{"测试 copy.mdb"});
    }
}

TEST(MdbWriter, RefusalsNameTheFileAndChangeNothing)
{
    struct Case {
        const char* what;
        std::function<void(Copy&)> prepare;
        const char* expect;
        bool atLock;
    };
    const Case cases[] = {
        {"read-only file", [](Copy& c) { ::chmod(QFile::encodeName(c.path).constData(), 0444); }, "只读", true},
        {"read-only folder", [](Copy& c) { ::chmod(QFile::encodeName(c.dir.path()).constData(), 0555); }, "文件夹",
         true},
        {"lock file with a user",
         [](Copy& c) {
             QFile f(c.dir.filePath("测试 copy.ldb"));
             f.open(QIODevice::WriteOnly);
             QByteArray rec(64, '\0');
             rec.replace(0, 4, "PC01");
             rec.replace(32, 5, "Admin");
             f.write(rec);
         },
         "PC01 / Admin", true},
        {"damaged table page",
         [](Copy& c) {
             // Data's owned-page map row points at a page of the wrong kind.
             QFile f(c.path);
             f.open(QIODevice::ReadWrite);
             f.seek(4096 * 26);
             f.write(QByteArray(4096, '\x07'));
         },
         "损坏", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Copy c;
        k.prepare(c);
        const QByteArray old = digest(c.path);
        try {
            data::WriteLock lock(c.path);
            EXPECT_FALSE(k.atLock);
            data::MdbWriter().commit(lock, dataChange());
            ADD_FAILURE() << "no error";
        } catch (const data::DataError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(k.expect))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("测试 copy.mdb")) << e.message().toStdString();
        }
        ::chmod(QFile::encodeName(c.dir.path()).constData(), 0755);
        EXPECT_EQ(digest(c.path), old);
        QStringList left = c.entries();
        left.removeAll("测试 copy.ldb");
        EXPECT_EQ(left, QStringList{"测试 copy.mdb"});
    }
}

TEST(MdbWriter, ASecondWriterOfOursWaitsItsTurn)
{
    Copy c;
    data::WriteLock first(c.path);
    EXPECT_THROW(data::WriteLock second(c.path), data::DataError);
}

TEST(MdbWriter, ARefusedChangeReachesTheUserInChinese)
{
    Copy c;
    jetfile::ChangeSet cs = dataChange();
    cs.tables[0].inserts[0][1] = text(std::string(300, 'x'));
    const QByteArray old = digest(c.path);
    data::WriteLock lock(c.path);
    try {
        data::MdbWriter().commit(lock, cs);
        ADD_FAILURE() << "no error";
    } catch (const data::DataError& e) {
        EXPECT_TRUE(e.message().contains("超过字段大小")) << e.message().toStdString();
    }
    EXPECT_EQ(digest(c.path), old);
}
