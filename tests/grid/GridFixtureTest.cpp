// The grid on a real file: values with TAB and line breaks pass into the
// clipboard texts unchanged.
#include "support/Fixtures.h"

#include "data/statement/Connection.h"
#include "data/statement/Query.h"
#include "dialogs/ScriptedDialogs.h"
#include "grid/YDBgrid.h"

#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

using namespace sorvane;

namespace {

TEST(GridOnFixture, TabsAndLineBreaksAreCopiedUnchanged)
{
    data::Connection connection;
    connection.open(sorvane::test::fixture("schema-edge.mdb"));
    data::Query query;
    query.setConnection(&connection);
    query.setSql(QStringLiteral("select RowNo, [Text] from Data order by RowNo"));
    query.open();

    dialogs::ScriptedDialogs dialogs;
    grid::TYDBgrid grid;
    grid.setDialogs(&dialogs);
    grid.setGoPoupMenu(true);
    grid.setDataSet(&query);
    grid.AutoSizeColumns();
    EXPECT_EQ(query.recNo(), 0);

    grid.selectRowAt(2); // line one CR LF line two
    grid.selectRowAt(1); // tab TAB here
    grid.selectionModel()->setCurrentIndex(grid.model()->index(0, 2), QItemSelectionModel::NoUpdate);
    grid.CopyItem->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toUtf8(), QByteArray("tab\there\r\nline one\r\nline two\r\n"));
    grid.CopyRowsItem->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toUtf8(),
              QByteArray("RowNo\tText\t\r2\ttab\there\t\r3\tline one\r\nline two\t\r"));
    EXPECT_TRUE(dialogs.errors.isEmpty()) << dialogs.errors.join('\n').toStdString();
}

} // namespace
