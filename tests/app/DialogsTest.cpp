/*
 * Checks the real QtDialogs message box for giving the activation back to the window that had it,
 * and the helpers that turn a program path into a title and a Windows-style filter into Qt's form.
 */
#include "dialogs/Dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

using sorvane::dialogs::QtDialogs;

TEST(QtDialogs, WindowActiveBeforeABoxIsActiveAgainAfterIt)
{
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Close the box from inside its own modal loop, as the user would.
    QTimer::singleShot(50, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    // Blocks until the box is closed, so the timer has to be started before this call.
    QtDialogs().information(QStringLiteral("完成"));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &window);
}

TEST(QtDialogs, TitleIsTheProgramFileNameWithTheRestInLowerCase)
{
    EXPECT_EQ(sorvane::dialogs::applicationTitleFor("/opt/bin/Sorvane"), QStringLiteral("Sorvane"));
    // The directory and the extension go, the first letter stays as it is and the rest is lowered.
    EXPECT_EQ(sorvane::dialogs::applicationTitleFor("/opt/bin/SORVANE.EXE"), QStringLiteral("Sorvane"));
    EXPECT_EQ(sorvane::dialogs::applicationTitleFor("/opt/bin/sorvane"), QStringLiteral("sorvane"));
}

TEST(QtDialogs, FiltersKeepTheirTextsAndMatchEveryFileForStarDotStar)
{
    // Qt takes the patterns from the last parentheses, so the added (*) replaces *.*, which would
    // miss names without a dot.
    EXPECT_EQ(sorvane::dialogs::qtFilter(QStringLiteral("mdb文件(*.mdb)|*.mdb|All Files(*.*)|*.*")),
              QStringLiteral("mdb文件(*.mdb);;All Files(*.*) (*)"));
    EXPECT_EQ(sorvane::dialogs::qtFilter(QStringLiteral("SQL脚本文件(*.sql)|*.sql|AllFiles(*.*)|*.*")),
              QStringLiteral("SQL脚本文件(*.sql);;AllFiles(*.*) (*)"));
}
