// The query window while the user works in it: the Tab key's road through its
// controls, the grid emptied before a statement runs, the wait cursor for the
// whole run (also when the statement fails) and input given meanwhile dropped.
#include "app/mainForm.h"
#include "dialogs/ScriptedDialogs.h"
#include "grid/YDBgrid.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <functional>

using sorvane::dialogs::ScriptedDialogs;

namespace {

// Records the wait cursor whenever a box comes up.
class CursorNotingDialogs final : public sorvane::dialogs::Dialogs {
public:
    void information(const QString& text) override
    {
        cursorAtBox << currentCursor();
        inner.information(text);
    }
    void warning(const QString& text) override { inner.warning(text); }
    void error(const QString& text) override { inner.error(text); }
    sorvane::dialogs::Answer confirm(const QString& text) override { return inner.confirm(text); }
    std::optional<QString> openFileName(const QString& f, const QString& n) override
    {
        return inner.openFileName(f, n);
    }
    std::optional<QString> saveFileName(const QString& f, const QString& n) override
    {
        return inner.saveFileName(f, n);
    }
    int exec(QDialog& dialog) override { return inner.exec(dialog); }

    static int currentCursor()
    {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? int(c->shape()) : -1;
    }

    ScriptedDialogs inner;
    QList<int> cursorAtBox;
};

// Calls `during` at each paint of the grid, with the rows it paints.
class PaintWatch final : public QObject {
public:
    PaintWatch(TYDBgrid* grid, std::function<void(int rows)> during) : grid_(grid), during_(std::move(during))
    {
        grid_->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            during_(grid_->model()->rowCount());
        return false;
    }

private:
    TYDBgrid* grid_;
    std::function<void(int)> during_;
};

class QueryFeedback : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TmainForm>(dialogs);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        dialogs.inner.openNames.push_back(sorvane::test::fixture("schema-edge.mdb"));
        form->ToolButton1->click();
        w = form->ActiveQueryWindow();
        ASSERT_NE(w, nullptr);
    }

    void TearDown() override
    {
        for (TViewForm* v : form->QueryWindows())
            v->Modified = false;
        form.reset();
    }

    void run(const QString& sql)
    {
        w->SqlEdit->setPlainText(sql);
        form->ToolButton3->click();
    }

    CursorNotingDialogs dialogs;
    std::unique_ptr<TmainForm> form;
    TViewForm* w = nullptr;
};

TEST_F(QueryFeedback, TabGoesFromTheEditorToTheListWhenShownThenToTheGrid)
{
    run(QStringLiteral("select * from Customers"));
    QWidget* grid = w->DBGrid;
    w->SqlEdit->setFocus();
    w->SqlEdit->clear();
    QTest::keyClicks(w->SqlEdit, QStringLiteral("cu"));
    ASSERT_TRUE(w->ListBox1->isVisible());

    QTest::keyClick(w->SqlEdit, Qt::Key_Tab);
    EXPECT_TRUE(w->ListBox1->hasFocus());
    EXPECT_EQ(w->SqlEdit->toPlainText(), QStringLiteral("cu")) << "Tab types no TAB character";
    EXPECT_EQ(w->CompletionWord, QStringLiteral("CU")) << "nor does it touch the word";
    // Reached with Tab, nothing is selected: Enter inserts nothing.
    QTest::keyClick(w->ListBox1, Qt::Key_Return);
    EXPECT_EQ(w->SqlEdit->toPlainText(), QStringLiteral("cu"));
    EXPECT_TRUE(w->SqlEdit->hasFocus());

    // With the list hidden the road is editor -> grid. In the grid, Tab and
    // Shift+Tab go from cell to cell (its options ask for that).
    QTest::keyClick(w->SqlEdit, Qt::Key_Escape);
    ASSERT_FALSE(w->ListBox1->isVisible());
    QTest::keyClick(w->SqlEdit, Qt::Key_Tab);
    ASSERT_TRUE(grid->hasFocus());
    const QModelIndex first = w->DBGrid->currentIndex();
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(w->DBGrid->currentIndex().column(), first.column() + 1);
    QTest::keyClick(grid, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(w->DBGrid->currentIndex(), first);
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(w->SqlEdit->toPlainText(), QStringLiteral("cu"));

    // Shown again, Shift+Tab from the list goes back to the editor.
    w->SqlEdit->setFocus();
    QTest::keyClicks(w->SqlEdit, QStringLiteral("s"));
    ASSERT_TRUE(w->ListBox1->isVisible());
    QTest::keyClick(w->SqlEdit, Qt::Key_Tab);
    ASSERT_TRUE(w->ListBox1->hasFocus());
    QTest::keyClick(w->ListBox1, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_TRUE(w->SqlEdit->hasFocus());
    EXPECT_EQ(w->SqlEdit->toPlainText(), QStringLiteral("cus"));

    // Ctrl+Tab does not type a TAB either.
    QTest::keyClick(w->SqlEdit, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_FALSE(w->SqlEdit->toPlainText().contains(u'\t'));
}

TEST_F(QueryFeedback, TheGridIsPaintedEmptyUnderTheWaitCursorBeforeTheStatementRuns)
{
    run(QStringLiteral("select * from Customers"));
    const int before = w->DBGrid->model()->rowCount();
    ASSERT_GT(before, 0);
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);

    QList<int> rowsPainted, cursorWhilePainting;
    PaintWatch watch(w->DBGrid, [&](int rows) {
        rowsPainted << rows;
        cursorWhilePainting << CursorNotingDialogs::currentCursor();
    });
    run(QStringLiteral("select * from Orders"));
    ASSERT_FALSE(rowsPainted.isEmpty()) << "painted during the run, not only after it";
    EXPECT_EQ(rowsPainted.first(), 0) << "the old rows are gone before the new statement runs";
    EXPECT_EQ(cursorWhilePainting.first(), int(Qt::WaitCursor));
    EXPECT_GT(w->DBGrid->model()->rowCount(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "restored after the run";
}

TEST_F(QueryFeedback, AFailingStatementRestoresTheCursorBeforeItsBox)
{
    for (const char* sql : {"select * from NoSuchTable", "", "select 1 union all select 2"}) {
        run(QString::fromUtf8(sql));
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << sql;
    }
    ASSERT_EQ(dialogs.cursorAtBox.size(), 2);
    EXPECT_EQ(dialogs.cursorAtBox, (QList<int>{-1, -1})) << "the box waits for the user under the usual cursor";
    // Loading shows it too, and a failed load restores it before its box.
    dialogs.inner.openNames.push_back(sorvane::test::fixture("MANIFEST.md"));
    form->ToolButton1->click();
    EXPECT_EQ(dialogs.cursorAtBox.size(), 3);
    EXPECT_EQ(dialogs.cursorAtBox.last(), -1);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A click on the grid's third row, queued for the program as the window system
// queues it while the program is busy.
void queueClick(TYDBgrid* grid)
{
    QWidget* viewport = grid->viewport();
    const QPointF at(40, grid->rowViewportPosition(2) + 3);
    const QPointF global = viewport->mapToGlobal(at);
    QCoreApplication::postEvent(
        viewport,
        new QMouseEvent(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(
        viewport,
        new QMouseEvent(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

TEST_F(QueryFeedback, AClickGivenDuringTheRunIsNotCarriedOutAfterIt)
{
    run(QStringLiteral("select * from Customers"));
    w->DBGrid->clearSelection();
    bool clicked = false;
    {
        PaintWatch watch(w->DBGrid, [&](int) {
            if (!clicked)
                queueClick(w->DBGrid);
            clicked = true;
        });
        run(QStringLiteral("select * from Orders"));
    }
    ASSERT_TRUE(clicked);
    QApplication::processEvents();
    EXPECT_TRUE(w->DBGrid->selectionModel()->selectedIndexes().isEmpty()) << "the click went with the wait";

    // Afterwards clicks work as ever.
    queueClick(w->DBGrid);
    QApplication::processEvents();
    EXPECT_FALSE(w->DBGrid->selectionModel()->selectedIndexes().isEmpty());
}

} // namespace
