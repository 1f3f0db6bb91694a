// The grid's own drawing, checked on the grid rendered offscreen into an
// image: edge strokes, frozen cells, titles on one line with an ellipsis.
#include "GridTestSupport.h"

#include "dialogs/ScriptedDialogs.h"
#include "grid/YDBgrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace sorvane;
using namespace sorvane::grid;
using namespace sorvane::grid::test;

namespace {

const QColor Silver(192, 192, 192);
const QColor Marker(255, 0, 255); // a highlighted-text colour that no cell uses otherwise

class GridDrawing : public ::testing::Test {
protected:
    // Sets the palette on the application, not on the grid, so it reaches beyond this test until
    // TearDown puts the saved one back.
    void SetUp() override
    {
        QPalette p = grid.palette();
        p.setColor(QPalette::HighlightedText, Marker);
        QApplication::setPalette(p);
        grid.setDialogs(&dialogs);
        grid.setOptions(GridOption::dgEditing | GridOption::dgTitles | GridOption::dgIndicator
                        | GridOption::dgColumnResize | GridOption::dgColLines | GridOption::dgRowLines
                        | GridOption::dgTabs | GridOption::dgMultiSelect);
        grid.setFixedColor(Silver);
        grid.setDataSet(&ds);
        grid.resize(600, 300);
        grid.show();
    }
    void TearDown() override { QApplication::setPalette(saved); }

    // Grabs the whole widget, titles included. The tests use widget coordinates as pixel
    // positions, which holds at a device pixel ratio of 1.
    QImage render() { return grid.grab().toImage(); }
    // A cell's rectangle in the grid's own coordinates.
    QRect cellRect(int row, int rawColumn)
    {
        // visualRect answers in viewport coordinates; the shift below moves the rectangle past the
        // titles to where the cell lies in render(). Raw column 0 is the indicator, so Columns(0)
        // is raw column 1.
        const QRect r = grid.visualRect(grid.model()->index(row, rawColumn));
        return r.translated(grid.viewport()->mapTo(&grid, QPoint(0, 0)));
    }
    QRect titleRect(int rawColumn)
    {
        QHeaderView* h = grid.horizontalHeader();
        const QRect r(h->sectionViewportPosition(rawColumn), 0, h->sectionSize(rawColumn), h->height());
        return r.translated(h->viewport()->mapTo(&grid, QPoint(0, 0)));
    }
    // The limit leaves the fixture's own colours out: Silver has a qGray of 192 and Marker one of
    // 127, so strokes and title backgrounds do not count as text.
    static bool dark(QRgb px) { return qGray(px) < 110; }

    // Taken while the fixture is being constructed, before SetUp replaces the application's
    // palette.
    QPalette saved = QApplication::palette();
    dialogs::ScriptedDialogs dialogs;
    data::DataSet ds;
    // Declared last and so destroyed first, while the dialogs and the data set it was given
    // pointers to still exist.
    TYDBgrid grid;
};

TEST_F(GridDrawing, EveryCellBelowTheTitlesHasHighlightedTextAlongLeftAndTop)
{
    // Empty values keep glyphs away from the sampled pixels.
    ds.openResult(textResult({"A", "B"}, {{"", ""}, {"", ""}, {"", ""}}));
    const QImage img = render();
    for (int row : {0, 2}) {
        for (int raw : {0, 1, 2}) { // the indicator cells too
            const QRect c = cellRect(row, raw);
            EXPECT_EQ(QColor(img.pixel(c.left(), c.top() + c.height() / 2)), Marker) << row << "," << raw;
            EXPECT_EQ(QColor(img.pixel(c.left() + c.width() / 2, c.top())), Marker) << row << "," << raw;
            // the stroke is one pixel: the inside stays the cell's own
            EXPECT_NE(QColor(img.pixel(c.left() + 2, c.top() + c.height() / 2)), Marker);
        }
    }
    // The title row's top-left edge is drawn in the fixed colour.
    const QRect t = titleRect(1);
    EXPECT_EQ(QColor(img.pixel(t.left(), t.top() + t.height() / 2)), Silver);
    EXPECT_EQ(QColor(img.pixel(t.left() + t.width() / 2, t.top())), Silver);
}

TEST_F(GridDrawing, AFrozenCellLooksLikeTheSameCellBeforeTheFreeze)
{
    ds.openResult(textResult({"A", "B", "C"}, {{"", "", ""}, {"", "", ""}}));
    // NoUpdate moves the current cell without touching the selection. Raw column 2 is B, and the
    // freeze is expected to take in what lies left of it: the indicator and A.
    grid.selectionModel()->setCurrentIndex(grid.model()->index(0, 2), QItemSelectionModel::NoUpdate);
    grid.Columns(0).setColor(QColor(10, 120, 200));
    grid.selectRowAt(1);
    // The rectangles are taken once, before the freeze, and reused afterwards, so the test also
    // relies on the frozen cells staying where they were.
    const QRect plain = cellRect(0, 1);
    const QRect selected = cellRect(1, 1);
    const QPoint inPlain = plain.center();
    const QPoint inSelected = selected.center();
    const QImage before = render();

    grid.FreezeColsClick();
    // Stops here if nothing was frozen, since two equal images would then prove nothing.
    ASSERT_EQ(grid.FixedCols(), 2);
    const QImage after = render();
    EXPECT_EQ(QColor(after.pixel(inPlain)), QColor(10, 120, 200));
    EXPECT_EQ(after.pixel(inPlain), before.pixel(inPlain));
    EXPECT_EQ(after.pixel(inSelected), before.pixel(inSelected));
    EXPECT_NE(QColor(after.pixel(inPlain)), Silver);
}

TEST_F(GridDrawing, ALongTitleEndsInAnEllipsisOnOneLine)
{
    ds.openResult(textResult({"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "B"}, {{"", ""}}));
    // Far too narrow for the row of W's, so the title has to be shortened.
    grid.Columns(0).setWidth(90);
    const QImage img = render();
    const QRect t = titleRect(1);
    const QFontMetrics fm(grid.TitleFont());
    // Text from 2 px in, at the top: find its dark pixels.
    int first = -1, last = -1;
    // Walks the pixel columns from left to right, so first ends up as the leftmost column with ink
    // and last as the rightmost.
    for (int x = t.left(); x < t.left() + t.width(); ++x)
        for (int y = t.top() + 2; y < t.top() + 2 + fm.height(); ++y)
            if (dark(img.pixel(x, y))) {
                if (first < 0)
                    first = x;
                last = x;
            }
    ASSERT_GE(first, t.left() + 2);
    ASSERT_GT(last, first);
    // The last glyph is the ellipsis: three dots low in the line, nothing in its upper half.
    const int ascentTop = t.top() + 2;
    const int middle = t.top() + 2 + fm.ascent() / 2;
    bool upper = false;
    // Looks at the last two inked columns, from the top of the text down to half the ascent. With
    // an ascent of 12 that is the first 6 pixel rows of the line.
    for (int x = last - 1; x <= last; ++x)
        for (int y = ascentTop; y < middle; ++y)
            upper = upper || dark(img.pixel(x, y));
    EXPECT_FALSE(upper) << "a cut 'W' would reach the upper half; the ellipsis does not";
}

TEST_F(GridDrawing, ACaptionWithALineBreakStaysOnOneLine)
{
    ds.openResult(textResult({"HH", "B"}, {{"", ""}}));
    grid.Columns(0).setCaption("HHHH\nHHHH");
    grid.Columns(0).setWidth(300);
    // Leaves room for a second line, so a title that wraps would show up in lowest instead of
    // being clipped.
    grid.horizontalHeader()->setFixedHeight(60);
    const QImage img = render();
    const QRect t = titleRect(1);
    const QFontMetrics fm(grid.TitleFont());
    int lowest = -1, rightmost = -1;
    for (int x = t.left() + 1; x < t.left() + t.width() - 1; ++x)
        for (int y = t.top() + 1; y < t.top() + t.height() - 1; ++y)
            if (dark(img.pixel(x, y))) {
                lowest = std::max(lowest, y);
                rightmost = std::max(rightmost, x);
            }
    ASSERT_GE(lowest, 0);
    EXPECT_LT(lowest, t.top() + 2 + fm.height()) << "nothing below the first line";
    // A single half is four letters wide. Ink beyond the width of "HHHH HH" therefore has to come
    // from the second half standing on the same line.
    EXPECT_GT(rightmost - t.left(), fm.horizontalAdvance("HHHH HH")) << "both halves on the one line";
}

TEST_F(GridDrawing, IndicatorTitleAndEmptyCaptionGetNoTextOfTheirOwn)
{
    ds.openResult(textResult({"A", "B"}, {{"", ""}}));
    grid.Columns(0).setCaption("");
    const QImage img = render();
    // Raw column 0 is the indicator's title. Raw column 1 is A with its caption cleared, where the
    // field name must not step in.
    for (int raw : {0, 1}) {
        const QRect t = titleRect(raw);
        bool any = false;
        for (int x = t.left() + 2; x < t.right() - 1; ++x)
            for (int y = t.top() + 2; y < t.bottom() - 1; ++y)
                any = any || dark(img.pixel(x, y));
        EXPECT_FALSE(any) << raw;
    }
}

} // namespace

TEST_F(GridDrawing, ColumnSizedToItsWidestValueShowsThatValueWhole)
{
    // Two values of one width: one whole, one ending in an ellipsis if the
    // cell's text margins ate the 5 spare pixels.
    const QString value = QStringLiteral("MMMMMMMMMMMM");
    ds.openResult(textResult({"A"}, {{value}, {value}}));
    grid.AutoSizeColumns();
    const QImage img = render();
    const QRect c = cellRect(0, 1);
    int first = -1, last = -1;
    // Once a pixel column has shown ink, the rest of it can't change first or last, so the inner
    // loop is left early.
    for (int x = c.left() + 1; x < c.right(); ++x)
        for (int y = c.top() + 1; y < c.bottom(); ++y)
            if (dark(img.pixel(x, y))) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    ASSERT_GE(first, 0) << "no text drawn";
    // Both end columns hold ink, hence the 1. The text's advance also includes the blank space
    // beside the outer glyphs, so the comparison below allows 3 pixels less.
    const int inkWidth = last - first + 1;
    const int textWidth = QFontMetrics(grid.Columns(0).font()).horizontalAdvance(value);
    EXPECT_GE(inkWidth, textWidth - 3) << "the text was cut short";
    EXPECT_LE(first - c.left(), 4) << "the text starts near the cell's left edge";
}

TEST_F(GridDrawing, TheCurrentRowShowsItsMarkerInTheIndicatorColumn)
{
    ds.openResult(textResult({"A"}, {{"1"}, {"2"}, {"3"}}));
    // Record numbers start at 0, so this is the middle row, with a row on either side to show that
    // the marker appears in neither.
    ds.setRecNo(1);
    const QImage img = render();
    // Counts dark pixels inside the cell, leaving out its outermost pixels, where the edge strokes
    // and grid lines run.
    const auto inkIn = [&](const QRect& c) {
        int n = 0;
        for (int x = c.left() + 1; x < c.right(); ++x)
            for (int y = c.top() + 1; y < c.bottom(); ++y)
                n += dark(img.pixel(x, y)) ? 1 : 0;
        return n;
    };
    EXPECT_GT(inkIn(cellRect(1, 0)), 3) << "the current row's marker";
    EXPECT_EQ(inkIn(cellRect(0, 0)), 0);
    EXPECT_EQ(inkIn(cellRect(2, 0)), 0);
}
