// The query window's script files, change flag and close question.
#include "app/ConnectionInfo.h"
#include "app/queryView.h"
#include "app/rules/ScriptFile.h"
#include "app/sqlKeywords.h"
#include "data/core/DataError.h"
#include "dialogs/ScriptedDialogs.h"
#include "support/Fixtures.h"
#include "support/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QStringEncoder>
#include <QTemporaryDir>

using sorvane::dialogs::Answer;
using sorvane::dialogs::ScriptedDialogs;
using sorvane::test::fileBytes;
using sorvane::test::writeBytes;

namespace {

// Labels and patterns alternate between the bars. The test compares the filter as one string, so a
// change to a single character here or in the window makes it fail.
const QString kSaveFilter = QStringLiteral("SQL脚本文件(*.sql)|*.sql|AllFiles(*.*)|*.*");
const QString kQuestion = QStringLiteral("是否保存当前文件的更改");

class ScriptWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with a
        // folder that was not created.
        ASSERT_TRUE(dir.isValid());
        database = std::make_unique<TConnectionInfo>(sorvane::test::fixture("empty.mdb"), keywords, dialogs);
    }

    // The name is either a plain window title or a path; the constructor decides which. The caller
    // owns the window and has to destroy it before the database.
    std::unique_ptr<TViewForm> window(const QString& name)
    {
        return std::make_unique<TViewForm>(database.get(), name, dialogs);
    }

    // Appends at the end wherever the cursor was, so a window that loaded "old" holds "oldnew"
    // after typing "new". Inserting edits the existing document, whereas setting the whole text
    // would replace it and reset its modified state.
    void type(TViewForm& w, const QString& text)
    {
        w.SqlEdit->moveCursor(QTextCursor::End);
        w.SqlEdit->insertPlainText(text);
    }

    // A path no one can write, even root: its folder is a plain file.
    QString unwritable()
    {
        const QString blocker = dir.filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write("x") == 1) << "cannot make " << blocker.toStdString();
        return blocker + QStringLiteral("/a.sql");
    }

    QTemporaryDir dir;
    TSQLKeyWords keywords;
    ScriptedDialogs dialogs;
    std::unique_ptr<TConnectionInfo> database;
};

} // namespace

// Walks one window through its states in order: untitled, changed, saved under a chosen name,
// changed and saved again, then saved as another file. Each step starts from the state that the
// one before left.
TEST_F(ScriptWindow, UntitledWindowFollowsTheStateTable)
{
    auto w = window(QStringLiteral("无标题1"));
    const QString caption = w->windowTitle();
    EXPECT_EQ(w->FileName, QStringLiteral("无标题1"));
    EXPECT_FALSE(w->HasFile);
    EXPECT_FALSE(w->Modified);

    type(*w, QStringLiteral("select 1"));
    EXPECT_TRUE(w->Modified);
    EXPECT_FALSE(w->HasFile);

    // The first save asks for a name, proposing the window name.
    dialogs.saveNames.push_back(dir.filePath(QStringLiteral("first")));
    w->Save();
    // The chosen name "first" has no suffix, so the file is expected with ".sql" added.
    const QString written = dir.filePath(QStringLiteral("first.sql"));
    EXPECT_EQ(dialogs.fileFilters, QStringList{kSaveFilter});
    EXPECT_EQ(dialogs.proposedNames, QStringList{QStringLiteral("无标题1")});
    EXPECT_EQ(w->FileName, written);
    EXPECT_TRUE(w->HasFile);
    EXPECT_FALSE(w->Modified);
    // Expected bytes come from encodeScript, so this checks which text is written; the byte layout
    // itself is checked with literal bytes in other tests.
    EXPECT_EQ(fileBytes(written), sorvane::app::encodeScript(QStringLiteral("select 1")));
    EXPECT_EQ(w->windowTitle(), caption);

    // Later saves write that file without a dialog (an unexpected dialog throws).
    type(*w, QStringLiteral("\nfrom t"));
    EXPECT_TRUE(w->Modified);
    w->Save();
    EXPECT_FALSE(w->Modified);
    EXPECT_EQ(fileBytes(written), sorvane::app::encodeScript(QStringLiteral("select 1\nfrom t")));

    // Save as proposes the current file and moves the window to the new one.
    dialogs.saveNames.push_back(dir.filePath(QStringLiteral("second.SQL")));
    w->SaveAs();
    EXPECT_EQ(dialogs.proposedNames.last(), written);
    // "second.SQL" already has a suffix in capitals and must not become "second.SQL.sql".
    EXPECT_EQ(w->FileName, dir.filePath(QStringLiteral("second.SQL")));
    EXPECT_EQ(w->windowTitle(), caption);
}

TEST_F(ScriptWindow, CancelledSaveDialogChangesNothing)
{
    auto w = window(QStringLiteral("无标题2"));
    type(*w, QStringLiteral("abc"));
    // An empty optional stands for a save dialog that the user cancelled.
    dialogs.saveNames.push_back(std::nullopt);
    w->Save();
    EXPECT_EQ(w->FileName, QStringLiteral("无标题2"));
    EXPECT_FALSE(w->HasFile);
    EXPECT_TRUE(w->Modified);
    // An empty folder shows that not even a zero-length file was created.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(ScriptWindow, ExistingFileIsReplacedWithoutAQuestion)
{
    const QString path = dir.filePath(QStringLiteral("old.sql"));
    ASSERT_NO_FATAL_FAILURE(writeBytes(path, QByteArray(100, 'x')));
    auto w = window(QStringLiteral("无标题1"));
    type(*w, QStringLiteral("中"));
    dialogs.saveNames.push_back(path);
    w->SaveAs();
    EXPECT_EQ(fileBytes(path), QByteArray("\xFF\xFE\x2D\x4E", 4));
    EXPECT_TRUE(dialogs.confirmations.isEmpty());
}

// The name and flags may move only once the write has succeeded. Both routes are tried: through
// the save dialog, and straight to a file the window already has.
TEST_F(ScriptWindow, WriteFailureKeepsNameAndFlags)
{
    const QString bad = unwritable();
    struct Case {
        const char* name;
        bool hasFile;
    } cases[] = {{"save as", false}, {"save of a file window", true}};
    for (const Case& c : cases) {
        auto w = window(c.hasFile ? bad : QStringLiteral("无标题1"));
        // The path does not exist, so construction alone would leave the flag false and Save would
        // not take the direct route.
        w->HasFile = c.hasFile; // a file that has become unwritable since
        type(*w, QStringLiteral("abc"));
        const QString before = w->FileName;
        if (!c.hasFile)
            dialogs.saveNames.push_back(bad);
        // Caught by hand because the message must contain the path. A missing error is recorded
        // without ending the test, so the state checks below still run.
        try {
            w->Save();
            ADD_FAILURE() << c.name << ": no error";
        } catch (const sorvane::data::DataError& e) {
            EXPECT_TRUE(e.message().contains(bad)) << c.name;
        }
        EXPECT_EQ(w->FileName, before) << c.name;
        EXPECT_EQ(w->HasFile, c.hasFile) << c.name;
        EXPECT_TRUE(w->Modified) << c.name;
    }
}

// A database opened as a script shows its bytes as text; a save, also the
// silent one of closing the main window, must never put a script in its place.
TEST_F(ScriptWindow, ADatabaseOpenedAsAScriptIsNeverWrittenOver)
{
    const QString path = dir.filePath(QStringLiteral("data.mdb"));
    ASSERT_TRUE(QFile::copy(sorvane::test::fixture("schema-edge.mdb"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray before = fileBytes(path);
    auto w = window(path);
    ASSERT_TRUE(w->HasFile);
    type(*w, QStringLiteral("x"));
    try {
        w->Save();
        ADD_FAILURE() << "no error";
    } catch (const sorvane::data::DataError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("是 Access 数据库"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(path));
    }
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_TRUE(w->Modified);
    EXPECT_EQ(w->FileName, path);

    // Any other file opened so is written as a script, as ever.
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    writeBytes(text, QByteArray("select 1"));
    auto t = window(text);
    type(*t, QStringLiteral(" + 1"));
    t->Save();
    EXPECT_EQ(fileBytes(text), sorvane::app::encodeScript(QStringLiteral("select 1 + 1")));
    w->Modified = false;
}

TEST_F(ScriptWindow, ConstructionReadsAScriptByPath)
{
    const QString text = QStringLiteral("select *\nfrom 表");
    QStringEncoder gbk("GB18030");
    struct Case {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"as written", sorvane::app::encodeScript(text)},
        {"GBK", QByteArray(gbk.encode(QString(text).replace(QLatin1String("\n"), QLatin1String("\r\n"))))},
        {"UTF-8", text.toUtf8()},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".sql"));
        ASSERT_NO_FATAL_FAILURE(writeBytes(path, c.bytes));
        auto w = window(path);
        EXPECT_EQ(w->SqlEdit->toPlainText(), text) << c.name;
        EXPECT_EQ(w->FileName, path) << c.name;
        EXPECT_TRUE(w->HasFile) << c.name;
        EXPECT_FALSE(w->Modified) << c.name;
        // Unchanged: closing asks nothing (an unexpected question throws).
        TCloseAction action = TCloseAction::Minimize;
        w->FormClose(action);
        EXPECT_EQ(action, TCloseAction::Free) << c.name;
        // A save writes back to that path without a dialog, even unchanged.
        w->Save();
        EXPECT_EQ(fileBytes(path), sorvane::app::encodeScript(text)) << c.name;
    }
}

TEST_F(ScriptWindow, NameWithoutFolderOrFileReadsNothing)
{
    // A file called like the window name in the current folder is not read.
    const QString oldCurrent = QDir::currentPath();
    QDir::setCurrent(dir.path());
    ASSERT_NO_FATAL_FAILURE(writeBytes(QStringLiteral("无标题2"), sorvane::app::encodeScript(QStringLiteral("never"))));
    auto untitled = window(QStringLiteral("无标题2"));
    QDir::setCurrent(oldCurrent);
    EXPECT_TRUE(untitled->SqlEdit->toPlainText().isEmpty());
    EXPECT_FALSE(untitled->HasFile);

    const QString missing = dir.filePath(QStringLiteral("missing.sql"));
    auto w = window(missing);
    EXPECT_EQ(w->FileName, missing);
    EXPECT_TRUE(w->SqlEdit->toPlainText().isEmpty());
    EXPECT_FALSE(w->HasFile);
    EXPECT_FALSE(w->Modified);
}

TEST_F(ScriptWindow, CloseQuestionAnswers)
{
    const QString filePath = dir.filePath(QStringLiteral("has.sql"));
    const QString chosen = dir.filePath(QStringLiteral("chosen"));
    struct Case {
        const char* name;
        bool hasFile;
        Answer answer;
        std::optional<std::optional<QString>> saveName; // set: a save dialog opens
        TCloseAction action;
        bool modifiedAfter;
        QString written; // the file that must hold the text afterwards
    } cases[] = {
        {"cancel", true, Answer::Cancel, {}, TCloseAction::None, true, {}},
        {"no", true, Answer::No, {}, TCloseAction::Free, true, {}},
        {"yes with a file", true, Answer::Yes, {}, TCloseAction::Free, false, filePath},
        {"yes, untitled, named", false, Answer::Yes, std::optional<QString>(chosen), TCloseAction::Free, false,
         chosen + QStringLiteral(".sql")},
        // Cancelling the save dialog after Yes keeps the window and its text.
        {"yes, untitled, dialog cancelled", false, Answer::Yes, std::optional<QString>(), TCloseAction::None, true, {}},
    };
    for (const Case& c : cases) {
        QFile::remove(filePath);
        QFile::remove(chosen + QStringLiteral(".sql"));
        if (c.hasFile) {
            ASSERT_NO_FATAL_FAILURE(writeBytes(filePath, sorvane::app::encodeScript(QStringLiteral("old"))));
        }
        auto w = window(c.hasFile ? filePath : QStringLiteral("无标题1"));
        type(*w, QStringLiteral("new"));
        dialogs.confirmations.clear();
        dialogs.answers.push_back(c.answer);
        if (c.saveName)
            dialogs.saveNames.push_back(*c.saveName);
        TCloseAction action = TCloseAction::Minimize;
        w->FormClose(action);
        EXPECT_EQ(dialogs.confirmations, QStringList{kQuestion}) << c.name;
        EXPECT_EQ(action, c.action) << c.name;
        EXPECT_EQ(w->Modified, c.modifiedAfter) << c.name;
        EXPECT_TRUE(dialogs.saveNames.empty()) << c.name;
        EXPECT_EQ(w->SqlEdit->toPlainText(), c.hasFile ? QStringLiteral("oldnew") : QStringLiteral("new")) << c.name;
        if (!c.written.isEmpty()) {
            EXPECT_EQ(fileBytes(c.written), sorvane::app::encodeScript(w->SqlEdit->toPlainText())) << c.name;
        } else if (c.hasFile) {
            EXPECT_EQ(fileBytes(filePath), sorvane::app::encodeScript(QStringLiteral("old"))) << c.name;
        }
    }
}

TEST_F(ScriptWindow, CloseWithoutChangeAsksNothing)
{
    auto w = window(QStringLiteral("无标题1"));
    TCloseAction action = TCloseAction::Minimize;
    w->FormClose(action);
    EXPECT_EQ(action, TCloseAction::Free);
    // Starts false, so the handler itself has to allow the close.
    bool canClose = false;
    w->FormCloseQuery(canClose);
    EXPECT_TRUE(canClose);
}

TEST_F(ScriptWindow, YesWithWriteFailureKeepsTheWindowOpen)
{
    // The file is set by hand as present, so Yes goes straight to a write that fails.
    auto w = window(unwritable());
    w->HasFile = true;
    type(*w, QStringLiteral("keep me"));
    dialogs.answers.push_back(Answer::Yes);
    TCloseAction action = TCloseAction::Minimize;
    EXPECT_THROW(w->FormClose(action), sorvane::data::DataError);
    // The action must already be None when the exception leaves FormClose, or a caller that
    // catches it would see the starting value.
    EXPECT_EQ(action, TCloseAction::None);
    EXPECT_TRUE(w->Modified);
}

// Uses the real close() of a shown widget rather than calling the handler, so the action has to
// decide whether the window lives.
TEST_F(ScriptWindow, ClosingTheWindowHonoursTheAnswer)
{
    struct Case {
        Answer answer;
        bool saveDialog; // Yes on an untitled window: its save dialog is cancelled
        bool stays;
    } cases[] = {{Answer::Cancel, false, true}, {Answer::No, false, false}, {Answer::Yes, true, true}};
    for (const Case& c : cases) {
        // A window that closes deletes itself, so a smart pointer would delete it twice. QPointer
        // does not own it and turns null when it is destroyed.
        QPointer<TViewForm> w = new TViewForm(database.get(), QStringLiteral("无标题1"), dialogs);
        w->show();
        type(*w, QStringLiteral("abc"));
        dialogs.answers.push_back(c.answer);
        if (c.saveDialog)
            dialogs.saveNames.push_back(std::nullopt);
        w->close();
        // Deferred deletion waits for an event loop, which this test does not run, so the pending
        // deletions are delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(!w.isNull(), c.stays);
        EXPECT_TRUE(dialogs.saveNames.empty());
        if (w) {
            EXPECT_TRUE(w->Modified);
            EXPECT_EQ(w->SqlEdit->toPlainText(), QStringLiteral("abc"));
            // A window that stayed open is still owned by the test and must go before the database
            // does.
            delete w.data();
        }
    }
}

// Qt's toPlainText() turns U+00A0 into an ordinary space, so saving cannot rely on it alone.
TEST_F(ScriptWindow, NoBreakSpaceIsWrittenAsTyped)
{
    auto w = window(QStringLiteral("无标题1"));
    type(*w, QStringLiteral("a\u00A0b"));
    const QString path = dir.filePath(QStringLiteral("nbsp.sql"));
    dialogs.saveNames.push_back(path);
    w->Save();
    // After the mark FFFE come 6100, A000 and 6200; an ordinary space would show as 2000 in the
    // middle.
    EXPECT_EQ(fileBytes(path), QByteArray::fromHex("fffe6100a0006200"));
}
