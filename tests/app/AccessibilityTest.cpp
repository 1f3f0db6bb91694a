// Every control of the main window, a query window and the table-attributes
// dialog is reachable through Qt's accessibility tree, and each one that a
// screen reader announces has a name.
#include "app/ConnectionInfo.h"
#include "app/mainForm.h"
#include "app/tableattribute.h"
#include "data/statement/Connection.h"
#include "dialogs/ScriptedDialogs.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "grid/YDBgrid.h"

using sorvane::dialogs::ScriptedDialogs;

namespace {

// True when `target` is found by walking the accessible children from `root`.
bool reachable(QAccessibleInterface* root, QAccessibleInterface* target, int depth = 0)
{
    // Ends the branch at a missing child and bounds the recursion at 17 levels, counting the root
    // as level 0.
    if (!root || depth > 16)
        return false;
    // Two interfaces may stand for one widget, so the objects behind them are compared as well.
    // The null test keeps two interfaces without an object from passing as equal.
    if (root == target || (root->object() && root->object() == target->object()))
        return true;
    for (int i = 0; i < root->childCount(); ++i)
        if (reachable(root->child(i), target, depth + 1))
            return true;
    return false;
}

void expectNamedAndReachable(QAccessibleInterface* root, QWidget* widget)
{
    // Goes into each message, since the caller's loop would otherwise not show which widget
    // failed.
    const std::string what = widget->objectName().toStdString();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    // Fatal because the next lines dereference iface. It leaves only this helper, so the caller's
    // loop still checks the remaining widgets.
    ASSERT_NE(iface, nullptr) << what;
    EXPECT_TRUE(iface->isValid()) << what;
    EXPECT_FALSE(iface->text(QAccessible::Name).isEmpty()) << what << " has no accessible name";
    EXPECT_TRUE(reachable(root, iface)) << what << " is not in the accessible tree";
}

TEST(Accessibility, MainWindowAndQueryWindowControlsAreNamedAndReachable)
{
    ScriptedDialogs dialogs;
    TmainForm form(dialogs);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    dialogs.openNames.push_back(sorvane::test::fixture("schema-edge.mdb"));
    form.ToolButton1->click();
    ASSERT_TRUE(dialogs.errors.isEmpty());
    TViewForm* w = form.ActiveQueryWindow();
    ASSERT_NE(w, nullptr);
    // Show the completion list, as typing does.
    w->SqlEdit->setFocus();
    QTest::keyClicks(w->SqlEdit, QStringLiteral("sel"));
    ASSERT_TRUE(w->ListBox1->isVisible());

    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&form);
    ASSERT_NE(root, nullptr);
    QList<QWidget*> widgets;
    widgets << form.ToolBar1 << form.TreeView1 << form.MdiArea << form.statusBar() << w << w->SqlEdit << w->DBGrid
            << w->ListBox1;
    for (QToolButton* b : {form.ToolButton1, form.ToolButton10, form.ToolButton11, form.ToolButton12, form.ToolButton3,
                           form.ToolButton5, form.ToolButton4, form.ToolButton9, form.ToolButton7})
        widgets << b;
    for (QWidget* widget : widgets)
        ASSERT_NO_FATAL_FAILURE(expectNamedAndReachable(root, widget));

    // The tree's (hidden) column header names what the tree lists.
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(form.TreeView1);
    QStringList headers;
    for (int i = 0; i < tree->childCount(); ++i)
        if (tree->child(i)->role() == QAccessible::ColumnHeader)
            headers << tree->child(i)->text(QAccessible::Name);
    EXPECT_EQ(headers, QStringList{QStringLiteral("数据库")});
    w->Modified = false;
}

// A screen reader reads the status bar's panels as they are shown: nothing at
// start, then the time and the record count of the last execution.
TEST(Accessibility, StatusPanelsReadWhatTheyShow)
{
    ScriptedDialogs dialogs;
    TmainForm form(dialogs);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&form);
    auto spoken = [](QLabel* panel) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(panel);
        return iface->text(QAccessible::Name);
    };
    for (QLabel* panel : {form.StatusPanel0, form.StatusPanel1}) {
        EXPECT_TRUE(reachable(root, QAccessible::queryAccessibleInterface(panel))) << panel->objectName().toStdString();
        EXPECT_EQ(spoken(panel), QString());
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(panel)->text(QAccessible::Description).isEmpty());
    }

    dialogs.openNames.push_back(sorvane::test::fixture("schema-edge.mdb"));
    form.ToolButton1->click();
    TViewForm* w = form.ActiveQueryWindow();
    ASSERT_NE(w, nullptr);
    const struct {
        const char* sql;
        const char* count;
    } runs[] = {{"select 1 union all select 2", "结果记录数:2"}, {"select nothing from nowhere", "结果记录数:0"}};
    for (const auto& run : runs) {
        w->SqlEdit->setPlainText(QString::fromUtf8(run.sql));
        form.ToolButton3->click();
        EXPECT_EQ(spoken(form.StatusPanel1), QString::fromUtf8(run.count));
        EXPECT_EQ(spoken(form.StatusPanel0), form.StatusPanel0->text());
        EXPECT_TRUE(spoken(form.StatusPanel0).startsWith(QStringLiteral("执行完毕，用时")));
    }
    EXPECT_EQ(dialogs.informations.size(), 1) << "the failing statement's box";
    w->Modified = false;
}

TEST(Accessibility, TableAttributeDialogControlsAreNamedAndReachable)
{
    sorvane::data::Connection connection;
    connection.open(sorvane::test::fixture("schema-edge.mdb"));
    TTableAttributeForm dialog(nullptr, connection, QStringLiteral("DATA"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&dialog);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(QAccessible::Name), QStringLiteral("表格属性"));
    ASSERT_NO_FATAL_FAILURE(expectNamedAndReachable(root, dialog.BitBtn1));
    ASSERT_NO_FATAL_FAILURE(expectNamedAndReachable(root, dialog.StringGrid1));
}

} // namespace
