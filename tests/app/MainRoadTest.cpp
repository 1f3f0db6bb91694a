// The main road: start, loading databases, the tree, query windows, the
// execute command, arrangement, the about box and exit.
#include "MainWindowTest.h"

#include "app/ConnectionInfo.h"
#include "app/WheelPaging.h"
#include "app/mainForm.h"
#include "app/rules/FrameGeometry.h"
#include "app/sqlKeywords.h"
#include "data/statement/Connection.h"
#include "data/statement/Query.h"
#include "dialogs/ScriptedDialogs.h"
#include "grid/YDBgrid.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>

using sorvane::dialogs::ScriptedDialogs;

namespace {

// Pairs of text and pattern separated by bars, in the form the form hands to the dialogs
// interface.
const QString kMdbFilter = QStringLiteral("mdb文件(*.mdb)|*.mdb|All Files(*.*)|*.*");

class MainRoad : public sorvane::test::MainWindowTest {
protected:
    QStringList windowCaptions() const
    {
        QStringList captions;
        for (TViewForm* w : form->QueryWindows())
            captions << w->windowTitle();
        return captions;
    }

    // Direct children only, in tree order.
    static QStringList childTexts(QTreeWidgetItem* node)
    {
        QStringList texts;
        for (int i = 0; i < node->childCount(); ++i)
            texts << node->child(i)->text(0);
        return texts;
    }

    // Selects the node alone, then double-clicks the middle of its row. The rectangle is in
    // viewport coordinates, so the click goes to the viewport and not to the tree itself. A node
    // under a collapsed parent has no rectangle, so expand the parent first.
    void doubleClick(QTreeWidgetItem* node)
    {
        form->TreeView1->clearSelection();
        node->setSelected(true);
        const QRect r = form->TreeView1->visualItemRect(node);
        QTest::mouseDClick(form->TreeView1->viewport(), Qt::LeftButton, {}, r.center());
    }

    // Runs text in the active window through the execute button.
    void execute(const QString& text)
    {
        // Without an active window the helper stops here and nothing is run.
        TViewForm* w = form->ActiveQueryWindow();
        ASSERT_NE(w, nullptr);
        // Replacing the text also drops any selection, so the button runs the whole text.
        w->SqlEdit->setPlainText(text);
        form->ToolButton3->click();
    }
};

TEST_F(MainRoad, RightAfterStartEverythingIsEmpty)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Sorvane"));
    EXPECT_EQ(form->TreeView1->topLevelItemCount(), 0);
    EXPECT_TRUE(form->StatusPanel0->text().isEmpty());
    EXPECT_TRUE(form->StatusPanel1->text().isEmpty());
    EXPECT_TRUE(form->ConnectionInfos.empty());
    EXPECT_EQ(form->UntitledCount, 0);
    EXPECT_TRUE(form->QueryWindows().empty());
    EXPECT_EQ(form->ActiveQueryWindow(), nullptr);
    ASSERT_NE(SQLKeyWordTable, nullptr);
    EXPECT_EQ(SQLKeyWordTable->KeyWords.size(), 232);
    EXPECT_EQ(form->StatusPanel0->width(), 200);
    EXPECT_EQ(form->TreeView1->width(), 201);
    // The outer frame is as designed, moved onto this (small) screen.
    const QRect available = form->screen()->availableGeometry();
    EXPECT_EQ(form->frameGeometry(), sorvane::app::placeOnScreen(QRect(341, 287, 778, 540), available));
}

TEST_F(MainRoad, CaptionIsTheDatabaseFileNameAndTheWindowName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString db1 = dir.filePath("db1.mdb");
    // A copy under another name shows that the caption follows the file chosen and not something
    // stored inside the database.
    ASSERT_TRUE(QFile::copy(sorvane::test::fixture("schema-edge.mdb"), db1));
    dialogs.openNames.push_back(db1);
    form->ToolButton1->click();
    ASSERT_EQ(form->ConnectionInfos.size(), 1u);
    EXPECT_EQ(form->TreeView1->topLevelItem(0)->text(0), QStringLiteral("db1.mdb"));
    // Built directly, without the form, so the number is simply the one passed in and
    // UntitledCount is not involved. The caption joins the file name and the window name with a
    // hyphen.
    TViewForm w(form->ConnectionInfos[0].get(), QStringLiteral("无标题3"), dialogs);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("db1.mdb-无标题3"));
    EXPECT_EQ(w.FileName, QStringLiteral("无标题3"));
    EXPECT_TRUE(w.SqlEdit->toPlainText().isEmpty());
    EXPECT_FALSE(w.HasFile);
    EXPECT_FALSE(w.Modified);
}

TEST_F(MainRoad, FormDescription)
{
    // Toolbar order, with the separators where they belong.
    QStringList order;
    for (QAction* a : form->ToolBar1->actions())
        order << (a->isSeparator() ? a->objectName() : form->ToolBar1->widgetForAction(a)->objectName());
    EXPECT_EQ(order,
              (QStringList{"ToolButton1", "ToolButton2", "ToolButton10", "ToolButton11", "ToolButton12", "ToolButton13",
                           "ToolButton3", "ToolButton6", "ToolButton5", "ToolButton4", "ToolButton9", "ToolButton8",
                           "ToolButton7"}));
    for (QToolButton* b :
         {form->ToolButton1, form->ToolButton10, form->ToolButton11, form->ToolButton12, form->ToolButton3,
          form->ToolButton5, form->ToolButton4, form->ToolButton9, form->ToolButton7}) {
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
        EXPECT_FALSE(b->icon().pixmap(16, 16).isNull());
        EXPECT_FALSE(b->accessibleName().isEmpty());
        EXPECT_TRUE(b->toolTip().isEmpty()) << "no hints";
    }

    struct Item {
        QAction* action;
        const char* caption;
        QKeySequence shortcut;
    } items[] = {
        // Shown with its automatic access key; the other captions have no Latin letter.
        {form->Access1, "加载&Access数据文库", {}},
        {form->SQL2, "新建", {}},
        {form->SQL1, "打开", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {form->N12, "保存", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {form->N13, "另存为", {}},
        {form->N3, "执行", QKeySequence(Qt::Key_F5)},
        {form->N2, "退出", {}},
        {form->N8, "层叠", {}},
        {form->N9, "垂直排列", {}},
        {form->N10, "水平排列", {}},
        {form->N7, "帮助", {}},
        {form->N4, "新建查询窗口", {}},
        {form->N11, "属性", {}},
    };
    for (const Item& i : items) {
        EXPECT_EQ(i.action->text(), QString::fromUtf8(i.caption));
        EXPECT_EQ(i.action->shortcut(), i.shortcut) << i.caption;
    }
    EXPECT_EQ(
        form->File1->actions(),
        (QList<QAction*>{form->Access1, form->SQL2, form->SQL1, form->N12, form->N13, form->N1, form->N3, form->N2}));
    EXPECT_TRUE(form->N1->isSeparator());
    EXPECT_EQ(form->N5->actions(), (QList<QAction*>{form->N8, form->N9, form->N10}));
    EXPECT_EQ(form->N6->actions(), (QList<QAction*>{form->N7}));
    EXPECT_EQ(form->PopupMenu1->actions(), (QList<QAction*>{form->N4, form->N11}));
    EXPECT_EQ(form->File1->title(), QStringLiteral("文件"));
    EXPECT_EQ(form->N5->title(), QStringLiteral("窗口"));
    EXPECT_EQ(form->N6->title(), QStringLiteral("帮助"));
}

TEST_F(MainRoad, LoadShowsTheTreeAndTheFirstWindow)
{
    ASSERT_NO_FATAL_FAILURE(load("schema-edge.mdb"));
    EXPECT_EQ(dialogs.fileFilters, QStringList{kMdbFilter});
    ASSERT_EQ(form->ConnectionInfos.size(), 1u);
    EXPECT_EQ(form->UntitledCount, 1);

    ASSERT_EQ(form->TreeView1->topLevelItemCount(), 1);
    QTreeWidgetItem* root = form->TreeView1->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("schema-edge.mdb"));
    QStringList expected;
    for (const TTableInfo& t : form->ConnectionInfos[0]->Tables)
        expected << t.TableName;
    EXPECT_EQ(childTexts(root), expected);
    for (const char* user : {"DATA", "ORDERS", "CUSTOMERS", "ORDER DETAILS", "ITEM", "客户", "MIXEDCASE"})
        EXPECT_TRUE(expected.contains(QString::fromUtf8(user))) << user;
    EXPECT_LT(expected.indexOf("DATA"), expected.indexOf("ORDERS"));
    EXPECT_LT(expected.indexOf("ORDER DETAILS"), expected.indexOf("MIXEDCASE"));
    EXPECT_FALSE(root->isExpanded());
    EXPECT_TRUE(form->TreeView1->selectedItems().isEmpty());

    ASSERT_EQ(form->QueryWindows().size(), 1u);
    TViewForm* w = form->QueryWindows()[0];
    EXPECT_EQ(form->ActiveQueryWindow(), w);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("schema-edge.mdb-无标题1"));
    EXPECT_EQ(w->FileName, QStringLiteral("无标题1"));
    EXPECT_FALSE(w->HasFile);
    EXPECT_FALSE(w->Modified);
    EXPECT_EQ(w->ConnectionInfo, form->ConnectionInfos[0].get());
    EXPECT_TRUE(w->SqlEdit->toPlainText().isEmpty());
    EXPECT_TRUE(w->isMaximized());
    EXPECT_FALSE(w->ListBox1->isVisible());
    EXPECT_EQ(static_cast<QAbstractItemModel*>(w->CompletionItems), w->ListBox1->model());
    EXPECT_TRUE(w->CompletionWord.isEmpty());
    EXPECT_EQ(w->Query->connection(), form->ConnectionInfos[0]->Connection.get());
    EXPECT_EQ(w->DBGrid->dataSet(), w->Query.get());

    // The one dialog starts with the name chosen last.
    dialogs.openNames.push_back(std::nullopt);
    form->Access1->trigger();
    EXPECT_EQ(dialogs.proposedNames.last(), sorvane::test::fixture("schema-edge.mdb"));
    EXPECT_EQ(form->ConnectionInfos.size(), 1u);
    EXPECT_EQ(form->UntitledCount, 1);
}

TEST_F(MainRoad, NumberingRunsAcrossLoadAndTreeDoubleClicks)
{
    ASSERT_NO_FATAL_FAILURE(load("schema-edge.mdb"));
    QTreeWidgetItem* root = form->TreeView1->topLevelItem(0);
    doubleClick(root);
    ASSERT_EQ(form->UntitledCount, 2);
    form->TreeView1->expandItem(root);

    const TTableInfo* customers = nullptr;
    int index = 0;
    for (const TTableInfo& t : form->ConnectionInfos[0]->Tables) {
        if (t.TableName == QStringLiteral("ORDER DETAILS"))
            customers = &t;
        if (!customers)
            ++index;
    }
    ASSERT_NE(customers, nullptr);
    doubleClick(root->child(index));

    EXPECT_EQ(form->UntitledCount, 3);
    EXPECT_EQ(windowCaptions(),
              (QStringList{"schema-edge.mdb-无标题1", "schema-edge.mdb-无标题2", "schema-edge.mdb-无标题3"}));
    TViewForm* table = form->QueryWindows().back();
    EXPECT_EQ(form->ActiveQueryWindow(), table);
    EXPECT_EQ(table->SqlEdit->toPlainText(), QStringLiteral("select * from [ORDER DETAILS]"));
    EXPECT_TRUE(table->Modified);
    EXPECT_TRUE(dialogs.informations.isEmpty()) << dialogs.informations.join("\n").toStdString();
    EXPECT_TRUE(table->Query->active());
    EXPECT_GT(table->Query->recordCount(), 0);
    EXPECT_EQ(table->DBGrid->model()->rowCount(), table->Query->recordCount());
    // The table window's first run is reported nowhere.
    EXPECT_TRUE(form->StatusPanel0->text().isEmpty());
    EXPECT_TRUE(form->StatusPanel1->text().isEmpty());
    // The tree keeps its selection and expansion.
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(form->TreeView1->selectedItems(), QList<QTreeWidgetItem*>{root->child(index)});
}

TEST_F(MainRoad, TableWindowShowsTheRowsOfReservedAndBlankNames)
{
    ASSERT_NO_FATAL_FAILURE(load("schema-edge.mdb"));
    TConnectionInfo* db = form->ConnectionInfos[0].get();
    struct Case {
        const char* table;
        int rows;
    } cases[] = {{"DATA", 8}, {"ORDERS", 12}, {"CUSTOMERS", 8}};
    for (const Case& c : cases) {
        std::unique_ptr<TViewForm> w(TViewForm::CreateForTable(db, QString::fromUtf8(c.table), "无标题9", dialogs));
        EXPECT_EQ(w->SqlEdit->toPlainText(), QStringLiteral("select * from [%1]").arg(c.table));
        EXPECT_EQ(w->Query->recordCount(), c.rows) << c.table;
        w->Modified = false;
    }
    EXPECT_TRUE(dialogs.informations.isEmpty()) << dialogs.informations.join("\n").toStdString();
}

TEST_F(MainRoad, TableNameWithABracketIsQuotedSafely)
{
    ASSERT_NO_FATAL_FAILURE(load("schema-edge.mdb"));
    std::unique_ptr<TViewForm> w(
        TViewForm::CreateForTable(form->ConnectionInfos[0].get(), "A]; DROP", "无标题9", dialogs));
    EXPECT_EQ(w->SqlEdit->toPlainText(), QStringLiteral("select * from [A]]; DROP]"));
    // No such table: the window still opens, with the failure shown once.
    ASSERT_EQ(dialogs.informations.size(), 1);
    EXPECT_TRUE(dialogs.informations[0].startsWith(QStringLiteral("SQL语句出错\r\n")));
    EXPECT_FALSE(w->Query->active());
    w->Modified = false;
}

TEST_F(MainRoad, SameFileLoadedTwice)
{
    ASSERT_NO_FATAL_FAILURE(load("schema-edge.mdb"));
    ASSERT_NO_FATAL_FAILURE(load("schema-edge.mdb"));
    ASSERT_EQ(form->ConnectionInfos.size(), 2u);
    EXPECT_NE(form->ConnectionInfos[0]->Connection.get(), form->ConnectionInfos[1]->Connection.get());
    EXPECT_TRUE(form->ConnectionInfos[0]->Connection->connected());
    EXPECT_TRUE(form->ConnectionInfos[1]->Connection->connected());
    ASSERT_EQ(form->TreeView1->topLevelItemCount(), 2);
    EXPECT_EQ(form->TreeView1->topLevelItem(0)->text(0), form->TreeView1->topLevelItem(1)->text(0));
    EXPECT_EQ(windowCaptions(), (QStringList{"schema-edge.mdb-无标题1", "schema-edge.mdb-无标题2"}));
    EXPECT_EQ(form->QueryWindows()[1]->ConnectionInfo, form->ConnectionInfos[1].get());

    // Each node opens its own database, by position.
    doubleClick(form->TreeView1->topLevelItem(1));
    EXPECT_EQ(form->QueryWindows().back()->ConnectionInfo, form->ConnectionInfos[1].get());
    doubleClick(form->TreeView1->topLevelItem(0));
    EXPECT_EQ(form->QueryWindows().back()->ConnectionInfo, form->ConnectionInfos[0].get());
}

TEST_F(MainRoad, FailedLoadChangesNothing)
{
    ASSERT_NO_FATAL_FAILURE(load("schema-edge.mdb"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString notADatabase = dir.filePath("notes.mdb");
    {
        QFile f(notADatabase);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    for (const QString& path : {notADatabase, dir.filePath("missing.mdb")}) {
        dialogs.informations.clear();
        dialogs.errors.clear();
        dialogs.openNames.push_back(path);
        form->ToolButton1->click();
        EXPECT_EQ(form->ConnectionInfos.size(), 1u);
        EXPECT_EQ(form->UntitledCount, 1);
        EXPECT_EQ(form->QueryWindows().size(), 1u);
        EXPECT_EQ(form->TreeView1->topLevelItemCount(), 1);
        ASSERT_EQ(dialogs.informations.size(), 1) << path.toStdString();
        EXPECT_TRUE(dialogs.informations[0].startsWith(QStringLiteral("数据库连接失败\r\n")));
        // The top-level box shows the reason once more.
        ASSERT_EQ(dialogs.errors.size(), 1);
        EXPECT_FALSE(dialogs.errors[0].isEmpty());
        EXPECT_TRUE(dialogs.informations[0].endsWith(dialogs.errors[0]));
    }
}

TEST_F(MainRoad, RightClickNeverChangesTheSelectedNode)
{
    ASSERT_NO_FATAL_FAILURE(load("schema-edge.mdb"));
    ASSERT_NO_FATAL_FAILURE(load("empty.mdb"));
    QTreeWidgetItem* first = form->TreeView1->topLevelItem(0);
    QTreeWidgetItem* second = form->TreeView1->topLevelItem(1);
    const QRect r = form->TreeView1->visualItemRect(second);

    // Nothing selected: the pop-up command does nothing.
    QTest::mouseClick(form->TreeView1->viewport(), Qt::RightButton, {}, r.center());
    EXPECT_TRUE(form->TreeView1->selectedItems().isEmpty());
    form->N4->trigger();
    EXPECT_EQ(form->UntitledCount, 2);

    first->setSelected(true);
    QSignalSpy menuRequests(form->TreeView1, &QWidget::customContextMenuRequested);
    // Through the window, as the platform delivers it: the press also raises
    // the context-menu event.
    const QPoint inWindow = form->TreeView1->viewport()->mapTo(form.get(), r.center());
    QTest::mouseClick(form->windowHandle(), Qt::RightButton, {}, inWindow);
    EXPECT_EQ(form->TreeView1->selectedItems(), QList<QTreeWidgetItem*>{first});
    EXPECT_EQ(menuRequests.count(), 1) << "the right click still opens the pop-up menu";
    form->PopupMenu1->hide();
    form->N4->trigger();
    EXPECT_EQ(form->UntitledCount, 3);
    EXPECT_EQ(form->QueryWindows().back()->windowTitle(), QStringLiteral("schema-edge.mdb-无标题3"));
}

TEST_F(MainRoad, ExecuteRunsTheSelectionOrTheWholeText)
{
    ASSERT_NO_FATAL_FAILURE(load("schema-edge.mdb"));
    TViewForm* w = form->ActiveQueryWindow();
    w->SqlEdit->setPlainText(QStringLiteral("select * from Data\nselect * from Orders"));
    // Select the second line only.
    QTextCursor c = w->SqlEdit->textCursor();
    c.movePosition(QTextCursor::End);
    c.movePosition(QTextCursor::StartOfLine, QTextCursor::KeepAnchor);
    w->SqlEdit->setTextCursor(c);
    form->ToolButton3->click();
    EXPECT_TRUE(dialogs.informations.isEmpty()) << dialogs.informations.join("\n").toStdString();
    EXPECT_EQ(w->Query->sql(), QStringLiteral("select * from Orders"));
    EXPECT_EQ(form->StatusPanel1->text(), QStringLiteral("结果记录数:12"));
    EXPECT_TRUE(form->StatusPanel0->text().startsWith(QStringLiteral("执行完毕，用时")));
    EXPECT_TRUE(form->StatusPanel0->text().endsWith(QStringLiteral("毫秒")));
    EXPECT_EQ(w->DBGrid->model()->rowCount(), 12);
    // The selection is untouched by the run.
    EXPECT_EQ(w->SqlEdit->textCursor().selectedText(), QStringLiteral("select * from Orders"));

    // Nothing selected: the whole text, lines joined by CR LF.
    w->SqlEdit->setPlainText(QStringLiteral("select *\nfrom Data"));
    form->ToolButton3->click();
    EXPECT_EQ(w->Query->sql(), QStringLiteral("select *\r\nfrom Data"));
    EXPECT_EQ(form->StatusPanel1->text(), QStringLiteral("结果记录数:8"));
    EXPECT_TRUE(dialogs.informations.isEmpty());
}

TEST_F(MainRoad, EmptyResultKeepsItsTitles)
{
    ASSERT_NO_FATAL_FAILURE(load("schema-edge.mdb"));
    ASSERT_NO_FATAL_FAILURE(execute(QStringLiteral("select * from Orders where id = -1")));
    EXPECT_TRUE(dialogs.informations.isEmpty()) << dialogs.informations.join("\n").toStdString();
    EXPECT_EQ(form->StatusPanel1->text(), QStringLiteral("结果记录数:0"));
    TViewForm* w = form->ActiveQueryWindow();
    EXPECT_TRUE(w->Query->active());
    EXPECT_EQ(w->Query->fieldCount(), 6);
    EXPECT_EQ(w->DBGrid->columnCount(), 6);
    EXPECT_EQ(w->DBGrid->model()->rowCount(), 0);
}

TEST_F(MainRoad, FailingStatementsShowTheMessageAndEmptyTheGrid)
{
    ASSERT_NO_FATAL_FAILURE(load("schema-edge.mdb"));
    TViewForm* w = form->ActiveQueryWindow();
    struct Case {
        const char* sql;
    } cases[] = {{"select * from NoSuchTable"}, {""}, {"update Orders set amount = 0"}};
    for (const Case& c : cases) {
        ASSERT_NO_FATAL_FAILURE(execute(QStringLiteral("select * from Customers")));
        ASSERT_EQ(form->StatusPanel1->text(), QStringLiteral("结果记录数:8"));
        dialogs.informations.clear();
        ASSERT_NO_FATAL_FAILURE(execute(QString::fromUtf8(c.sql)));
        ASSERT_EQ(dialogs.informations.size(), 1) << c.sql;
        EXPECT_TRUE(dialogs.informations[0].startsWith(QStringLiteral("SQL语句出错\r\n"))) << c.sql;
        EXPECT_GT(dialogs.informations[0].size(), QStringLiteral("SQL语句出错\r\n").size());
        EXPECT_EQ(form->StatusPanel1->text(), QStringLiteral("结果记录数:0"));
        EXPECT_TRUE(form->StatusPanel0->text().startsWith(QStringLiteral("执行完毕，用时")));
        EXPECT_FALSE(w->Query->active());
        EXPECT_EQ(w->DBGrid->model()->rowCount(), 0);
        EXPECT_EQ(w->SqlEdit->toPlainText(), QString::fromUtf8(c.sql)) << "the text stays";
        EXPECT_TRUE(dialogs.errors.isEmpty());
    }
    // The refused UPDATE changed nothing.
    dialogs.informations.clear();
    ASSERT_NO_FATAL_FAILURE(execute(QStringLiteral("select amount from Orders where id = 1")));
    ASSERT_EQ(w->Query->recordCount(), 1);
    EXPECT_DOUBLE_EQ(w->Query->value(0, 0).toDouble(), 199.0);
}

// A statement that changes the file says so, leaves the grid empty with a
// count of 0, and every window on the file reads the new rows.
TEST_F(MainRoad, ChangingStatementsReportTheirRowsAndEveryWindowSeesThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("可写.mdb"));
    ASSERT_TRUE(QFile::copy(sorvane::test::fixture("schema-edge.mdb"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    dialogs.openNames.push_back(path);
    form->ToolButton1->click();
    ASSERT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join("\n").toStdString();
    TViewForm* first = form->ActiveQueryWindow();
    ASSERT_NO_FATAL_FAILURE(execute(QStringLiteral("select id, amount from Orders where paid")));
    ASSERT_EQ(first->Query->recordCount(), 7);

    // A second window on the same file, its rows loaded before the change.
    doubleClick(form->TreeView1->topLevelItem(0));
    TViewForm* second = form->ActiveQueryWindow();
    ASSERT_NE(second, first);
    ASSERT_NO_FATAL_FAILURE(execute(QStringLiteral("select Sum(amount) from Orders")));
    const QString before = second->Query->canonicalText(0, 0);

    first->SqlEdit->setPlainText(QStringLiteral("update Orders set amount = amount + 1 where paid"));
    dialogs.informations.clear();
    first->ExecuteSql();
    ASSERT_EQ(dialogs.informations, QStringList{QStringLiteral("命令已执行，7 条记录受影响")});
    EXPECT_FALSE(first->Query->active());
    EXPECT_EQ(first->DBGrid->model()->rowCount(), 0);
    EXPECT_EQ(first->Query->recordCount(), 0);

    dialogs.informations.clear();
    second->SqlEdit->setPlainText(QStringLiteral("select Sum(amount) - %1 from Orders").arg(before));
    EXPECT_EQ(second->ExecuteSql(), 1);
    EXPECT_TRUE(dialogs.informations.isEmpty()) << dialogs.informations.join("\n").toStdString();
    EXPECT_EQ(second->Query->canonicalText(0, 0), QStringLiteral("7.0000"));

    // A refused change takes the failure path and changes nothing.
    first->SqlEdit->setPlainText(QStringLiteral("insert into Orders (id) values (1)"));
    EXPECT_EQ(first->ExecuteSql(), 0);
    ASSERT_EQ(dialogs.informations.size(), 1);
    EXPECT_TRUE(dialogs.informations[0].startsWith(QStringLiteral("SQL语句出错\r\n")))
        << dialogs.informations[0].toStdString();
}

TEST_F(MainRoad, ExecuteWithNoWindowWritesOnlyTheTime)
{
    form->ToolButton3->click();
    EXPECT_TRUE(form->StatusPanel0->text().startsWith(QStringLiteral("执行完毕，用时")));
    EXPECT_TRUE(form->StatusPanel1->text().isEmpty());
    // The panels keep their texts after the window that produced them closes.
    ASSERT_NO_FATAL_FAILURE(load("schema-edge.mdb"));
    ASSERT_NO_FATAL_FAILURE(execute(QStringLiteral("select * from Data")));
    form->ActiveQueryWindow()->Modified = false;
    form->ActiveQueryWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form->QueryWindows().empty());
    form->N3->trigger();
    EXPECT_EQ(form->StatusPanel1->text(), QStringLiteral("结果记录数:8"));
}

TEST_F(MainRoad, F5IsTheExecuteButton)
{
    ASSERT_NO_FATAL_FAILURE(load("schema-edge.mdb"));
    TViewForm* w = form->ActiveQueryWindow();
    w->SqlEdit->setPlainText(QStringLiteral("select * from Data"));
    form->N3->trigger();
    EXPECT_EQ(form->StatusPanel1->text(), QStringLiteral("结果记录数:8"));

    // The key itself, while the editor has the focus.
    w->SqlEdit->setPlainText(QStringLiteral("select * from Orders"));
    form->activateWindow();
    QApplication::setActiveWindow(form.get());
    w->SqlEdit->setFocus();
    QTest::keyClick(w->SqlEdit, Qt::Key_F5);
    EXPECT_EQ(form->StatusPanel1->text(), QStringLiteral("结果记录数:12"));
    EXPECT_EQ(w->SqlEdit->toPlainText(), QStringLiteral("select * from Orders"));
}

TEST_F(MainRoad, TilingsPlaceTwoWindowsAboveAndBesideEachOther)
{
    // With no window nothing happens and nothing is asked.
    form->N9->trigger();
    form->N10->trigger();
    form->N8->trigger();
    EXPECT_TRUE(dialogs.informations.isEmpty());
    EXPECT_TRUE(dialogs.errors.isEmpty());

    ASSERT_NO_FATAL_FAILURE(load("schema-edge.mdb"));
    doubleClick(form->TreeView1->topLevelItem(0));
    const auto windows = form->QueryWindows();
    ASSERT_EQ(windows.size(), 2u);
    const QSize area = form->MdiArea->viewport()->size();

    struct Case {
        QAction* item;
        QToolButton* button;
        bool stacked;
    } cases[] = {{form->N9, form->ToolButton4, true}, {form->N10, form->ToolButton9, false}};
    for (const Case& c : cases) {
        for (int via = 0; via < 2; ++via) {
            if (via == 0)
                c.item->trigger();
            else
                c.button->click();
            const QRect a = windows[0]->geometry();
            const QRect b = windows[1]->geometry();
            EXPECT_FALSE(windows[0]->isMaximized());
            if (c.stacked) {
                EXPECT_EQ(a.width(), area.width());
                EXPECT_EQ(b.width(), area.width());
                EXPECT_EQ(a.top(), 0);
                EXPECT_EQ(b.top(), a.bottom() + 1);
                EXPECT_EQ(a.height() + b.height(), area.height());
            } else {
                EXPECT_EQ(a.height(), area.height());
                EXPECT_EQ(b.height(), area.height());
                EXPECT_EQ(a.left(), 0);
                EXPECT_EQ(b.left(), a.right() + 1);
                EXPECT_EQ(a.width() + b.width(), area.width());
            }
        }
    }
    // Cascade from the menu equals the button: the windows overlap, offset.
    form->N8->trigger();
    const QRect a = windows[0]->geometry();
    const QRect b = windows[1]->geometry();
    form->ToolButton5->click();
    EXPECT_EQ(windows[0]->geometry(), a);
    EXPECT_EQ(windows[1]->geometry(), b);
    EXPECT_TRUE(a.intersects(b));
    EXPECT_NE(a.topLeft(), b.topLeft());
}

TEST_F(MainRoad, CascadeLeavesEachWindowLargeAndTheActiveOneOnTop)
{
    load("schema-edge.mdb");
    form->ToolButton10->click();
    form->ToolButton10->click();
    const auto windows = form->QueryWindows();
    ASSERT_EQ(windows.size(), 3u);
    TViewForm* active = form->ActiveQueryWindow();
    form->ToolButton5->click();
    const QSize area = form->MdiArea->viewport()->size();
    std::vector<QRect> placed;
    for (QMdiSubWindow* w : form->MdiArea->subWindowList(QMdiArea::StackingOrder)) {
        EXPECT_FALSE(w->isMaximized());
        placed.push_back(w->geometry());
    }
    ASSERT_EQ(placed.size(), 3u);
    const int step = placed[1].top() - placed[0].top();
    EXPECT_GT(step, 10) << "each title bar stays visible";
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_EQ(placed[i].topLeft(), QPoint(int(i) * step, int(i) * step));
        EXPECT_EQ(placed[i].size(), area - QSize(2 * step, 2 * step)) << "as large as the offsets allow";
    }
    EXPECT_EQ(placed.back().bottomRight(), QPoint(area.width() - 1, area.height() - 1));
    EXPECT_EQ(form->ActiveQueryWindow(), active);
    EXPECT_EQ(form->MdiArea->subWindowList(QMdiArea::StackingOrder).last(), active);
}

TEST_F(MainRoad, AboutBoxFromMenuAndButton)
{
    form->N7->trigger();
    form->ToolButton7->click();
    ASSERT_EQ(dialogs.informations.size(), 2);
    EXPECT_EQ(dialogs.informations[0], dialogs.informations[1]);
    // The text is two lines joined by CR LF: the program name with its version, then a second line
    // that must not be empty.
    const QStringList lines = dialogs.informations[0].split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("Sorvane1.4"));
    EXPECT_FALSE(lines[1].isEmpty());
}

TEST_F(MainRoad, ExitWithAModifiedWindowAsksNothing)
{
    ASSERT_NO_FATAL_FAILURE(load("schema-edge.mdb"));
    TViewForm* w = form->ActiveQueryWindow();
    w->SqlEdit->setPlainText(QStringLiteral("select 1"));
    ASSERT_TRUE(w->Modified);
    form->N2->trigger();
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(dialogs.confirmations.isEmpty());
    EXPECT_EQ(dialogs.proposedNames.size(), 1) << "only the load's dialog";
    EXPECT_TRUE(dialogs.errors.isEmpty());
    EXPECT_EQ(form->QueryWindows().size(), 1u);
}

TEST_F(MainRoad, WheelPagesTheFocusedGridAndIsConsumed)
{
    ASSERT_NO_FATAL_FAILURE(load("real/nwind.mdb"));
    TViewForm* w = form->ActiveQueryWindow();
    ASSERT_NO_FATAL_FAILURE(execute(QStringLiteral("select * from Orders")));
    ASSERT_TRUE(dialogs.informations.isEmpty()) << dialogs.informations.join("\n").toStdString();
    ASSERT_GT(w->Query->recordCount(), 100);
    QApplication::setActiveWindow(form.get());

    auto wheel = [](QWidget* target, int delta) {
        const QPointF pos(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent e(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
    };

    w->DBGrid->setFocus();
    ASSERT_TRUE(w->DBGrid->hasFocus());
    const int start = w->Query->recNo();
    wheel(w->DBGrid->viewport(), -120);
    const int paged = w->Query->recNo();
    EXPECT_GT(paged - start, 1) << "one page, more than one row";
    wheel(w->DBGrid->viewport(), -15); // any distance moves one page
    EXPECT_GT(w->Query->recNo(), paged);
    wheel(w->DBGrid->viewport(), 120);
    EXPECT_EQ(w->Query->recNo(), paged);

    // While the editor has the focus nothing scrolls.
    QString lines;
    for (int i = 0; i < 200; ++i)
        lines += QStringLiteral("-- line %1\n").arg(i);
    w->SqlEdit->setPlainText(lines);
    w->SqlEdit->setFocus();
    const int recNo = w->Query->recNo();
    const int scroll = w->SqlEdit->verticalScrollBar()->value();
    wheel(w->SqlEdit->viewport(), -120);
    EXPECT_EQ(w->SqlEdit->verticalScrollBar()->value(), scroll);
    EXPECT_EQ(w->Query->recNo(), recNo);

    // A file dialog's own lists keep the wheel while query windows are open.
    {
        QFileDialog dialog;
        auto* scroller = new QPlainTextEdit(&dialog);
        scroller->setPlainText(lines);
        scroller->resize(200, 100);
        dialog.show();
        scroller->show();
        wheel(scroller->viewport(), -120);
        EXPECT_GT(scroller->verticalScrollBar()->value(), 0);
    }

    // Once no query window is open the hook is gone and the wheel is normal.
    EXPECT_TRUE(WheelPaging::installed());
    for (TViewForm* f : form->QueryWindows()) {
        f->Modified = false;
        f->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form->QueryWindows().empty());
    EXPECT_FALSE(WheelPaging::installed());
    QPlainTextEdit plain;
    plain.setPlainText(lines);
    plain.resize(200, 100);
    plain.show();
    wheel(plain.viewport(), -120);
    EXPECT_GT(plain.verticalScrollBar()->value(), 0);
}

TEST_F(MainRoad, WholeTextRunsExactlyAsTyped)
{
    ASSERT_NO_FATAL_FAILURE(load("schema-edge.mdb"));
    TViewForm* w = form->ActiveQueryWindow();
    // A no-break space inside a literal is part of the statement, and a soft
    // line break (Shift+Enter) separates lines like any other.
    const QString typed = QStringLiteral("select * from Data\nwhere name = 'a\u00A0b'");
    w->SqlEdit->setPlainText(typed);
    QTextCursor end = w->SqlEdit->textCursor();
    end.movePosition(QTextCursor::End);
    end.insertText(QString(QChar(QChar::LineSeparator)) + QStringLiteral("or 1 = 0"));
    w->SqlEdit->setTextCursor(end);
    w->ExecuteSql();
    EXPECT_EQ(w->Query->sql(), QStringLiteral("select * from Data\r\nwhere name = 'a\u00A0b'\r\nor 1 = 0"));
}

TEST_F(MainRoad, WindowsShowTheProgramsIcon)
{
    ASSERT_NO_FATAL_FAILURE(load("schema-edge.mdb"));
    // Not the toolkit's logo: the frame and the maximised query window,
    // whose system-menu button sits in the menu bar, carry our icon.
    EXPECT_FALSE(form->windowIcon().isNull());
    EXPECT_FALSE(form->ActiveQueryWindow()->windowIcon().isNull());
    EXPECT_FALSE(form->ActiveQueryWindow()->windowIcon().pixmap(16, 16).isNull());
}

} // namespace
