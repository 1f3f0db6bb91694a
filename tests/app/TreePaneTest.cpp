// The database tree as a user sees it: rows of one height whatever their
// script, long names reachable by a scroll bar and a tooltip, and the splitter
// that sizes the tree and snaps it shut.
#include "MainWindowTest.h"

#include "app/mainForm.h"
#include "dialogs/ScriptedDialogs.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>

using sorvane::dialogs::ScriptedDialogs;

namespace {

class TreePane : public sorvane::test::MainWindowTest {
protected:
    // Drags the splitter's handle so that its left edge lands at x.
    void dragSplitterTo(int x)
    {
        QSplitterHandle* handle = form->Splitter1->handle(1);
        const QPoint grab(1, handle->height() / 2);
        auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
            QMouseEvent e(type, local, handle->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(handle, &e);
        };
        send(QEvent::MouseButtonPress, grab, Qt::LeftButton);
        const QPoint target = handle->mapFromGlobal(form->Splitter1->mapToGlobal(QPoint(x + grab.x(), grab.y())));
        send(QEvent::MouseMove, target, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, target, Qt::NoButton);
    }

    QTreeWidget* tree() const { return form->TreeView1; }
};

TEST_F(TreePane, EveryRowHasOneHeightWhateverItsScript)
{
    load("chinese.mdb");
    load("schema-edge.mdb");
    tree()->expandAll();
    QApplication::processEvents();
    QList<int> heights;
    QStringList texts;
    for (int i = 0; i < tree()->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = tree()->topLevelItem(i);
        heights << tree()->visualItemRect(root).height();
        texts << root->text(0);
        for (int j = 0; j < root->childCount(); ++j) {
            heights << tree()->visualItemRect(root->child(j)).height();
            texts << root->child(j)->text(0);
        }
    }
    ASSERT_TRUE(texts.contains(QStringLiteral("客户")));
    ASSERT_TRUE(texts.contains(QStringLiteral("ORDERS")));
    ASSERT_GT(heights.first(), 0);
    for (qsizetype i = 0; i < heights.size(); ++i)
        EXPECT_EQ(heights[i], heights.first()) << texts[i].toStdString();
}

TEST_F(TreePane, ANameWiderThanTheTreeBringsAScrollBarAndATooltip)
{
    load("schema-edge.mdb");
    tree()->expandAll();
    form->Splitter1->setSizes({60, 700});
    QApplication::processEvents();
    ASSERT_EQ(tree()->width(), 60);
    EXPECT_GT(tree()->horizontalScrollBar()->maximum(), 0) << "the widest name is reachable";
    EXPECT_TRUE(tree()->horizontalScrollBar()->isVisible());

    auto tipOver = [&](QTreeWidgetItem* item) {
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000))
            return QStringLiteral("(a tooltip stays)");
        const QPoint at = tree()->visualItemRect(item).center();
        QHelpEvent help(QEvent::ToolTip, at, tree()->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(tree()->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QTreeWidgetItem* root = tree()->topLevelItem(0);
    EXPECT_EQ(tipOver(root), QStringLiteral("schema-edge.mdb"));

    // In a wide tree nothing is cut, and nothing needs a tooltip.
    form->Splitter1->setSizes({400, 360});
    QApplication::processEvents();
    EXPECT_EQ(tree()->horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(tipOver(root), QString());
    QToolTip::hideText();
}

TEST_F(TreePane, OnlyADragToThirtyPixelsOrLessSnapsTheTreeShut)
{
    ASSERT_EQ(tree()->width(), 201);
    struct Step {
        int to, width;
    } steps[] = {{120, 120}, {50, 50}, {31, 31}, {30, 0}, {90, 90}, {12, 0}, {201, 201}};
    for (const Step& s : steps) {
        dragSplitterTo(s.to);
        EXPECT_EQ(form->Splitter1->sizes().first(), s.width) << "dragged to " << s.to;
    }
}

} // namespace
