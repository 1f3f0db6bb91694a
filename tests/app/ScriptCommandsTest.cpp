// The main window's new, open, save and save-as commands, and its closing.
#include "app/ConnectionInfo.h"
#include "app/mainForm.h"
#include "app/rules/ScriptFile.h"
#include "data/core/DataError.h"
#include "data/statement/Connection.h"
#include "dialogs/ScriptedDialogs.h"
#include "support/Fixtures.h"
#include "support/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

using sorvane::dialogs::ScriptedDialogs;
using sorvane::test::fileBytes;
using sorvane::test::writeBytes;

namespace {

const QString kNothingLoaded = QStringLiteral("请先连接一个数据库文件");
const QString kOpenFilter = QStringLiteral("SQL脚本文件(*.sql)|*.sql|All Files(*.*)|*.*");

// Each test plays the user: it queues answers in dialogs, calls a handler of the form, then reads
// back what was asked and shown. An entry in openNames or saveNames answers one dialog, and
// std::nullopt stands for Cancel. The answers must be queued before the handler is called, in the
// order the dialogs will open.
class ScriptCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        form = std::make_unique<TmainForm>(dialogs);
        // The exit command ends in Terminate, so an empty function stands here by default;
        // ExitSavesAndAsksNothing puts its own recorder in its place.
        form->Terminate = [] {};
        form->show();
    }

    void TearDown() override
    {
        // Whatever the test left open goes without questions.
        for (TViewForm* w : form->QueryWindows())
            w->Modified = false;
        form.reset();
    }

    // The load command on a fixture: one database and its untitled window.
    void load(const QString& fixture = QStringLiteral("empty.mdb"))
    {
        // The answer goes in first because the click runs the whole load, dialog included, before
        // it returns.
        dialogs.openNames.push_back(sorvane::test::fixture(fixture));
        form->ToolButton1Click();
        ASSERT_FALSE(form->ConnectionInfos.empty());
    }

    // Tests compare this list by position, so they rely on QueryWindows() giving the windows in
    // the order they were opened.
    QStringList windowNames() const
    {
        QStringList names;
        for (TViewForm* w : form->QueryWindows())
            names << w->FileName;
        return names;
    }

    // Appends through the editor and leaves Modified alone, so a test that later finds Modified
    // set has seen the window notice the edit by itself. The cursor is moved first because
    // insertPlainText writes at the cursor: "d" typed after "abc" gives "abcd".
    static void type(TViewForm& w, const QString& text)
    {
        w.SqlEdit->moveCursor(QTextCursor::End);
        w.SqlEdit->insertPlainText(text);
    }

    // The declaration order matters: members are destroyed in reverse, so form would go before the
    // dialogs it works with and the folder its files are in.
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    std::unique_ptr<TmainForm> form;
};

} // namespace

TEST_F(ScriptCommands, NumberingRunsAcrossNewLoadAndDoubleClick)
{
    ASSERT_NO_FATAL_FAILURE(load());
    EXPECT_EQ(form->UntitledCount, 1);
    form->ToolButton10Click();
    ASSERT_EQ(form->TreeView1->topLevelItemCount(), 1);
    form->TreeView1->setCurrentItem(form->TreeView1->topLevelItem(0));
    form->TreeView1DblClick();
    form->ToolButton10Click();
    EXPECT_EQ(windowNames(),
              (QStringList{QStringLiteral("无标题1"), QStringLiteral("无标题2"), QStringLiteral("无标题3"),
                           QStringLiteral("无标题4")}));
    EXPECT_EQ(form->UntitledCount, 4);
    for (TViewForm* w : form->QueryWindows())
        EXPECT_EQ(w->ConnectionInfo, form->ConnectionInfos.front().get());
}

TEST_F(ScriptCommands, NewWithNothingLoadedRunsTheLoadCommand)
{
    dialogs.openNames.push_back(std::nullopt);
    form->ToolButton10Click();
    EXPECT_EQ(dialogs.informations, QStringList{kNothingLoaded});
    EXPECT_EQ(dialogs.fileFilters.size(), 1); // the database dialog
    EXPECT_TRUE(form->QueryWindows().empty());
    EXPECT_EQ(form->UntitledCount, 0);

    ASSERT_NO_FATAL_FAILURE(load());
    EXPECT_EQ(windowNames(), QStringList{QStringLiteral("无标题1")});
}

TEST_F(ScriptCommands, OpenWithNothingLoadedAndScriptDialogCancelled)
{
    // Two answers for one command: the first goes to the database dialog, the second cancels the
    // script dialog that follows it.
    dialogs.openNames.push_back(sorvane::test::fixture("empty.mdb"));
    dialogs.openNames.push_back(std::nullopt);
    form->ToolButton11Click();
    EXPECT_EQ(dialogs.informations, QStringList{kNothingLoaded});
    ASSERT_EQ(dialogs.fileFilters.size(), 2);
    // fileFilters gets one entry per file dialog, so index 1 is the script dialog and index 0 the
    // database dialog before it.
    EXPECT_EQ(dialogs.fileFilters[1], kOpenFilter);
    EXPECT_EQ(form->ConnectionInfos.size(), 1u);
    EXPECT_EQ(form->TreeView1->topLevelItemCount(), 1);
    // A load started from Open differs from a plain load: the database is added to the tree, but
    // no untitled window comes with it.
    EXPECT_TRUE(form->QueryWindows().empty());
    EXPECT_EQ(form->UntitledCount, 0);

    // The counter was left alone: the next new window is the first.
    form->ToolButton10Click();
    EXPECT_EQ(windowNames(), QStringList{QStringLiteral("无标题1")});
}

TEST_F(ScriptCommands, OpenWithNothingLoadedAndLoadCancelledEnds)
{
    dialogs.openNames.push_back(std::nullopt);
    form->ToolButton11Click();
    // A single entry means that cancelling the database dialog ended the command before the script
    // dialog.
    EXPECT_EQ(dialogs.fileFilters.size(), 1);
    EXPECT_TRUE(form->ConnectionInfos.empty());
}

TEST_F(ScriptCommands, OpenReadsTheScriptAndRemembersTheName)
{
    ASSERT_NO_FATAL_FAILURE(load());
    const QString path = dir.filePath(QStringLiteral("q.sql"));
    ASSERT_NO_FATAL_FAILURE(writeBytes(path, sorvane::app::encodeScript(QStringLiteral("select 1"))));
    dialogs.openNames.push_back(path);
    dialogs.openNames.push_back(path);
    form->ToolButton11Click();
    form->ToolButton11Click();
    EXPECT_EQ(dialogs.fileFilters.mid(1), (QStringList{kOpenFilter, kOpenFilter}));
    // The second open starts with the name chosen last.
    EXPECT_EQ(dialogs.proposedNames.last(), path);
    // Two independent windows of the same name.
    const auto windows = form->QueryWindows();
    ASSERT_EQ(windows.size(), 3u);
    EXPECT_NE(windows[1], windows[2]);
    for (TViewForm* w : {windows[1], windows[2]}) {
        EXPECT_EQ(w->FileName, path);
        EXPECT_TRUE(w->HasFile);
        EXPECT_FALSE(w->Modified);
        EXPECT_EQ(w->SqlEdit->toPlainText(), QStringLiteral("select 1"));
    }
    EXPECT_EQ(form->UntitledCount, 1);
}

TEST_F(ScriptCommands, OpenOfAMissingFileGivesAnEmptyWindowOfThatName)
{
    ASSERT_NO_FATAL_FAILURE(load());
    const QString missing = dir.filePath(QStringLiteral("new.sql"));
    dialogs.openNames.push_back(missing);
    form->ToolButton11Click();
    TViewForm* w = form->ActiveQueryWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->FileName, missing);
    EXPECT_TRUE(w->SqlEdit->toPlainText().isEmpty());
    EXPECT_FALSE(w->HasFile);

    // Its first save asks for a name, proposing that path.
    type(*w, QStringLiteral("x"));
    dialogs.saveNames.push_back(missing);
    form->ToolButton12Click();
    EXPECT_EQ(dialogs.proposedNames.last(), missing);
    EXPECT_EQ(fileBytes(missing), QByteArray("\xFF\xFE\x78\x00", 4));
    EXPECT_TRUE(w->HasFile);
}

TEST_F(ScriptCommands, SaveAndSaveAsActOnTheActiveWindowOnly)
{
    // No window: nothing happens (an unexpected dialog would throw).
    form->ToolButton12Click();
    form->N13Click();

    ASSERT_NO_FATAL_FAILURE(load());
    TViewForm* w = form->ActiveQueryWindow();
    ASSERT_NE(w, nullptr);
    type(*w, QStringLiteral("abc"));
    dialogs.saveNames.push_back(dir.filePath(QStringLiteral("s")));
    form->N13Click();
    EXPECT_EQ(w->FileName, dir.filePath(QStringLiteral("s.sql")));
    type(*w, QStringLiteral("d"));
    form->ToolButton12Click();
    EXPECT_EQ(fileBytes(w->FileName), sorvane::app::encodeScript(QStringLiteral("abcd")));
    EXPECT_FALSE(w->Modified);
}

TEST_F(ScriptCommands, ClosingSavesEveryModifiedWindowWithoutAQuestion)
{
    ASSERT_NO_FATAL_FAILURE(load());
    const QString scriptPath = dir.filePath(QStringLiteral("kept.sql"));
    ASSERT_NO_FATAL_FAILURE(writeBytes(scriptPath, sorvane::app::encodeScript(QStringLiteral("old"))));
    dialogs.openNames.push_back(scriptPath);
    form->ToolButton11Click();
    auto windows = form->QueryWindows();
    ASSERT_EQ(windows.size(), 2u);
    TViewForm* untitled = windows[0];
    TViewForm* withFile = windows[1];
    type(*untitled, QStringLiteral("untitled text"));
    type(*withFile, QStringLiteral(" new"));
    const QString chosen = dir.filePath(QStringLiteral("chosen"));
    dialogs.saveNames.push_back(chosen);

    TCloseAction action = TCloseAction::Free;
    form->FormClose(action);

    EXPECT_TRUE(dialogs.confirmations.isEmpty());
    EXPECT_TRUE(dialogs.saveNames.empty());
    EXPECT_EQ(dialogs.proposedNames.last(), QStringLiteral("无标题1"));
    EXPECT_EQ(fileBytes(scriptPath), sorvane::app::encodeScript(QStringLiteral("old new")));
    EXPECT_EQ(fileBytes(chosen + QStringLiteral(".sql")), sorvane::app::encodeScript(QStringLiteral("untitled text")));
    for (const auto& database : form->ConnectionInfos)
        EXPECT_FALSE(database->Connection->connected());
}

TEST_F(ScriptCommands, ClosingSkipsAWindowWhoseSaveDialogIsCancelled)
{
    ASSERT_NO_FATAL_FAILURE(load());
    ASSERT_NO_FATAL_FAILURE(load(QStringLiteral("schema-edge.mdb")));
    type(*form->QueryWindows()[0], QStringLiteral("a"));
    type(*form->QueryWindows()[1], QStringLiteral("b"));
    dialogs.saveNames.push_back(std::nullopt);
    const QString chosen = dir.filePath(QStringLiteral("b.sql"));
    dialogs.saveNames.push_back(chosen);
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(fileBytes(chosen), sorvane::app::encodeScript(QStringLiteral("b")));
    EXPECT_TRUE(dialogs.confirmations.isEmpty());
    for (const auto& database : form->ConnectionInfos)
        EXPECT_FALSE(database->Connection->connected());
}

TEST_F(ScriptCommands, WriteFailureStopsTheClosing)
{
    ASSERT_NO_FATAL_FAILURE(load());
    ASSERT_NO_FATAL_FAILURE(load(QStringLiteral("schema-edge.mdb")));
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    ASSERT_NO_FATAL_FAILURE(writeBytes(blocker, "x"));
    const QString bad = blocker + QStringLiteral("/a.sql");
    auto windows = form->QueryWindows();
    ASSERT_EQ(windows.size(), 2u);
    windows[0]->FileName = bad; // its file's folder has gone away since
    windows[0]->HasFile = true;
    type(*windows[0], QStringLiteral("a"));
    type(*windows[1], QStringLiteral("b")); // not reached: no save dialog

    form->close();

    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(bad)) << dialogs.errors[0].toStdString();
    EXPECT_EQ(windows[0]->FileName, bad);
    EXPECT_TRUE(windows[0]->HasFile);
    EXPECT_TRUE(windows[0]->Modified);
    EXPECT_EQ(windows[1]->FileName, QStringLiteral("无标题2"));
    EXPECT_FALSE(windows[1]->HasFile);
    EXPECT_TRUE(windows[1]->Modified);
    EXPECT_EQ(form->QueryWindows().size(), 2u);
    for (const auto& database : form->ConnectionInfos)
        EXPECT_TRUE(database->Connection->connected());
}

TEST_F(ScriptCommands, ExitSavesAndAsksNothing)
{
    ASSERT_NO_FATAL_FAILURE(load());
    const QString scriptPath = dir.filePath(QStringLiteral("kept.sql"));
    ASSERT_NO_FATAL_FAILURE(writeBytes(scriptPath, sorvane::app::encodeScript(QStringLiteral("old"))));
    dialogs.openNames.push_back(scriptPath);
    form->ToolButton11Click();
    for (TViewForm* w : form->QueryWindows())
        type(*w, QStringLiteral("x"));
    bool terminated = false;
    form->Terminate = [&] { terminated = true; };
    form->N2Click(); // an unexpected dialog or question would throw
    EXPECT_TRUE(terminated);
    EXPECT_EQ(fileBytes(scriptPath), sorvane::app::encodeScript(QStringLiteral("old")));
    for (const auto& database : form->ConnectionInfos)
        EXPECT_TRUE(database->Connection->connected());
}

TEST_F(ScriptCommands, NewAndOpenUseTheActiveWindowsDatabaseElseTheFirst)
{
    ASSERT_NO_FATAL_FAILURE(load());
    ASSERT_NO_FATAL_FAILURE(load(QStringLiteral("schema-edge.mdb")));
    TConnectionInfo* first = form->ConnectionInfos[0].get();
    TConnectionInfo* second = form->ConnectionInfos[1].get();
    ASSERT_EQ(form->ActiveQueryWindow()->ConnectionInfo, second);
    form->ToolButton10Click();
    EXPECT_EQ(form->ActiveQueryWindow()->ConnectionInfo, second);

    // No window open: the first database loaded, not the last.
    for (TViewForm* w : form->QueryWindows())
        delete w;
    ASSERT_EQ(form->ActiveQueryWindow(), nullptr);
    form->ToolButton10Click();
    EXPECT_EQ(form->ActiveQueryWindow()->ConnectionInfo, first);
    for (TViewForm* w : form->QueryWindows())
        delete w;
    const QString missing = dir.filePath(QStringLiteral("x.sql"));
    dialogs.openNames.push_back(missing);
    form->ToolButton11Click();
    ASSERT_NE(form->ActiveQueryWindow(), nullptr);
    EXPECT_EQ(form->ActiveQueryWindow()->ConnectionInfo, first);
    EXPECT_TRUE(dialogs.informations.isEmpty());
}

TEST_F(ScriptCommands, FailedLoadInsideOpenAppendsNothing)
{
    const QString notADatabase = dir.filePath(QStringLiteral("bad.mdb"));
    ASSERT_NO_FATAL_FAILURE(writeBytes(notADatabase, "not a database at all"));
    dialogs.openNames.push_back(notADatabase);
    form->ToolButton11->click(); // through the toolbar, inside the error boundary
    EXPECT_TRUE(form->ConnectionInfos.empty());
    EXPECT_EQ(dialogs.fileFilters.size(), 1); // the script dialog never opened
    EXPECT_FALSE(dialogs.errors.isEmpty());
    EXPECT_EQ(form->TreeView1->topLevelItemCount(), 0);
}

TEST_F(ScriptCommands, SaveFailureFromTheToolbarIsReported)
{
    ASSERT_NO_FATAL_FAILURE(load());
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    ASSERT_NO_FATAL_FAILURE(writeBytes(blocker, "x"));
    TViewForm* w = form->ActiveQueryWindow();
    type(*w, QStringLiteral("abc"));
    dialogs.saveNames.push_back(blocker + QStringLiteral("/a"));
    form->N12->trigger();
    ASSERT_EQ(dialogs.errors.size(), 1);
    EXPECT_TRUE(dialogs.errors[0].contains(blocker + QStringLiteral("/a.sql"))) << dialogs.errors[0].toStdString();
    EXPECT_EQ(w->FileName, QStringLiteral("无标题1"));
    EXPECT_FALSE(w->HasFile);
    EXPECT_TRUE(w->Modified);
}

// Many programs use Ctrl+N for New; here it belongs to Open, and the test keeps the two from being
// swapped.
TEST_F(ScriptCommands, OpenHasCtrlNAndNewNoShortcut)
{
    EXPECT_EQ(form->SQL1->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_TRUE(form->SQL2->shortcut().isEmpty());
    EXPECT_EQ(form->N12->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_TRUE(form->N13->shortcut().isEmpty());
}

TEST_F(ScriptCommands, ClosingAsksANameForAnUntouchedTableWindow)
{
    ASSERT_NO_FATAL_FAILURE(load(QStringLiteral("schema-edge.mdb")));
    for (TViewForm* w : form->QueryWindows())
        delete w;
    ASSERT_EQ(form->TreeView1->topLevelItemCount(), 1);
    QTreeWidgetItem* database = form->TreeView1->topLevelItem(0);
    ASSERT_GT(database->childCount(), 0);
    form->TreeView1->setCurrentItem(database->child(0));
    form->TreeView1DblClick();
    ASSERT_EQ(form->QueryWindows().size(), 1u);
    EXPECT_TRUE(form->QueryWindows()[0]->Modified);
    dialogs.saveNames.push_back(std::nullopt);
    form->close();
    EXPECT_TRUE(dialogs.saveNames.empty());
    EXPECT_FALSE(form->isVisible());
}
