// The grid as a widget on results in memory: menu, colours, moved columns,
// automatic widths, title sorting, clipboard, select all and freeze.
#include "GridTestSupport.h"

#include "data/core/DataError.h"
#include "dialogs/ScriptedDialogs.h"
#include "grid/YDBgrid.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace sorvane;
using namespace sorvane::grid;
using namespace sorvane::grid::test;

namespace {

// Held as QString so that Up + "PRICE" joins two strings into the caption a test expects.
const QString Up = QString(AscendingMark);
const QString Down = QString(DescendingMark);

// dgMultiSelect lets Ctrl+click and Select all hold several rows, and dgIndicator puts a column in
// front of the data. Raw column numbers are therefore one above data column numbers in the tests
// that use the fixture.
GridOptions queryWindowOptions()
{
    return GridOption::dgEditing | GridOption::dgTitles | GridOption::dgIndicator | GridOption::dgColumnResize
        | GridOption::dgColLines | GridOption::dgRowLines | GridOption::dgTabs | GridOption::dgConfirmDelete
        | GridOption::dgCancelOnExit | GridOption::dgMultiSelect;
}

// Each test gets a new read-only grid already tied to ds but with no result open. A test opens its
// own result, acts on the grid, then checks the grid, the data set, the clipboard and the recorded
// dialog texts.
class GridWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        grid.setDialogs(&dialogs);
        grid.setOptions(queryWindowOptions());
        grid.setReadOnly(true);
        grid.setFixedColor(QColor(192, 192, 192));
        // Builds the menu and its actions. Tests that trigger CopyItem and its siblings depend on
        // this, since those pointers are null without a menu.
        grid.setGoPoupMenu(true);
        grid.setDataSet(&ds);
        grid.resize(640, 320);
        grid.show();
        // A known text lets a test tell a copy that empties the clipboard from one that leaves it
        // alone.
        QApplication::clipboard()->setText(QStringLiteral("previous contents"));
    }

    // Turns a data column into a model index. With the indicator column shown, cell(0, 0) is row
    // 0, model column 1.
    QModelIndex cell(int row, int dataColumn) const
    {
        return grid.model()->index(row, dataColumn + grid.indicatorOffset());
    }
    // NoUpdate moves the current cell without touching the selected rows. Tests can thus select
    // rows first and then choose the column CopyClick takes its values from.
    void setCurrent(int row, int dataColumn)
    {
        grid.selectionModel()->setCurrentIndex(cell(row, dataColumn), QItemSelectionModel::NoUpdate);
    }
    // Compared as raw bytes, so that tabs, CR and CRLF have to match exactly.
    QByteArray clipboard() const { return QApplication::clipboard()->text().toUtf8(); }
    // Lists the captions in the present column order with any sort mark included, so one
    // comparison covers both moves and marks.
    QStringList captions()
    {
        QStringList out;
        for (int d = 0; d < grid.columnCount(); ++d)
            out << grid.Columns(d).caption();
        return out;
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // grid goes while the data set and the dialogs it was given still exist.
    dialogs::ScriptedDialogs dialogs;
    data::DataSet ds;
    TYDBgrid grid;
};

// --- menu ------------------------------------------------------------------------

TEST(GridMenu, NoneUntilAssignedThenOneWithFiveItems)
{
    TYDBgrid grid;
    EXPECT_TRUE(grid.GoPoupMenu());
    EXPECT_EQ(grid.GridMenu, nullptr);
    grid.setGoPoupMenu(true);
    QMenu* menu = grid.GridMenu;
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->parent(), &grid) << "the grid owns its menu";
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    EXPECT_EQ(texts, QStringList({"复制", "复制行", "自动调整列宽度", "冻结列", "全选"}));
    const QList<QAction*> expected = {grid.CopyItem, grid.CopyRowsItem, grid.AutoSizeItem, grid.FreezeItem,
                                      grid.SelectAllItem};
    EXPECT_EQ(menu->actions(), expected);
    for (QAction* a : menu->actions()) {
        EXPECT_TRUE(a->isEnabled());
        EXPECT_TRUE(a->isVisible());
    }

    grid.setGoPoupMenu(true);
    EXPECT_EQ(grid.GridMenu, menu);
    EXPECT_EQ(grid.GridMenu->actions().size(), 5);

    grid.setGoPoupMenu(false);
    EXPECT_FALSE(grid.GoPoupMenu());
    EXPECT_EQ(grid.GridMenu, nullptr);
    EXPECT_EQ(grid.CopyItem, nullptr);
    EXPECT_EQ(grid.SelectAllItem, nullptr);
    grid.setGoPoupMenu(false);
    EXPECT_EQ(grid.GridMenu, nullptr);

    grid.setGoPoupMenu(true);
    ASSERT_NE(grid.GridMenu, nullptr);
    EXPECT_EQ(grid.GridMenu->actions().size(), 5);
}

TEST(GridMenu, RightClickShowsTheMenuOnlyWhileItExists)
{
    TYDBgrid grid;
    grid.resize(300, 200);
    grid.show();
    // Each case builds its own event, because delivery leaves its verdict in the event's accepted
    // flag. Without a menu the grid has to leave the event unaccepted.
    QContextMenuEvent noMenu(QContextMenuEvent::Mouse, {20, 20}, grid.mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(grid.viewport(), &noMenu);
    EXPECT_FALSE(noMenu.isAccepted());

    grid.setGoPoupMenu(true);
    QContextMenuEvent withMenu(QContextMenuEvent::Mouse, {20, 20}, grid.mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(grid.viewport(), &withMenu);
    EXPECT_TRUE(withMenu.isAccepted());
    EXPECT_TRUE(grid.GridMenu->isVisible());
    // The menu opens without blocking, so sendEvent returns while it is still on screen. It is
    // hidden before the next step takes it away.
    grid.GridMenu->hide();

    grid.setGoPoupMenu(false);
    QContextMenuEvent released(QContextMenuEvent::Mouse, {20, 20}, grid.mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(grid.viewport(), &released);
    EXPECT_FALSE(released.isAccepted());
}

TEST_F(GridWidget, ItemsRunTheirCommandsBeforeAnyQuery)
{
    // No result is open yet. Copying then replaces the clipboard with empty text and does not
    // leave the earlier contents in place.
    grid.CopyItem->trigger();
    EXPECT_EQ(clipboard(), QByteArray());
    // Filled again, since the copy above has left the clipboard empty and Copy rows would
    // otherwise pass without doing anything.
    QApplication::clipboard()->setText("x");
    grid.CopyRowsItem->trigger();
    EXPECT_EQ(clipboard(), QByteArray());
    grid.AutoSizeItem->trigger();
    grid.FreezeItem->trigger();
    EXPECT_TRUE(dialogs.informations.isEmpty());
    EXPECT_TRUE(dialogs.errors.isEmpty());
    // Select all is the one command here that reports the closed data set. It fails before a
    // bookmark is saved, so SavedBookmark still holds NoBookmark.
    grid.SelectAllItem->trigger();
    ASSERT_EQ(dialogs.errors.size(), 1); // an operation on a closed data set
    EXPECT_EQ(grid.SavedBookmark, data::NoBookmark);

    // The grid goes on following its data set.
    ds.openResult(numberedResult(4));
    // Had the failed Select all left the grid cut off from its data set, the new rows and columns
    // would not show up here.
    EXPECT_EQ(grid.model()->rowCount(), 4);
    EXPECT_EQ(grid.columnCount(), 2);
}

TEST_F(GridWidget, ItemsRunTheirCommandsOnAResult)
{
    ds.openResult(numberedResult(6));
    // Makes V the current column, which is why Copy below yields v0 to v5 and not the numbers of
    // N.
    setCurrent(2, 1);
    grid.SelectAllItem->trigger();
    EXPECT_EQ(grid.selectedBookmarks().size(), 6u);
    grid.CopyItem->trigger();
    EXPECT_EQ(clipboard(), QByteArray("v0\r\nv1\r\nv2\r\nv3\r\nv4\r\nv5\r\n"));
    grid.CopyRowsItem->trigger();
    EXPECT_TRUE(clipboard().startsWith("N\tV\t\r0\tv0\t\r"));
    // Narrower than any automatic width, which is the text's width plus 5, so the column has to
    // grow.
    grid.Columns(0).setWidth(3);
    grid.AutoSizeItem->trigger();
    EXPECT_GT(grid.Columns(0).width(), 3);
    setCurrent(2, 1);
    // With data column 1 current, the indicator and data column 0 become fixed, which makes 2.
    grid.FreezeItem->trigger();
    EXPECT_EQ(grid.FixedCols(), 2);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

// --- current column colour and moved columns ---------------------------------------

TEST_F(GridWidget, NavigationToAnotherColumnColoursLeftAndEntered)
{
    ds.openResult(textResult({"A", "B", "C"}, {{"1", "2", "3"}, {"4", "5", "6"}}));
    const QColor white(255, 255, 255), green(191, 255, 223);
    // An invalid colour means that the column has none of its own. Opening a result makes a cell
    // current too, but only a later change of column may colour anything.
    for (int d = 0; d < 3; ++d)
        EXPECT_FALSE(grid.Columns(d).color().isValid()) << "opening colours nothing";
    grid.setFocus();
    QTest::keyClick(&grid, Qt::Key_Right);
    ASSERT_EQ(grid.currentDataColumn(), 1);
    // The column just left turns white and the one entered turns green. Column 2 took no part and
    // keeps its invalid colour.
    EXPECT_EQ(grid.Columns(0).color(), white);
    EXPECT_EQ(grid.Columns(1).color(), green);
    EXPECT_FALSE(grid.Columns(2).color().isValid());
    QTest::keyClick(&grid, Qt::Key_Left);
    EXPECT_EQ(grid.Columns(0).color(), green);
    EXPECT_EQ(grid.Columns(1).color(), white);
    // Moving within a column colours nothing more.
    grid.Columns(1).setColor(QColor(1, 2, 3));
    QTest::keyClick(&grid, Qt::Key_Down);
    EXPECT_EQ(grid.Columns(1).color(), QColor(1, 2, 3));
    EXPECT_EQ(ds.recNo(), 1);
    // The painted background is the column's colour.
    EXPECT_EQ(grid.model()->data(cell(0, 0), Qt::BackgroundRole).value<QColor>(), green);
}

TEST_F(GridWidget, MovedColumnTakesItsPlaceThenScrollsOneStepLeft)
{
    std::vector<QStringList> rows(3, QStringList{"a", "b", "c", "d", "e", "f", "g", "h"});
    ds.openResult(textResult({"C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7"}, rows));
    for (int d = 0; d < 8; ++d)
        grid.Columns(d).setWidth(150 + d);
    grid.horizontalScrollBar()->setValue(3);
    ASSERT_EQ(grid.horizontalScrollBar()->value(), 3);
    int movedFrom = -1, movedTo = -1;
    QObject::connect(&grid, &TYDBgrid::columnMoved, [&](int f, int t) {
        movedFrom = f;
        movedTo = t;
    });

    grid.horizontalHeader()->moveSection(1 + 1, 4 + 1); // drag C1 to the place of C4
    EXPECT_EQ(captions(), QStringList({"C0", "C2", "C3", "C4", "C1", "C5", "C6", "C7"}));
    EXPECT_EQ(grid.Columns(4).width(), 151);
    EXPECT_EQ(grid.Columns(1).width(), 152);
    EXPECT_EQ(movedFrom, 1);
    EXPECT_EQ(movedTo, 4);
    EXPECT_EQ(grid.horizontalScrollBar()->value(), 2);
    EXPECT_EQ(grid.model()->data(cell(0, 4)).toString(), "b");

    grid.horizontalScrollBar()->setValue(0);
    grid.horizontalHeader()->moveSection(1, 3);
    EXPECT_EQ(grid.horizontalScrollBar()->value(), 0);
}

// --- automatic widths ---------------------------------------------------------------

TEST_F(GridWidget, AutomaticWidthsFollowTheRule)
{
    ds.openResult(textResult(
        {"A much wider title", "V", "abc", "  Pad\t", "Hidden"},
        {{"x", "a long long value", "abc", "  a b  ", "wide wide wide wide"}, {"yy", "short", "ab", "\r\nz\r\n", ""}}));
    const QFontMetrics fm(grid.font());
    grid.Columns(4).setVisible(false);
    grid.Columns(4).setWidth(33);
    grid.Columns(0).setWidth(900);
    ds.setRecNo(1);
    grid.AutoSizeColumns();
    EXPECT_EQ(grid.Columns(0).width(), fm.horizontalAdvance("A much wider title") + 5) << "title wider";
    EXPECT_EQ(grid.Columns(1).width(), fm.horizontalAdvance("a long long value") + 5) << "value wider";
    EXPECT_EQ(grid.Columns(2).width(), fm.horizontalAdvance("abc") + 5) << "equal";
    EXPECT_EQ(grid.Columns(3).width(), std::max(fm.horizontalAdvance("Pad"), fm.horizontalAdvance("a b")) + 5)
        << "blanks around";
    EXPECT_EQ(grid.Columns(4).width(), 33) << "hidden column untouched";
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(grid.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(dialogs.informations.isEmpty());
}

TEST_F(GridWidget, AutomaticWidthsOfAnEmptyResultAndWithAMarker)
{
    ds.openResult(textResult({"  Title  ", "B"}, {}));
    const QFontMetrics fm(grid.font());
    grid.AutoSizeColumns();
    // Without rows the trimmed title alone decides, and the data set keeps its "no record"
    // position of -1.
    EXPECT_EQ(grid.Columns(0).width(), fm.horizontalAdvance("Title") + 5);
    EXPECT_EQ(ds.recNo(), -1);

    ds.openResult(textResult({"B"}, {{"1"}}));
    grid.TitleClick(0);
    grid.AutoSizeColumns();
    // The sort mark is part of the caption, so it counts towards the width. Leaving it out would
    // cut off the title of a sorted column.
    EXPECT_EQ(grid.Columns(0).width(), fm.horizontalAdvance(Up + "B") + 5);
}

TEST_F(GridWidget, AutomaticWidthsOnAClosedDataSetDoNothing)
{
    grid.AutoSizeColumns();
    EXPECT_TRUE(dialogs.informations.isEmpty());
    EXPECT_EQ(grid.cursor().shape(), Qt::ArrowCursor);
}

// A result whose edit texts fail from a given row of one column on, with
// a data-set error or with something that is no std::exception at all.
class FailingEditTexts : public data::ResultTable {
public:
    enum class Throw { DataError, Foreign };
    FailingEditTexts(std::unique_ptr<data::ResultTable> inner, int column, int fromRow, Throw kind)
        : inner_(std::move(inner)), column_(column), fromRow_(fromRow), kind_(kind)
    {}
    int rowCount() const override { return inner_->rowCount(); }
    int columnCount() const override { return inner_->columnCount(); }
    const data::ResultField& field(int c) const override { return inner_->field(c); }
    bool isNull(int r, int c) const override { return inner_->isNull(r, c); }
    QVariant value(int r, int c) const override { return inner_->value(r, c); }
    QString displayText(int r, int c) const override { return inner_->displayText(r, c); }
    int compare(int a, int b, int c) const override { return inner_->compare(a, b, c); }
    QString editText(int r, int c) const override
    {
        if (c == column_ && r >= fromRow_) {
            if (kind_ == Throw::DataError)
                throw data::DataError(QStringLiteral("cannot read the value"));
            throw 42;
        }
        return inner_->editText(r, c);
    }

private:
    std::unique_ptr<data::ResultTable> inner_;
    int column_, fromRow_;
    Throw kind_;
};

// A result that notes the cursor shown while its values are read and compared.
class CursorNotingResult : public data::ResultTable {
public:
    explicit CursorNotingResult(std::unique_ptr<data::ResultTable> inner) : inner_(std::move(inner)) {}
    int rowCount() const override { return inner_->rowCount(); }
    int columnCount() const override { return inner_->columnCount(); }
    const data::ResultField& field(int c) const override { return inner_->field(c); }
    bool isNull(int r, int c) const override { return inner_->isNull(r, c); }
    QVariant value(int r, int c) const override { return inner_->value(r, c); }
    QString displayText(int r, int c) const override { return inner_->displayText(r, c); }
    int compare(int a, int b, int c) const override
    {
        note();
        return inner_->compare(a, b, c);
    }
    QString editText(int r, int c) const override
    {
        note();
        return inner_->editText(r, c);
    }
    mutable std::atomic<int> seen{-1}; // the last cursor shape seen, -1 for none

private:
    void note() const
    {
        const QCursor* c = QGuiApplication::overrideCursor();
        seen = c ? int(c->shape()) : -1;
    }
    std::unique_ptr<data::ResultTable> inner_;
};

TEST_F(GridWidget, AutomaticWidthsSortingAndCopyingShowTheWaitCursor)
{
    std::vector<QStringList> values{{"b", "2"}, {"a", "1"}, {"c", "3"}};
    auto result = std::make_unique<CursorNotingResult>(textResult({"A", "B"}, values));
    CursorNotingResult* noting = result.get();
    ds.openResult(std::move(result));
    const std::function<void()> commands[] = {
        [&] { grid.AutoSizeItem->trigger(); },
        [&] { grid.TitleClick(0); },
        [&] {
            grid.SelectAllItem->trigger();
            grid.CopyRowsItem->trigger();
        },
    };
    for (const auto& command : commands) {
        noting->seen = -1;
        command();
        EXPECT_EQ(noting->seen, int(Qt::WaitCursor));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "restored afterwards";
    }
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(GridWidget, AutomaticWidthsFailingMidwayShowOneBoxAndNeverThrow)
{
    for (auto kind : {FailingEditTexts::Throw::DataError, FailingEditTexts::Throw::Foreign}) {
        for (int rows : {10, 50000}) { // measured on this thread and on several
            dialogs.informations.clear();
            std::vector<QStringList> values(size_t(rows), QStringList{"first", "second", "third"});
            ds.openResult(std::make_unique<FailingEditTexts>(textResult({"A", "B", "C"}, values), 1, rows / 2, kind));
            for (int d = 0; d < 3; ++d)
                grid.Columns(d).setWidth(7);
            ds.setRecNo(3);
            EXPECT_NO_THROW(grid.AutoSizeColumns());
            EXPECT_EQ(dialogs.informations, QStringList({"自动调整数据列宽失败!"}));
            EXPECT_EQ(grid.Columns(0).width(), QFontMetrics(grid.font()).horizontalAdvance("first") + 5)
                << "widths set before the failure stay";
            EXPECT_EQ(grid.Columns(1).width(), 7);
            EXPECT_EQ(grid.Columns(2).width(), 7);
            EXPECT_FALSE(ds.controlsDisabled()) << "the grid follows its data set again";
            EXPECT_EQ(grid.cursor().shape(), Qt::ArrowCursor);
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait is over";
            ds.setRecNo(5);
            EXPECT_EQ(grid.currentIndex().row(), 5);
        }
    }
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(GridWidget, AutomaticWidthsMeasureEveryRowOfABigResult)
{
    // Enough rows for the measuring to be split over threads; the widest
    // value sits in the last chunk.
    std::vector<QStringList> rows;
    for (int i = 0; i < 60000; ++i)
        rows.push_back({QStringLiteral("r%1").arg(i % 97)});
    rows.back() = {QStringLiteral("the widest value of all, at the end")};
    ds.openResult(textResult({"T"}, rows));
    ds.setRecNo(12345);
    grid.AutoSizeColumns();
    EXPECT_EQ(grid.Columns(0).width(),
              QFontMetrics(grid.font()).horizontalAdvance("the widest value of all, at the end") + 5);
    EXPECT_EQ(ds.recNo(), 12345);
}

// --- title sorting ------------------------------------------------------------------

TEST_F(GridWidget, TitleClicksEditTheSortStringAndMarkTheTitle)
{
    ds.openResult(textResult({"PRICE", "PRI", "QTY", "DESCR"},
                             {{"3", "a", "1", "x"}, {"1", "b", "2", "y"}, {"2", "c", "3", "z"}}));
    // The steps share one sort string, so their order counts. Going back to ascending removes DESC
    // but leaves its blank, and the next click adds " DESC" again, hence two blanks in the fourth
    // step. The click on PRI finds its name inside "PRICE" and switches the direction of that
    // string, while the mark goes to the title clicked.
    const struct {
        int column;
        QString sort;
        QStringList captions;
    } steps[] = {
        {0, "PRICE", {Up + "PRICE", "PRI", "QTY", "DESCR"}},
        {0, "PRICE DESC", {Down + "PRICE", "PRI", "QTY", "DESCR"}},
        {0, "PRICE ", {Up + "PRICE", "PRI", "QTY", "DESCR"}},
        {0, "PRICE  DESC", {Down + "PRICE", "PRI", "QTY", "DESCR"}},
        {2, "QTY", {"PRICE", "PRI", Up + "QTY", "DESCR"}},
        {0, "PRICE", {Up + "PRICE", "PRI", "QTY", "DESCR"}},
        {1, "PRICE DESC", {"PRICE", Down + "PRI", "QTY", "DESCR"}},
        {1, "PRICE ", {"PRICE", Up + "PRI", "QTY", "DESCR"}},
    };
    for (const auto& s : steps) {
        grid.TitleClick(s.column);
        EXPECT_EQ(ds.sort(), s.sort);
        EXPECT_EQ(captions(), s.captions);
    }
    // The last string was "PRICE ", so the record with price 1 leads even though the mark stands
    // on PRI.
    EXPECT_EQ(grid.model()->data(cell(0, 0)).toString(), "1"); // sorted by PRICE ascending
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(GridWidget, RefusedSortStringReachesTheErrorBoxWithTheMarkerSet)
{
    ds.openResult(textResult({"DESCR", "B"}, {{"x", "1"}}));
    // Section 1 is the first data column; 5 pixels in lies inside its title. Real clicks are used
    // so that the error takes the path through the event handling to the dialog, not out of a
    // direct call.
    const int header = grid.horizontalHeader()->sectionViewportPosition(1) + 5;
    QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(header, 5));
    EXPECT_EQ(ds.sort(), "DESCR");
    EXPECT_EQ(grid.Columns(0).caption(), Up + "DESCR");
    // The field name itself contains DESC, the word that marks a descending sort. This click leads
    // to a string the data set refuses, so the earlier sort stays in force while the title carries
    // the ascending mark.
    QTest::mouseClick(grid.horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(header, 5));
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_EQ(grid.Columns(0).caption(), Up + "DESCR");
    EXPECT_EQ(ds.sort(), "DESCR");
}

TEST_F(GridWidget, SortingKeepsTheSelectedRecords)
{
    ds.openResult(textResult({"K"}, {{"c"}, {"a"}, {"b"}}));
    grid.selectRowAt(0); // "c"
    grid.TitleClick(0);
    // Sorting moves "c" from row 0 to row 2. The selection has to go with the record, so making
    // row 0 current only picks the column and "a" is not copied.
    setCurrent(0, 0);
    grid.CopyClick();
    EXPECT_EQ(clipboard(), QByteArray("c\r\n"));
}

TEST_F(GridWidget, SortingABigResultWithEveryRowSelectedKeepsOneRange)
{
    // Rows in a shuffled order, so that the sort moves nearly every one.
    std::vector<QStringList> rows;
    constexpr int n = 100000;
    // 7919 and 100000 share no factor, so each number below n occurs exactly once. The largest
    // product is about 792 million and fits an int. Six digits with leading zeros make text order
    // equal to number order.
    for (int i = 0; i < n; ++i)
        rows.push_back({QStringLiteral("%1").arg((i * 7919) % n, 6, 10, QLatin1Char('0'))});
    ds.openResult(textResult({"K"}, rows));
    grid.SelectAllClick();
    grid.TitleClick(0);
    // A full selection has to remain one range after the sort. One range per row would mean 100000
    // of them, which makes each later selection step slow.
    EXPECT_EQ(grid.selectionModel()->selection().size(), 1);
    EXPECT_EQ(grid.selectedBookmarks().size(), size_t(n));
    EXPECT_EQ(grid.model()->data(cell(0, 0)).toString(), "000000");

    // Scattered records stay selected as the runs they now form.
    grid.clearSelection();
    for (int r : {0, 1, 2, 10})
        grid.selectRowAt(r); // "000000".."000002", "000010"
    grid.TitleClick(0);      // descending
    // Descending order puts "000002" to "000000" into rows 99997 to 99999 and "000010" into row
    // 99989: one run of three and one of a single row.
    EXPECT_EQ(grid.selectionModel()->selection().size(), 2);
    setCurrent(0, 0);
    grid.CopyClick();
    // Copying follows the present order of the records, so the largest key comes first.
    EXPECT_EQ(clipboard(), QByteArray("000010\r\n000002\r\n000001\r\n000000\r\n"));
}

// --- copying and selecting ------------------------------------------------------------

TEST_F(GridWidget, TenBytesOfCopyRowsAndThreeOfCopy)
{
    ds.openResult(textResult({"A", "B"}, {{"1", "x"}}));
    grid.selectRowAt(0);
    grid.CopyRowsClick();
    // Copy rows writes a title line first, puts a tab after every field including the last, and
    // ends lines with CR alone. Copy writes just the values of the current column, each followed
    // by CRLF.
    EXPECT_EQ(clipboard(), QByteArray("A\tB\t\r1\tx\t\r"));
    setCurrent(0, 1);
    grid.CopyClick();
    EXPECT_EQ(clipboard(), QByteArray("x\r\n"));
}

TEST_F(GridWidget, RowsSelectedOutOfOrderAreCopiedInRecordOrder)
{
    ds.openResult(numberedResult(12));
    setCurrent(0, 0);
    // Ctrl adds each row to those selected before; a plain click would leave only the last one.
    for (int row : {5, 2, 9}) {
        const QRect r = grid.visualRect(cell(row, 0));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::ControlModifier, r.center());
    }
    // The last click left the data set on record 9. Going back to row 0 makes sure that the 9
    // checked at the end comes from the copying.
    setCurrent(0, 0);
    grid.CopyClick();
    EXPECT_EQ(clipboard(), QByteArray("2\r\n5\r\n9\r\n"));
    EXPECT_EQ(ds.recNo(), 9); // the last row copied
}

TEST_F(GridWidget, NoSelectedRowCopiesNothing)
{
    ds.openResult(numberedResult(3));
    ds.setRecNo(1);
    // A current record is not a selected one. Both copies then put empty text on the clipboard,
    // and Copy rows leaves out its title line too.
    grid.CopyClick();
    EXPECT_EQ(clipboard(), QByteArray());
    grid.CopyRowsClick();
    EXPECT_EQ(clipboard(), QByteArray());
}

TEST_F(GridWidget, SelectAllThenCopyRowsGivesTheWholeResult)
{
    ds.openResult(numberedResult(4));
    ds.setRecNo(2);
    grid.SelectAllClick();
    EXPECT_EQ(ds.recNo(), 2);
    // Select all notes the record that was current, here row 2, and stays on it. Copy rows moves
    // through the records and then uses this bookmark to return.
    EXPECT_EQ(grid.SavedBookmark, ds.bookmarkAt(2));
    grid.CopyRowsClick();
    EXPECT_EQ(clipboard(), QByteArray("N\tV\t\r0\tv0\t\r1\tv1\t\r2\tv2\t\r3\tv3\t\r"));
    EXPECT_EQ(ds.recNo(), 2);

    grid.CopyClick();
    EXPECT_EQ(clipboard(), QByteArray("0\r\n1\r\n2\r\n3\r\n"));
    // Copy does not return: it stays on the last row it copied, unlike Copy rows above.
    EXPECT_EQ(ds.recNo(), 3);

    // Copy rows goes back to the row Select all saved, also for hand-made selections.
    grid.clearSelection();
    grid.selectRowAt(0);
    grid.CopyRowsClick();
    EXPECT_EQ(ds.recNo(), 2);
}

TEST_F(GridWidget, SelectAllOnAnEmptyResultSelectsNothing)
{
    ds.openResult(textResult({"A"}, {}));
    grid.SelectAllClick();
    // An open result without rows is no error, unlike a closed data set: nothing is selected, no
    // bookmark is saved and no box appears.
    EXPECT_TRUE(grid.selectedBookmarks().empty());
    EXPECT_EQ(grid.SavedBookmark, data::NoBookmark);
    EXPECT_TRUE(dialogs.errors.isEmpty());
}

TEST_F(GridWidget, SelectionIsEmptiedWhenTheResultChanges)
{
    ds.openResult(numberedResult(5));
    grid.SelectAllClick();
    // The second result has the same size, so the old rows would still fit it. The selection has
    // to be cleared on purpose, and on closing as well.
    ds.openResult(numberedResult(5));
    EXPECT_TRUE(grid.selectedBookmarks().empty());
    grid.SelectAllClick();
    ds.close();
    EXPECT_TRUE(grid.selectedBookmarks().empty());
}

TEST_F(GridWidget, CurrentRowFollowsBothWays)
{
    ds.openResult(numberedResult(50));
    ds.setRecNo(30);
    EXPECT_EQ(grid.currentIndex().row(), 30);
    // Model column 0 is the indicator. It shows a triangle in the current row and empty text in
    // the others.
    EXPECT_EQ(grid.model()->data(grid.model()->index(30, 0)).toString(), QString(QChar(0x25B6)));
    EXPECT_EQ(grid.model()->data(grid.model()->index(0, 0)).toString(), QString());
    // The other direction: a cell made current in the grid moves the data set to its row.
    setCurrent(7, 1);
    EXPECT_EQ(ds.recNo(), 7);
}

// --- freeze ------------------------------------------------------------------------

TEST_F(GridWidget, FreezeKeepsTheColumnsLeftOfTheCurrentOne)
{
    std::vector<QStringList> rows(5, QStringList{"a", "b", "c", "d", "e", "f"});
    ds.openResult(textResult({"C0", "C1", "C2", "C3", "C4", "C5"}, rows));
    // Six columns of 200 pixels do not fit into the 640 of the grid, so scrolling to the end below
    // really moves something.
    for (int d = 0; d < 6; ++d)
        grid.Columns(d).setWidth(200);
    EXPECT_EQ(grid.FixedCols(), 1);

    setCurrent(0, 0);
    grid.FreezeColsClick();
    EXPECT_EQ(grid.FixedCols(), 1) << "first data column current: nothing changes";

    setCurrent(0, 2);
    grid.FreezeColsClick();
    // The indicator and the data columns 0 and 1 are fixed; the current column 2 is the first that
    // still scrolls.
    EXPECT_EQ(grid.FixedCols(), 3);
    // The fixed columns are drawn by a second table view laid over the grid. Its width is the
    // indicator plus twice 200, and the columns that are not fixed are hidden in it.
    auto* overlay = grid.findChild<QTableView*>("frozenColumns");
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
    const QRect before = overlay->geometry();
    EXPECT_EQ(before.width(), grid.columnWidth(0) + 400);
    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    EXPECT_EQ(overlay->geometry(), before) << "frozen columns stay in place";
    for (int c = 0; c < 3; ++c)
        EXPECT_FALSE(overlay->isColumnHidden(c));
    for (int c = 3; c < 7; ++c)
        EXPECT_TRUE(overlay->isColumnHidden(c));
    EXPECT_EQ(grid.currentDataColumn(), 2);
    EXPECT_TRUE(dialogs.informations.isEmpty());
}

TEST_F(GridWidget, EachScrollStepShowsTheNextColumnRightAfterTheFixedOnes)
{
    std::vector<QStringList> rows(5, QStringList{"a", "b", "c", "d", "e", "f", "g", "h"});
    ds.openResult(textResult({"C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7"}, rows));
    const auto left = [&](int d) { return grid.visualRect(cell(0, d)).left(); };
    const auto fixedWidth = [&](int dataColumns) {
        int w = grid.columnWidth(0);
        for (int d = 0; d < dataColumns; ++d)
            w += grid.columnWidth(d + 1);
        return w;
    };
    QScrollBar* bar = grid.horizontalScrollBar();
    const struct {
        int frozenDataColumns; // left of the current column when freezing
        int step;
        int firstShown; // data column right after the fixed ones
    } cases[] = {
        {0, 0, 0}, {0, 1, 1}, {0, 2, 2}, {0, 5, 6}, // the hidden C5 is passed over
        {2, 0, 2}, {2, 1, 3}, {2, 3, 6},
    };
    for (const auto& c : cases) {
        ds.openResult(textResult({"C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7"}, rows));
        for (int d = 0; d < 8; ++d)
            grid.Columns(d).setWidth(d < 2 ? 60 : 250);
        grid.Columns(5).setVisible(false);
        setCurrent(0, c.frozenDataColumns);
        grid.FreezeColsClick();
        bar->setValue(0);
        for (int i = 0; i < c.step; ++i)
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(left(c.firstShown), fixedWidth(c.frozenDataColumns))
            << c.frozenDataColumns << " fixed, " << c.step << " steps";
    }
    // At the end of the range the last column is shown whole.
    bar->setValue(bar->maximum());
    EXPECT_LE(grid.visualRect(cell(0, 7)).right(), grid.viewport()->width());
    EXPECT_GE(left(7), fixedWidth(2));
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_GE(left(6), fixedWidth(2));
}

TEST_F(GridWidget, TheCurrentCellIsKeptOutOfAndVisibleBesideTheFixedColumns)
{
    std::vector<QStringList> rows(5, QStringList{"a", "b", "c", "d", "e", "f", "g", "h"});
    ds.openResult(textResult({"C0", "C1", "C2", "C3", "C4", "C5", "C6", "C7"}, rows));
    for (int d = 0; d < 8; ++d)
        grid.Columns(d).setWidth(150);
    // The indicator plus C0 and C1 at 150 pixels each: the position where the first scrolling
    // column must start.
    const int fixed = grid.columnWidth(0) + 300;
    // Scrolled before freezing, so that the freeze has to deal with an offset and not just with a
    // grid at its left end.
    grid.horizontalScrollBar()->setValue(2);
    setCurrent(0, 2);
    grid.FreezeColsClick();
    ASSERT_EQ(grid.FixedCols(), 3);
    EXPECT_EQ(grid.visualRect(cell(0, 2)).left(), fixed) << "the current column comes right after the fixed ones";
    grid.setFocus();
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(&grid, Qt::Key_Right);
    ASSERT_EQ(grid.currentDataColumn(), 7);
    EXPECT_LE(grid.visualRect(cell(0, 7)).right(), grid.viewport()->width());
    // Seven steps from column 7 would reach column 0 without a freeze. The current cell has to
    // stop at column 2.
    for (int i = 0; i < 7; ++i)
        QTest::keyClick(&grid, Qt::Key_Left);
    EXPECT_EQ(grid.currentDataColumn(), 2) << "the current cell never enters a fixed column";
    EXPECT_EQ(grid.visualRect(cell(0, 2)).left(), fixed) << "shown right after the fixed columns";
    QTest::keyClick(&grid, Qt::Key_End);
    QTest::keyClick(&grid, Qt::Key_Home);
    EXPECT_EQ(grid.currentDataColumn(), 2);
}

TEST_F(GridWidget, AClickIntoAFrozenCellMovesToItsRowOnly)
{
    std::vector<QStringList> rows(5, QStringList{"a", "b", "c", "d"});
    ds.openResult(textResult({"C0", "C1", "C2", "C3"}, rows));
    setCurrent(1, 2);
    grid.FreezeColsClick();
    ASSERT_EQ(grid.FixedCols(), 3);
    QTableView* overlay = grid.findChild<QTableView*>(QStringLiteral("frozenColumns"));
    ASSERT_NE(overlay, nullptr);
    ASSERT_TRUE(overlay->isVisible());
    // Column 1 of the overlay is C0, because the overlay counts the indicator as well. The click
    // has to be passed on by the overlay, since it covers the grid there.
    const QRect frozenCell = overlay->visualRect(overlay->model()->index(3, 1));
    QTest::mouseClick(overlay->viewport(), Qt::LeftButton, {}, frozenCell.center());
    EXPECT_EQ(ds.recNo(), 3) << "the row follows the click";
    EXPECT_EQ(grid.currentDataColumn(), 2) << "the current cell stays out of the fixed columns";
}

TEST_F(GridWidget, FreezeIsUndoneWheneverColumnsAreLaidOutAgain)
{
    const std::function<void(TYDBgrid&, data::DataSet&)> undo[] = {
        [](TYDBgrid& g, data::DataSet&) { g.TitleClick(0); },
        [](TYDBgrid& g, data::DataSet&) { g.horizontalHeader()->resizeSection(2, 77); },
        [](TYDBgrid& g, data::DataSet&) { g.AutoSizeColumns(); },
        [](TYDBgrid& g, data::DataSet&) { g.horizontalHeader()->moveSection(3, 2); },
        [](TYDBgrid&, data::DataSet& d) {
            d.openResult(textResult({"A", "B", "C"}, {{"1", "2", "3"}}));
        },
    };
    for (const auto& action : undo) {
        ds.openResult(textResult({"A", "B", "C"}, {{"1", "2", "3"}}));
        setCurrent(0, 2);
        grid.FreezeColsClick();
        ASSERT_EQ(grid.FixedCols(), 3);
        action(grid, ds);
        EXPECT_EQ(grid.FixedCols(), 1);
    }
}

TEST_F(GridWidget, ConfiguredFreezeAndARefusedCount)
{
    ds.openResult(textResult({"A", "B", "C", "D"}, {{"1", "2", "3", "4"}}));
    // A configured count takes precedence over the current cell, which is still in the first data
    // column and would fix nothing more. It counts raw columns, so 2 means the indicator and A.
    grid.YFixedCols = 2;
    grid.FreezeColsClick();
    EXPECT_EQ(grid.FixedCols(), 2);
    EXPECT_EQ(grid.YLockedCols, 2);
    EXPECT_EQ(grid.YFixedCols, 3); // the next configured freeze fixes one column more
    EXPECT_EQ(grid.Columns(0).color(), grid.FixedColor());

    // Four data columns and the indicator make 5, so 5 is refused. The freeze already in force
    // stays as it was.
    grid.YFixedCols = 5; // not below the raw column count
    grid.FreezeColsClick();
    ASSERT_EQ(dialogs.informations, QStringList({"冻结列数大于或小于表中的列数，冻结失败!"}));
    EXPECT_EQ(grid.FixedCols(), 2);
    EXPECT_EQ(grid.YLockedCols, 2);
}

TEST_F(GridWidget, AssistiveToolsReadRowsColumnsCellsAndTitles)
{
    ds.openResult(textResult({"A", "B"}, {{"1", "x"}, {"2", "y"}, {"3", "z"}}));
    // The interface belongs to Qt's accessibility cache, so the test must not delete it.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_NE(a, nullptr);
    QAccessibleTableInterface* table = a->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->columnCount(), 3); // the indicator column counts
    // Row 2 and raw column 2 are the third record and field B, hence "z".
    QAccessibleInterface* c = table->cellAt(2, 2);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->text(QAccessible::Name), "z");
    ASSERT_NE(table->columnDescription(1), QString());
    EXPECT_EQ(table->columnDescription(1), "A");
}

TEST(GridAccessibility, TheGridAndItsHeaderAreNamedStandardWidgets)
{
    // Neither a data set nor any other setup is given, so the accessible name has to come from the
    // grid itself.
    TYDBgrid grid;
    EXPECT_FALSE(grid.accessibleName().isEmpty());
    EXPECT_NE(qobject_cast<QHeaderView*>(grid.horizontalHeader()), nullptr);
}

} // namespace
