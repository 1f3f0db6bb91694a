// The main window as the keyboard and the screen meet it: access keys on every
// menu item, Alt and F10 into the menu bar, Alt chords that type nothing, and
// the outer frame's place on screens of several sizes.
#include "app/mainForm.h"
#include "app/rules/AccessKeys.h"
#include "app/rules/FrameGeometry.h"
#include "dialogs/ScriptedDialogs.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

using sorvane::dialogs::ScriptedDialogs;

namespace {

class FrameKeyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<TmainForm>(dialogs);
        form->Terminate = [] {};
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        QApplication::setActiveWindow(form.get());
    }

    void TearDown() override
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        for (TViewForm* w : form->QueryWindows())
            w->Modified = false;
        form.reset();
    }

    TViewForm* loadAndFocusEditor()
    {
        dialogs.openNames.push_back(sorvane::test::fixture("schema-edge.mdb"));
        form->ToolButton1->click();
        TViewForm* w = form->ActiveQueryWindow();
        if (w) {
            w->SqlEdit->setFocus();
            QApplication::processEvents();
        }
        return w;
    }

    QMenuBar* bar() const { return form->menuBar(); }

    ScriptedDialogs dialogs;
    std::unique_ptr<TmainForm> form;
};

QStringList captionsOf(const QList<QAction*>& actions)
{
    QStringList captions;
    for (QAction* a : actions)
        captions << (a->isSeparator() ? QString() : a->text());
    return captions;
}

QStringList withoutMarkers(QStringList captions)
{
    for (QString& c : captions) {
        c.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        c.remove(u'&');
        c.replace(QStringLiteral("\x01"), QStringLiteral("&&"));
    }
    return captions;
}

TEST_F(FrameKeyboard, EveryMenuLevelCarriesItsAutomaticAccessKeys)
{
    QList<QList<QAction*>> levels{bar()->actions(), form->PopupMenu1->actions()};
    for (QAction* title : bar()->actions())
        levels << title->menu()->actions();
    ASSERT_EQ(levels.size(), 5);
    for (const auto& level : levels) {
        const QStringList shown = captionsOf(level);
        EXPECT_EQ(shown, sorvane::app::withAccessKeys(withoutMarkers(shown))) << shown.join('|').toStdString();
    }
    EXPECT_EQ(form->Access1->text(), QStringLiteral("加载&Access数据文库"));
    EXPECT_EQ(form->File1->title(), QStringLiteral("文件"));
    // The shortcuts stay as they were.
    EXPECT_EQ(form->SQL1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    EXPECT_EQ(form->N12->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(form->N3->shortcut(), QKeySequence(Qt::Key_F5));
}

TEST_F(FrameKeyboard, AltAndF10EnterTheMenuBarAndArrowsOpenASubmenu)
{
    TViewForm* w = loadAndFocusEditor();
    ASSERT_NE(w, nullptr);
    for (Qt::Key key : {Qt::Key_Alt, Qt::Key_F10}) {
        w->SqlEdit->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(w->SqlEdit->hasFocus());
        QTest::keyClick(w->SqlEdit, key, key == Qt::Key_Alt ? Qt::AltModifier : Qt::NoModifier);
        EXPECT_TRUE(bar()->hasFocus()) << key;
        EXPECT_EQ(bar()->activeAction(), form->File1->menuAction()) << key;
        // Right moves to "窗口", Down opens it.
        QTest::keyClick(bar(), Qt::Key_Right);
        EXPECT_EQ(bar()->activeAction(), form->N5->menuAction());
        QTest::keyClick(bar(), Qt::Key_Down);
        EXPECT_TRUE(form->N5->isVisible()) << key;
        QTest::keyClick(form->N5, Qt::Key_Escape);
        QTest::keyClick(bar(), Qt::Key_Escape);
        EXPECT_FALSE(form->N5->isVisible());
        // The test platform does not hand the keyboard back after a pop-up.
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
    EXPECT_TRUE(w->SqlEdit->toPlainText().isEmpty());
}

TEST_F(FrameKeyboard, AnAccessKeyChoosesItsItemInTheOpenMenu)
{
    QTest::keyClick(form.get(), Qt::Key_F10);
    ASSERT_EQ(bar()->activeAction(), form->File1->menuAction());
    QTest::keyClick(bar(), Qt::Key_Down);
    ASSERT_TRUE(form->File1->isVisible());
    // "加载&Access数据文库": A loads a database.
    dialogs.openNames.push_back(std::nullopt);
    QTest::keyClick(form->File1, Qt::Key_A);
    EXPECT_EQ(dialogs.fileFilters.size(), 1);
    EXPECT_FALSE(form->File1->isVisible());
}

TEST_F(FrameKeyboard, AnAltChordThatNoMenuTakesTypesNothing)
{
    TViewForm* w = loadAndFocusEditor();
    ASSERT_NE(w, nullptr);
    QTest::keyClicks(w->SqlEdit, QStringLiteral("se"));
    QTest::keyClick(w->SqlEdit, Qt::Key_F, Qt::AltModifier);
    QTest::keyClick(w->SqlEdit, Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(w->SqlEdit->toPlainText(), QStringLiteral("se"));
    EXPECT_EQ(w->CompletionWord, QStringLiteral("SE")) << "the word goes on without the chord's letter";
    EXPECT_FALSE(bar()->hasFocus());
    // Plain keys and the menus' shortcuts still work.
    QTest::keyClick(w->SqlEdit, Qt::Key_L);
    EXPECT_EQ(w->SqlEdit->toPlainText(), QStringLiteral("sel"));
}

TEST_F(FrameKeyboard, OuterFrameOnASmallAndALargeScreen)
{
    struct Case {
        QRect available;
        QRect frame;
    } cases[] = {
        {{0, 0, 1920, 1080}, {341, 287, 778, 540}},
        {{0, 0, 1280, 800}, {341, 260, 778, 540}},
        {{0, 0, 1024, 600}, {246, 60, 778, 540}},
    };
    const QRect designed(341, 287, 778, 540);
    for (const Case& c : cases) {
        form->PlaceFrame(c.available);
        QApplication::processEvents();
        EXPECT_EQ(form->frameGeometry(), c.frame) << c.available.width() << "x" << c.available.height();
        EXPECT_EQ(form->frameGeometry(), sorvane::app::placeOnScreen(designed, c.available));
        // The window manager's borders are inside the outer size.
        EXPECT_LT(form->width(), 778);
        EXPECT_TRUE(c.available.contains(form->frameGeometry()));
        EXPECT_TRUE(c.available.contains(form->statusBar()->mapToGlobal(form->statusBar()->rect().bottomRight())));
    }
}

} // namespace
