// A statement that creates or drops a table: the tree and the completion
// words of that database show the change at once, and the honest box says
// the command ran.
#include "app/ConnectionInfo.h"
#include "app/mainForm.h"
#include "app/queryView.h"
#include "dialogs/ScriptedDialogs.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using sorvane::dialogs::ScriptedDialogs;

namespace {

QStringList childTexts(QTreeWidgetItem* node)
{
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

} // namespace

TEST(SchemaTree, CreatedAndDroppedTablesShowInTheTreeAndTheWords)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("copy.mdb");
    ASSERT_TRUE(QFile::copy(sorvane::test::fixture("real/v2000-test.mdb"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    ScriptedDialogs dialogs;
    TmainForm form(dialogs);
    form.show();
    dialogs.openNames.push_back(path);
    form.ToolButton1->click();
    ASSERT_EQ(form.ConnectionInfos.size(), 1u);
    TConnectionInfo& database = *form.ConnectionInfos[0];
    TViewForm* w = form.ActiveQueryWindow();
    ASSERT_NE(w, nullptr);
    auto execute = [&](const QString& sql) {
        w->SqlEdit->setPlainText(sql);
        form.ToolButton3->click();
    };

    execute("CREATE TABLE Items (id COUNTER PRIMARY KEY, title TEXT(20))");
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_EQ(dialogs.informations.last(), QStringLiteral("命令已执行，0 条记录受影响"));
    EXPECT_TRUE(childTexts(form.TreeView1->topLevelItem(0)).contains("ITEMS"));
    EXPECT_TRUE(database.WordList.contains("ITEMS"));
    EXPECT_TRUE(database.WordList.contains("TITLE"));
    EXPECT_TRUE(std::is_sorted(database.WordList.begin(), database.WordList.end(),
                               [](const QString& a, const QString& b) { return compareNames(a, b) < 0; }));

    execute("SELECT A, B INTO Copied FROM Table1");
    EXPECT_EQ(dialogs.informations.last(), QStringLiteral("命令已执行，2 条记录受影响"));
    EXPECT_TRUE(childTexts(form.TreeView1->topLevelItem(0)).contains("COPIED"));

    execute("DROP TABLE Items");
    EXPECT_FALSE(childTexts(form.TreeView1->topLevelItem(0)).contains("ITEMS"));
    EXPECT_FALSE(database.WordList.contains("ITEMS"));
    EXPECT_FALSE(database.WordList.contains("TITLE"));
    EXPECT_TRUE(database.WordList.contains("COPIED"));
    for (TViewForm* v : form.QueryWindows())
        v->Modified = false;
}
