// Word completion driven through the real query window: key events and mouse
// clicks into the editor and the list, on the vocabulary of schema-edge.mdb.
#include "app/ConnectionInfo.h"
#include "app/queryView.h"
#include "app/rules/Completion.h"
#include "app/sqlKeywords.h"
#include "support/Fixtures.h"
#include "support/QtPrinters.h"

#include "dialogs/ScriptedDialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStringListModel>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <gtest/gtest.h>
#include <memory>

using sorvane::completion::matches;

namespace {

// A double-click as the widget receives it. Sent straight to the widget, so
// that no earlier click of the test run can make it look like part of another.
void doubleClick(QWidget* target, QPoint at)
{
    const QPointF local(at);
    // Both positions describe the same point, one relative to the widget and one on the screen.
    const QPointF global(target->mapToGlobal(at));
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        // A release reports no button as held, while the event still names the left button as its
        // cause.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, local, global, Qt::LeftButton, held, Qt::NoModifier);
        // sendEvent() delivers before it returns and doesn't take ownership, so an event on the
        // stack will do.
        QApplication::sendEvent(target, &event);
    }
}

class CompletionWidget : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The keywords and dialogs come first because the database object is built on them;
        // teardown deletes in the opposite order.
        keywords_ = new TSQLKeyWords;
        loadDialogs_ = new sorvane::dialogs::ScriptedDialogs;
        database_ = new TConnectionInfo(sorvane::test::fixture("schema-edge.mdb"), *keywords_, *loadDialogs_);
    }
    static void TearDownTestSuite()
    {
        delete database_;
        delete loadDialogs_;
        delete keywords_;
    }

    void SetUp() override
    {
        form_ = std::make_unique<TViewForm>(database_, QStringLiteral("无标题1"), dialogs_);
        // A fixed size keeps the wrapping and the list's place independent of the desktop.
        form_->resize(800, 600);
        form_->show();
        QApplication::setActiveWindow(form_.get());
        // Keyboard focus needs an active window, so without this the key events in the tests would
        // prove nothing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
        edit()->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(edit()->hasFocus());
    }

    QPlainTextEdit* edit() const { return form_->SqlEdit; }
    QListView* list() const { return form_->ListBox1; }
    // Rows are looked up in the model, so they can be named even while the list is hidden.
    QModelIndex entryAt(int row) const { return form_->CompletionItems->index(row); }
    // visualRect() is in viewport coordinates, which is why clicks are sent to the list's viewport
    // and not to the list.
    QPoint centreOf(int row) const { return list()->visualRect(entryAt(row)).center(); }
    const QStringList& vocabulary() const { return database_->WordList; }

    void type(const QString& text) { QTest::keyClicks(edit(), text); }
    // A character that has no key of its own (a Chinese one, say), as the
    // editor receives it: a key press that carries only its text.
    void typeText(const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(edit(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(edit(), &release);
    }
    void key(QWidget* target, Qt::Key k) { QTest::keyClick(target, k); }

    QStringList offered() const { return form_->CompletionItems->stringList(); }

    // Asks for the list's own hidden flag, which doesn't depend on whether its parents are on
    // screen.
    bool shown() const { return !list()->isHidden(); }

    QString selectedEntry() const
    {
        const QModelIndexList selected = list()->selectionModel()->selectedIndexes();
        return selected.isEmpty() ? QString() : selected.first().data().toString();
    }

    // Moves the list's selection with its own arrow keys to `entry`.
    void chooseInList(const QString& entry)
    {
        // Down in the editor moves the focus to the list and selects its first entry, so the walk
        // starts at row 0.
        key(edit(), Qt::Key_Down);
        ASSERT_TRUE(list()->hasFocus());
        // Bounded by the row count, so a missing entry ends in the failed assertion below and not
        // in an endless loop.
        for (int i = 0; i < form_->CompletionItems->rowCount() && selectedEntry() != entry; ++i)
            key(list(), Qt::Key_Down);
        ASSERT_EQ(selectedEntry(), entry);
    }

    QString firstLine() const { return edit()->document()->firstBlock().text(); }

    static inline TSQLKeyWords* keywords_ = nullptr;
    static inline sorvane::dialogs::ScriptedDialogs* loadDialogs_ = nullptr;
    static inline TConnectionInfo* database_ = nullptr;
    // Declared before form_, so the window is destroyed before the dialogs it was given.
    sorvane::dialogs::ScriptedDialogs dialogs_;
    std::unique_ptr<TViewForm> form_;
};

TEST_F(CompletionWidget, ListSettings)
{
    EXPECT_TRUE(list()->isHidden());
    EXPECT_EQ(list()->size(), QSize(249, 145));
    // Fixes the coordinate system: the positions expected in the other tests are relative to this
    // parent.
    EXPECT_EQ(list()->parentWidget(), form_->client());
    EXPECT_FALSE(list()->accessibleName().isEmpty());
    EXPECT_EQ(list()->palette().color(QPalette::Base), QColor(192, 220, 192));
    EXPECT_EQ(list()->frameShadow(), QFrame::Plain);
    type("s");
    // Rows have no geometry until the list has been laid out.
    QApplication::processEvents();
    EXPECT_EQ(list()->visualRect(entryAt(0)).height(), 13);
    // Filling the list must not resize it.
    EXPECT_EQ(list()->size(), QSize(249, 145));
}

TEST_F(CompletionWidget, TypingSelFollowsCaretAndOffersSelect)
{
    const struct {
        QString letter;
        QPoint corner;
        QString word;
    } steps[] = {
        {"s", {10, 20}, "S"},
        {"e", {17, 20}, "SE"},
        {"l", {24, 20}, "SEL"},
    };
    for (const auto& step : steps) {
        type(step.letter);
        EXPECT_TRUE(shown()) << step.word.toStdString();
        EXPECT_EQ(list()->pos(), step.corner) << step.word.toStdString();
        EXPECT_EQ(form_->CompletionWord, step.word);
        EXPECT_EQ(offered(), matches(vocabulary(), step.word));
        EXPECT_TRUE(edit()->hasFocus());
        EXPECT_TRUE(list()->selectionModel()->selectedIndexes().isEmpty());
    }
    EXPECT_TRUE(offered().contains("SELECT"));

    key(edit(), Qt::Key_Down);
    EXPECT_TRUE(list()->hasFocus());
    const QString first = matches(vocabulary(), "SEL").first();
    EXPECT_EQ(selectedEntry(), first);
    key(list(), Qt::Key_Return);
    EXPECT_EQ(edit()->toPlainText(), first);
    EXPECT_TRUE(form_->CompletionWord.isEmpty());
    EXPECT_TRUE(list()->isHidden());
    EXPECT_TRUE(edit()->hasFocus());
    EXPECT_EQ(edit()->textCursor().position(), first.size());
}

TEST_F(CompletionWidget, TableNameAfterBlank)
{
    type("select id from cu");
    EXPECT_EQ(form_->CompletionWord, "CU");
    ASSERT_TRUE(offered().contains("CUSTOMERS"));
    ASSERT_NO_FATAL_FAILURE(chooseInList("CUSTOMERS"));
    key(list(), Qt::Key_Return);
    EXPECT_EQ(edit()->toPlainText(), "select id from CUSTOMERS");
}

TEST_F(CompletionWidget, PositionFromLineAndColumnBeforeTheCharacter)
{
    // The caret ends on the fourth line, index 3, after twelve characters: 10 + 12 * 7 = 94 and 20
    // + 3 * 12 = 56.
    edit()->setPlainText("a\nb\nc\n123456789012");
    edit()->moveCursor(QTextCursor::End);
    type("s");
    ASSERT_TRUE(shown());
    EXPECT_EQ(list()->pos(), QPoint(94, 56));
}

TEST_F(CompletionWidget, WrappedRowsCountAsLines)
{
    // One paragraph of 1000 characters, too long for the window's width, so block numbers alone
    // would give row 0.
    edit()->setPlainText(QString("word ").repeated(200));
    edit()->moveCursor(QTextCursor::End);
    // A copy, so moving it later leaves the editor's own caret in place.
    QTextCursor probe = edit()->textCursor();
    const int top = edit()->cursorRect(QTextCursor(edit()->document())).top();
    // Counts visual rows by pixels: the distance from the top of the document to the caret,
    // divided by the height of a row.
    const int row = (edit()->cursorRect(probe).top() - top) / edit()->cursorRect(probe).height();
    ASSERT_GT(row, 0) << "the paragraph should wrap";
    const int end = probe.positionInBlock();
    // StartOfLine stops at the start of the wrapped row, not of the paragraph, so the difference
    // is the column within that row.
    probe.movePosition(QTextCursor::StartOfLine);
    const int column = end - probe.positionInBlock();

    // Typed after row and column were measured, because the list is placed by where the caret
    // stood before the letter.
    type("s");
    ASSERT_TRUE(shown());
    EXPECT_EQ(list()->pos(), QPoint(column * 7 + 10, row * 12 + 20));
}

TEST_F(CompletionWidget, FullStopSearchesWholeVocabulary)
{
    // The full stop starts a new word, and the table name in front of it doesn't narrow the
    // search.
    type("orders.na");
    EXPECT_EQ(form_->CompletionWord, "NA");
    EXPECT_EQ(offered(), matches(vocabulary(), "NA"));
    EXPECT_TRUE(offered().contains("NATURAL"));
    EXPECT_TRUE(offered().contains("NAME")); // a column of CUSTOMERS, not of ORDERS
}

TEST_F(CompletionWidget, OtherPunctuationHidesUntilAWordBreak)
{
    // The bracket joins the word, and nothing in the vocabulary starts with "COUNT(N", so there is
    // nothing to show.
    type("count(n");
    type("a");
    EXPECT_EQ(form_->CompletionWord, "COUNT(NA");
    EXPECT_TRUE(list()->isHidden());
    type("m");
    EXPECT_TRUE(list()->isHidden());
    // The blank drops the old word, and "NA" alone has matches again.
    type(" na");
    EXPECT_TRUE(shown());
    EXPECT_EQ(form_->CompletionWord, "NA");
}

TEST_F(CompletionWidget, BackspaceShortensWord)
{
    type("sel");
    key(edit(), Qt::Key_Backspace);
    EXPECT_EQ(form_->CompletionWord, "SE");
    EXPECT_EQ(offered(), matches(vocabulary(), "SE"));
    // The editor keeps the case as typed; only the word used for the search is upper-cased.
    EXPECT_EQ(edit()->toPlainText(), "se");
}

TEST_F(CompletionWidget, KeywordThatIsATableNameOfferedTwice)
{
    type("data");
    const QStringList entries = offered();
    const int at = int(entries.indexOf("DATA"));
    ASSERT_GE(at, 0);
    // Guards the access to the following entry.
    ASSERT_LT(at + 1, entries.size());
    // Next to each other, as expected of duplicates in a sorted vocabulary.
    EXPECT_EQ(entries[at + 1], "DATA");
    EXPECT_EQ(entries.count("DATA"), 2);
}

TEST_F(CompletionWidget, UpSelectsFirstEntryAndKeepsCaret)
{
    type("s");
    // From the editor, Up acts like Down and enters at the first row, not the last.
    key(edit(), Qt::Key_Up);
    EXPECT_TRUE(list()->hasFocus());
    EXPECT_EQ(list()->currentIndex().row(), 0);
    EXPECT_EQ(selectedEntry(), offered().first());
    // The key is used up by the list, so the caret stays behind the "s".
    EXPECT_EQ(edit()->textCursor().position(), 1);
}

TEST_F(CompletionWidget, EscapeInListKeepsWord)
{
    type("se");
    key(edit(), Qt::Key_Down);
    // Escape in the list only closes it. The word survives, so the next letter continues it to
    // "SEL"; Escape in the editor empties the word instead.
    key(list(), Qt::Key_Escape);
    EXPECT_TRUE(list()->isHidden());
    EXPECT_TRUE(edit()->hasFocus());
    EXPECT_EQ(form_->CompletionWord, "SE");
    type("l");
    EXPECT_TRUE(shown());
    EXPECT_EQ(form_->CompletionWord, "SEL");
    EXPECT_EQ(edit()->toPlainText(), "sel");
}

TEST_F(CompletionWidget, EscapeInEditorEmptiesWord)
{
    type("se");
    key(edit(), Qt::Key_Escape);
    EXPECT_TRUE(list()->isHidden());
    EXPECT_TRUE(form_->CompletionWord.isEmpty());
}

TEST_F(CompletionWidget, ClickInEditorHidesAndKeepsWord)
{
    type("se");
    ASSERT_TRUE(shown());
    // The click lands near the top left corner and may move the caret, but the word is not worked
    // out anew from the new place.
    QTest::mouseClick(edit()->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_TRUE(list()->isHidden());
    EXPECT_EQ(form_->CompletionWord, "SE");
    // Puts the caret back behind "se", so the text and the remembered word grow together.
    edit()->moveCursor(QTextCursor::End);
    type("l");
    EXPECT_TRUE(shown());
    EXPECT_EQ(form_->CompletionWord, "SEL");
}

TEST_F(CompletionWidget, ClickInListChoosesThatEntry)
{
    type("cu");
    QApplication::processEvents(); // let the list lay out its rows
    // Row 1 is clicked below, so two entries are needed.
    ASSERT_GE(form_->CompletionItems->rowCount(), 2);
    const QString second = entryAt(1).data().toString();
    QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, centreOf(1));
    EXPECT_TRUE(list()->hasFocus());
    // A single click only selects; the list stays open and the text is untouched until Return.
    EXPECT_TRUE(shown());
    EXPECT_EQ(selectedEntry(), second);
    EXPECT_EQ(form_->CompletionWord, "CU");
    key(list(), Qt::Key_Return);
    EXPECT_EQ(edit()->toPlainText(), second);
}

TEST_F(CompletionWidget, CaretKeysAndDeleteLeaveTheWord)
{
    type("sel");
    // None of these keys types a character, so the word stays although the caret moves away from
    // it.
    for (const Qt::Key k : {Qt::Key_Left, Qt::Key_Home, Qt::Key_End}) {
        key(edit(), k);
        EXPECT_EQ(form_->CompletionWord, "SEL") << int(k);
    }
    // Gives Delete a character to remove, the "s".
    edit()->moveCursor(QTextCursor::Start);
    // The Delete key's event carries DEL as its text on this platform.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, QString(QChar(127)));
    QApplication::sendEvent(edit(), &press);
    EXPECT_EQ(edit()->toPlainText(), "el");
    // The DEL character in the event must not be taken for typed text and join the word.
    EXPECT_EQ(form_->CompletionWord, "SEL");
}

TEST_F(CompletionWidget, EntryReplacesEndOfLineWhereverTheCaretIs)
{
    edit()->setPlainText("SELECT  FROM T");
    QTextCursor cursor = edit()->textCursor();
    cursor.setPosition(7);
    edit()->setTextCursor(cursor);
    type("na");
    ASSERT_EQ(edit()->toPlainText(), "SELECT na FROM T");
    ASSERT_NO_FATAL_FAILURE(chooseInList("NAME"));
    key(list(), Qt::Key_Return);
    EXPECT_EQ(edit()->toPlainText(), "SELECT na FROMNAME");
    EXPECT_EQ(edit()->textCursor().position(), int(QString("SELECT na FROMNAME").size()));
}

TEST_F(CompletionWidget, ReplacesOnlyTheCaretsLine)
{
    edit()->setPlainText("first\nsecond");
    edit()->moveCursor(QTextCursor::End);
    type(" cu");
    ASSERT_NO_FATAL_FAILURE(chooseInList("CUSTOMERS"));
    key(list(), Qt::Key_Return);
    EXPECT_EQ(edit()->toPlainText(), "first\nsecond CUSTOMERS");
}

TEST_F(CompletionWidget, EnterWhileOfferedInsertsLineBreakOnly)
{
    type("sel");
    ASSERT_TRUE(shown());
    // The focus is still in the editor and no entry is selected, so Return is an ordinary line
    // break, which also ends the word.
    key(edit(), Qt::Key_Return);
    EXPECT_TRUE(list()->isHidden());
    EXPECT_TRUE(form_->CompletionWord.isEmpty());
    EXPECT_EQ(edit()->toPlainText(), "sel\n");
}

// Enter, the space bar and a double-click all insert the selected entry.
TEST_F(CompletionWidget, EveryInsertionGestureInserts)
{
    enum class Gesture { Enter, Space, DoubleClick };
    for (const Gesture gesture : {Gesture::Enter, Gesture::Space, Gesture::DoubleClick}) {
        // Starts each round with an empty editor. The word needs no reset, since an insertion
        // empties it, as checked at the end of the round.
        edit()->clear();
        edit()->setFocus();
        type("cu");
        const QString first = matches(vocabulary(), "CU").first();
        key(edit(), Qt::Key_Down);
        ASSERT_EQ(selectedEntry(), first);
        switch (gesture) {
        case Gesture::Enter: key(list(), Qt::Key_Return); break;
        case Gesture::Space: key(list(), Qt::Key_Space); break;
        case Gesture::DoubleClick: {
            QApplication::processEvents(); // let the list lay out its rows
            doubleClick(list()->viewport(), centreOf(0));
            break;
        }
        }
        EXPECT_EQ(edit()->toPlainText(), first) << int(gesture);
        EXPECT_TRUE(list()->isHidden()) << int(gesture);
        EXPECT_TRUE(edit()->hasFocus()) << int(gesture);
        EXPECT_TRUE(form_->CompletionWord.isEmpty()) << int(gesture);
    }
}

TEST_F(CompletionWidget, NothingSelectedInsertsNothing)
{
    type("cu");
    list()->setFocus();
    // Taking the focus might select an entry, so the selection is cleared to be sure there is
    // none.
    list()->clearSelection();
    key(list(), Qt::Key_Return);
    EXPECT_EQ(edit()->toPlainText(), "cu");
    // Return without a selection still closes the list and gives the focus back, but text and word
    // are kept, so typing can go on.
    EXPECT_EQ(form_->CompletionWord, "CU");
    EXPECT_TRUE(list()->isHidden());
    EXPECT_TRUE(edit()->hasFocus());
}

TEST_F(CompletionWidget, ChineseNameOffered)
{
    // Sent as one key press that carries just the text, because the character has no key code for
    // keyClicks() to use.
    typeText(QString::fromUtf8("客"));
    EXPECT_EQ(edit()->toPlainText(), QString::fromUtf8("客"));
    EXPECT_EQ(form_->CompletionWord, QString::fromUtf8("客"));
    EXPECT_TRUE(offered().contains(QString::fromUtf8("客户")));
}

TEST_F(CompletionWidget, CommittedInputMethodTextFeedsTheWord)
{
    // An input method delivers its text in this event and not as key presses, so it reaches the
    // word by a separate path. Both characters arrive at once and both have to be added.
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("客户"));
    QApplication::sendEvent(edit(), &commit);
    EXPECT_EQ(edit()->toPlainText(), QString::fromUtf8("客户"));
    EXPECT_EQ(form_->CompletionWord, QString::fromUtf8("客户"));
    EXPECT_TRUE(offered().contains(QString::fromUtf8("客户")));
}

} // namespace
