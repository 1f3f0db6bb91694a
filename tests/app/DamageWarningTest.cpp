// A table that may be damaged: the query window shows the rows that could be
// read and a warning box naming the table; sorvane-query prints the warning
// and exits with status 3.
#include "app/ConnectionInfo.h"
#include "app/queryView.h"
#include "app/sqlKeywords.h"
#include "dialogs/ScriptedDialogs.h"
#include "support/Fixtures.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>

using sorvane::dialogs::ScriptedDialogs;
using sorvane::test::fixture;

namespace {

// schema-edge.mdb with Orders' definition recording 13 rows instead of 12.
QString damagedCopy(const QTemporaryDir& dir)
{
    QFile src(fixture("schema-edge.mdb"));
    EXPECT_TRUE(src.open(QIODevice::ReadOnly));
    QByteArray bytes = src.readAll();
    // Orders' definition: a table definition page (type 2) whose column names
    // include "customer_id".
    const QByteArray column("c\0u\0s\0t\0o\0m\0e\0r\0_\0i\0d\0", 22);
    const qsizetype at = bytes.indexOf(column);
    EXPECT_GT(at, 0);
    const qsizetype page = at / 4096 * 4096;
    EXPECT_EQ(bytes[page], '\x02');
    std::uint32_t rows = 0;
    std::memcpy(&rows, bytes.constData() + page + 16, 4);
    EXPECT_EQ(rows, 12u);
    rows = 13;
    std::memcpy(bytes.data() + page + 16, &rows, 4);
    const QString path = dir.filePath("orders-13.mdb");
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
}

TEST(DamageWarning, QueryWindowShowsTheRowsAndAWarningBox)
{
    QTemporaryDir dir;
    const QString path = damagedCopy(dir);
    TSQLKeyWords keywords;
    ScriptedDialogs dialogs;
    TConnectionInfo db(path, keywords, dialogs);
    TViewForm w(&db, QStringLiteral("无标题1"), dialogs);
    w.SqlEdit->setPlainText(QStringLiteral("select * from Orders"));
    EXPECT_EQ(w.ExecuteSql(), 12);
    EXPECT_EQ(dialogs.warnings, QStringList{QString::fromUtf8("表“Orders”可能已损坏：应有 13 条记录，读出 12 条")});
    EXPECT_TRUE(dialogs.informations.isEmpty()) << "not an error";
    w.SqlEdit->setPlainText(QStringLiteral("select * from Customers"));
    EXPECT_EQ(w.ExecuteSql(), 8);
    EXPECT_EQ(dialogs.warnings.size(), 1) << "a sound table says nothing";
}

// A change to such a table is refused, the file left as it was, in words a
// user reads: the writer's own finding stays out of the box.
TEST(DamageWarning, AChangeToTheTableIsRefusedInChinese)
{
    QTemporaryDir dir;
    const QString path = damagedCopy(dir);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    TSQLKeyWords keywords;
    ScriptedDialogs dialogs;
    TConnectionInfo db(path, keywords, dialogs);
    TViewForm w(&db, QStringLiteral("无标题1"), dialogs);
    w.SqlEdit->setPlainText(QStringLiteral("update Orders set customer_id = customer_id"));
    EXPECT_EQ(w.ExecuteSql(), 0);
    ASSERT_EQ(dialogs.informations.size(), 1);
    EXPECT_EQ(dialogs.informations.last(),
              QStringLiteral("SQL语句出错\r\n文件 “%1” 的结构已损坏，无法写入，文件未被修改").arg(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    w.Modified = false;
}

TEST(DamageWarning, CommandLineToolPrintsItAndExitsWithThree)
{
    const QString tool = sorvane::test::binDir() + QStringLiteral("/sorvane-query");
    if (!QFile::exists(tool))
        GTEST_SKIP() << "built without the benchmarks, so without sorvane-query";
    QTemporaryDir dir;
    const QString path = damagedCopy(dir);
    QProcess p;
    p.start(tool, {QStringLiteral("--count"), path, QStringLiteral("select * from Orders")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 3);
    EXPECT_EQ(p.readAllStandardOutput(), QByteArray("12 rows\n"));
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError())
                    .contains(QString::fromUtf8("表“Orders”可能已损坏：应有 13 条记录，读出 12 条")));
}

} // namespace
