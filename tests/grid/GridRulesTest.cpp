// The grid's rules without a widget: sort-string edits, markers, clipboard
// texts, trimming and widths, freeze counts.
#include "grid/GridRules.h"

#include <gtest/gtest.h>

using namespace sorvane::grid;

namespace {

const QString Up = QString(AscendingMark);
const QString Down = QString(DescendingMark);

// One click on a title: the sort string before it, the clicked column's key, and the string and
// marker expected afterwards.
struct SortCase {
    const char* name;
    QString current;
    QString key;
    QString expectedSort;
    QChar expectedMarker;
};

// The cases pin a plain text search, not a parse. A key not found in the string replaces it and
// sorts ascending. A key found appends " DESC", or, if "DESC" is already there, deletes its first
// occurrence and returns to ascending. That is why "DESCR" clicked twice becomes "R".
TEST(TitleClickSort, EditsTheSortStringByItsText)
{
    const SortCase cases[] = {
        {"empty sorts by the key", "", "PRICE", "PRICE", AscendingMark},
        {"key present appends DESC", "PRICE", "PRICE", "PRICE DESC", DescendingMark},
        {"DESC present is deleted, its blank stays", "PRICE DESC", "PRICE", "PRICE ", AscendingMark},
        {"each return keeps one more blank", "PRICE ", "PRICE", "PRICE  DESC", DescendingMark},
        {"other key sorts by that alone", "PRICE DESC", "QTY", "QTY", AscendingMark},
        {"key inside a longer name counts", "PRICE", "PRI", "PRICE DESC", DescendingMark},
        {"key inside, DESC deleted again", "PRICE DESC", "PRI", "PRICE ", AscendingMark},
        {"DESCR first click", "", "DESCR", "DESCR", AscendingMark},
        {"DESC found inside DESCR", "DESCR", "DESCR", "R", AscendingMark},
        {"search is case-sensitive", "PRICE", "price", "price", AscendingMark},
        {"lower-case desc is no DESC", "PRICE desc", "PRICE", "PRICE desc DESC", DescendingMark},
        {"first DESC only", "A DESC, B DESC", "B", "A , B DESC", AscendingMark},
        {"empty key never occurs", "PRICE", "", "", AscendingMark},
        {"empty key on empty string", "", "", "", AscendingMark},
        {"non-ASCII names compared exactly", "客户 DESC", "客户", "客户 ", AscendingMark},
    };
    for (const SortCase& c : cases) {
        const SortEdit e = titleClickSort(c.current, c.key);
        EXPECT_EQ(e.sort, c.expectedSort) << c.name;
        EXPECT_EQ(e.marker, c.expectedMarker) << c.name;
    }
}

TEST(TitleClickSort, RepeatedClicksAlternateAndGrowBlanks)
{
    QString sort;
    // Deleting "DESC" leaves the blank before it, and the next click appends another blank with
    // the word. The string thus grows by one blank with every two clicks: "PRICE " on the third,
    // "PRICE  DESC" on the fourth.
    const QStringList expected = {"PRICE", "PRICE DESC", "PRICE ", "PRICE  DESC", "PRICE  "};
    const QString markers = Up + Down + Up + Down + Up;
    for (int i = 0; i < expected.size(); ++i) {
        const SortEdit e = titleClickSort(sort, "PRICE");
        EXPECT_EQ(e.sort, expected[i]) << i;
        EXPECT_EQ(e.marker, markers[i]) << i;
        // The result is fed back in, so one wrong step also upsets the clicks after it.
        sort = e.sort;
    }
}

// A marker counts at the very start, and one is taken off at most: Up, Down, "X" keeps its Down,
// and a marker at the end stays.
TEST(SortMarks, OneLeadingMarkerIsRemoved)
{
    const struct {
        QString caption, expected;
    } cases[] = {
        {Up + "PRICE", "PRICE"},
        {Down + "PRICE", "PRICE"},
        {Up + Down + "X", Down + "X"},
        {"PRICE" + Up, "PRICE" + Up},
        {"PRICE", "PRICE"},
        {"", ""},
        {Up, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withoutSortMark(c.caption), c.expected) << c.caption.toStdString();
}

TEST(ClipboardText, CopyEndsEveryValueWithCrLf)
{
    // CR LF closes a value instead of separating two, so a single value has it as well, an empty
    // value still makes a line, and no values give no text.
    EXPECT_EQ(copyText({"x"}).toUtf8(), QByteArray("x\r\n"));
    EXPECT_EQ(copyText({"2", "5", "9"}).toUtf8(), QByteArray("2\r\n5\r\n9\r\n"));
    EXPECT_EQ(copyText({}).toUtf8(), QByteArray());
    EXPECT_EQ(copyText({"", "a"}).toUtf8(), QByteArray("\r\na\r\n"));
}

TEST(ClipboardText, CopyRowsIsTabAfterEveryFieldAndALoneCr)
{
    const QByteArray tenBytes = copyRowsText({"A", "B"}, {{"1", "x"}}).toUtf8();
    // A tab follows the last field too, and a lone CR ends the row. Heading and data row take 5
    // bytes each, which makes the 10 checked next.
    EXPECT_EQ(tenBytes, QByteArray("A\tB\t\r1\tx\t\r"));
    EXPECT_EQ(tenBytes.size(), 10);
    // Without rows the heading is left out as well.
    EXPECT_EQ(copyRowsText({"A", "B"}, {}), QString());
    // A sort marker in a caption is copied along with it, not stripped.
    EXPECT_EQ(copyRowsText({Up + "A"}, {{"1"}, {"2"}}).toUtf8(), (Up + "A\t\r1\t\r2\t\r").toUtf8());
}

TEST(ClipboardText, NothingIsQuotedAndANulEndsTheText)
{
    EXPECT_EQ(copyRowsText({"T"}, {{"tab\there"}, {"line one\r\nline two"}, {"\"q\""}}).toUtf8(),
              QByteArray("T\t\rtab\there\t\rline one\r\nline two\t\r\"q\"\t\r"));
    // The cut at the NUL takes everything behind it: the rest of that value, its CR LF and the
    // value "ef".
    EXPECT_EQ(copyText({QString("ab") + QChar(0) + "cd", "ef"}).toUtf8(), QByteArray("ab"));
    EXPECT_EQ(copyRowsText({"A"}, {{"1"}, {QString("x") + QChar(0)}}).toUtf8(), QByteArray("A\t\r1\t\rx"));
}

TEST(Widths, TrimmingRemovesControlsAndBlanksAtTheEndsOnly)
{
    const struct {
        QString text, expected;
    } cases[] = {
        {"  padded  ", "padded"},
        {"\t\r\nx y\r\n", "x y"},
        {QString(QChar(1)) + "a" + QChar(31), "a"},
        {"   ", ""},
        {"", ""},
        {"中 文", "中 文"},
        {QString(QChar(0x3000)) + "全角", QString(QChar(0x3000)) + "全角"}, // only up to U+0020
    };
    for (const auto& c : cases)
        EXPECT_EQ(trimControls(c.text).toString(), c.expected) << c.text.toStdString();
}

TEST(Widths, WiderOfValueAndCaptionPlusFive)
{
    // The larger width wins and 5 is added once: 10 and 40 give 45, and two zero widths still give
    // 5.
    const struct {
        int value, caption, expected;
    } cases[] = {{10, 40, 45}, {40, 10, 45}, {30, 30, 35}, {0, 0, 5}, {0, 12, 17}};
    for (const auto& c : cases)
        EXPECT_EQ(autoColumnWidth(c.value, c.caption), c.expected);
}

TEST(Freeze, CountAndItsBounds)
{
    // A first argument above zero is the answer, as 2 is for (2, 5). At zero or below, the second
    // one is used instead.
    EXPECT_EQ(freezeCount(0, 3), 3);
    EXPECT_EQ(freezeCount(-2, 1), 1);
    EXPECT_EQ(freezeCount(2, 5), 2);
    // Accepted counts run from 0 to one below the total, so with 3 columns 2 is the most that can
    // be fixed and one column is left to scroll.
    EXPECT_TRUE(fixedCountAccepted(0, 3));
    EXPECT_TRUE(fixedCountAccepted(2, 3));
    EXPECT_FALSE(fixedCountAccepted(3, 3));
    EXPECT_FALSE(fixedCountAccepted(-1, 3));
}

} // namespace
