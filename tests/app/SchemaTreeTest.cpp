// A statement that creates or drops a table: the tree and the completion
// words of that database show the change at once, and the honest box says
// the command ran.
#include "app/ConnectionInfo.h"
#include "app/mainForm.h"
#include "app/queryView.h"
#include "data/statement/Connection.h"
#include "dialogs/ScriptedDialogs.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QMdiArea>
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

// The tree lists a changed database's tables anew and leaves the user's place
// in it alone: every node stays open or shut as it was, and the selected
// table stays selected while it exists. A file read again only because its
// rows changed (here by another program) leaves the tree as it is.
TEST(SchemaTree, ChangesKeepTheTreeAsTheUserLeftIt)
{
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    TmainForm form(dialogs);
    form.show();
    QStringList paths;
    for (const char* name : {"first.mdb", "second.mdb"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(QFile::copy(sorvane::test::fixture("schema-edge.mdb"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        dialogs.openNames.push_back(path);
        form.ToolButton1->click();
        paths << path;
    }
    ASSERT_EQ(form.ConnectionInfos.size(), 2u);
    TViewForm* first = form.QueryWindows().front();
    QTreeWidget* tree = form.TreeView1;
    QTreeWidgetItem* firstNode = tree->topLevelItem(0);
    QTreeWidgetItem* secondNode = tree->topLevelItem(1);
    tree->expandAll();
    // As a click selects: the node becomes the current one too.
    const auto select = [&](const QString& name) {
        for (int i = 0; i < firstNode->childCount(); ++i)
            if (firstNode->child(i)->text(0) == name)
                tree->setCurrentItem(firstNode->child(i));
    };
    select("CUSTOMERS");
    auto selection = [&] {
        QStringList texts;
        for (QTreeWidgetItem* item : tree->selectedItems())
            texts << item->text(0);
        return texts;
    };
    auto execute = [&](const QString& sql) {
        form.MdiArea->setActiveSubWindow(first);
        first->SqlEdit->setPlainText(sql);
        form.ToolButton3->click();
    };

    execute("CREATE TABLE Items (id LONG)");
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    EXPECT_EQ(tree->topLevelItem(0), firstNode) << "the database nodes stay";
    EXPECT_TRUE(childTexts(firstNode).contains("ITEMS"));
    EXPECT_TRUE(firstNode->isExpanded());
    EXPECT_TRUE(secondNode->isExpanded());
    EXPECT_EQ(selection(), QStringList{"CUSTOMERS"});

    // Rows changed by another program: the file is read again, the tree stays.
    const QStringList before = childTexts(firstNode);
    {
        sorvane::data::Connection other;
        other.open(paths[0]);
        other.run("INSERT INTO Customers (id, name) VALUES (999, 'x')");
    }
    QTreeWidgetItem* customers = tree->selectedItems().value(0);
    execute("select * from Customers");
    EXPECT_EQ(tree->selectedItems().value(0), customers) << "not even rebuilt";
    EXPECT_EQ(childTexts(firstNode), before);
    EXPECT_TRUE(firstNode->isExpanded());

    // The selected table dropped: nothing is selected, the node stays open.
    select("ITEMS");
    ASSERT_EQ(selection(), QStringList{"ITEMS"});
    execute("DROP TABLE Items");
    EXPECT_FALSE(childTexts(firstNode).contains("ITEMS"));
    EXPECT_TRUE(selection().isEmpty());
    EXPECT_TRUE(firstNode->isExpanded());
    for (TViewForm* v : form.QueryWindows())
        v->Modified = false;
}

// The same file loaded twice: a table made or dropped through one of them
// shows in the other's node and words at once, not only after its next
// statement.
TEST(SchemaTree, TheSameFileLoadedTwiceListsTheChangeInBothNodes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("copy.mdb");
    ASSERT_TRUE(QFile::copy(sorvane::test::fixture("schema-edge.mdb"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    ScriptedDialogs dialogs;
    TmainForm form(dialogs);
    form.show();
    for (int i = 0; i < 2; ++i) {
        dialogs.openNames.push_back(path);
        form.ToolButton1->click();
    }
    ASSERT_EQ(form.ConnectionInfos.size(), 2u);
    const std::vector<TViewForm*> windows = form.QueryWindows();
    ASSERT_EQ(windows.size(), 2u);
    auto execute = [&](TViewForm* w, const QString& sql) {
        form.MdiArea->setActiveSubWindow(w);
        w->SqlEdit->setPlainText(sql);
        form.ToolButton3->click();
        QCoreApplication::processEvents();
    };

    execute(windows[0], "CREATE TABLE Items (id LONG)");
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(childTexts(form.TreeView1->topLevelItem(i)).contains("ITEMS")) << i;
        EXPECT_TRUE(form.ConnectionInfos[std::size_t(i)]->WordList.contains("ITEMS")) << i;
    }

    execute(windows[1], "DROP TABLE Items");
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(childTexts(form.TreeView1->topLevelItem(i)).contains("ITEMS")) << i;
    for (TViewForm* v : form.QueryWindows())
        v->Modified = false;
}
