#include "dialogs/Dialogs.h"
#include "data/core/DataError.h"
#include "dialogs/ErrorBoundary.h"
#include "dialogs/ScriptedDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

using sorvane::dialogs::QtDialogs;
using sorvane::dialogs::runGuarded;
using sorvane::dialogs::ScriptedDialogs;

TEST(ErrorBoundary, ReportsWhateverTheHandlerThrowsInTheErrorBox)
{
    ScriptedDialogs dialogs;
    runGuarded(dialogs, [] { throw sorvane::data::DataError(QStringLiteral("找不到表或查询“X”")); });
    runGuarded(dialogs, [] { throw std::runtime_error("读取失败"); });
    runGuarded(dialogs, [] { throw 42; });
    runGuarded(dialogs, [] {});
    EXPECT_EQ(dialogs.errors, (QStringList{"找不到表或查询“X”", "读取失败", "发生未知错误"}));
    EXPECT_TRUE(dialogs.informations.isEmpty());
}

// A box that cannot be shown ends the failure there: nothing leaves the
// boundary into the event loop.
TEST(ErrorBoundary, AFailingErrorBoxDoesNotEscape)
{
    struct Refusing final : sorvane::dialogs::Dialogs {
        void information(const QString&) override {}
        void error(const QString&) override { throw std::bad_alloc(); }
        sorvane::dialogs::Answer confirm(const QString&) override { return sorvane::dialogs::Answer::Cancel; }
        std::optional<QString> openFileName(const QString&, const QString&) override { return std::nullopt; }
        std::optional<QString> saveFileName(const QString&, const QString&) override { return std::nullopt; }
        int exec(QDialog&) override { return 0; }
    } refusing;
    EXPECT_NO_THROW(runGuarded(refusing, [] { throw std::runtime_error("x"); }));
}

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

TEST(QtDialogs, ABoxIsWideEnoughForItsWholeTitle)
{
    EXPECT_EQ(sorvane::dialogs::boxWidthForTitle(60), 60 + sorvane::dialogs::TitleBarAllowance);
    EXPECT_EQ(sorvane::dialogs::boxWidthForTitle(-5), sorvane::dialogs::TitleBarAllowance);

    QFont bold = QApplication::font();
    bold.setBold(true);
    const int needed = sorvane::dialogs::boxWidthForTitle(
        QFontMetrics(bold).horizontalAdvance(sorvane::dialogs::applicationTitle()));
    const std::function<void(QtDialogs&)> boxes[] = {
        [](QtDialogs& d) { d.information(QStringLiteral("完成")); },
        [](QtDialogs& d) { d.error(QStringLiteral("错")); },
        [](QtDialogs& d) { d.warning(QStringLiteral("警告")); },
        [](QtDialogs& d) { d.confirm(QStringLiteral("?")); },
    };
    for (const auto& show : boxes) {
        int width = 0;
        QTimer::singleShot(50, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                width = box->width();
                box->close();
            }
        });
        QtDialogs dialogs;
        show(dialogs);
        EXPECT_GE(width, needed);
    }
}
