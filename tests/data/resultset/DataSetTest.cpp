// The data set the grid reads: navigation, bookmarks across sorts, the sort
// string and the nesting of disabled controls, on results built in memory.
#include "data/resultset/DataSet.h"
#include "data/core/DataError.h"
#include "data/resultset/ResultTable.h"

#include <gtest/gtest.h>

using namespace sorvane::data;

namespace {

ResultField fieldOf(const QString& name, FieldType type, int size = 0)
{
    ResultField f;
    f.fieldName = name;
    f.def.name = name;
    f.def.dataType = type;
    f.def.size = size;
    return f;
}

// NAME, PRICE, QTY: a small price list with ties and a NULL.
std::unique_ptr<ResultTable> priceList()
{
    ResultBuilder b({fieldOf("NAME", FieldType::ftWideString, 20), fieldOf("PRICE", FieldType::ftFloat),
                     fieldOf("QTY", FieldType::ftInteger)});
    b.addRow({QString("pear"), 3.5, 10});
    b.addRow({QString("Apple"), 1.25, 30});
    b.addRow({QString("fig"), 3.5, 20});
    b.addRow({QString("apple"), QVariant(), 30});
    b.addRow({QString("Banana"), 0.5, 10});
    return b.finish();
}

QStringList column(const DataSet& ds, int c)
{
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.editText(r, c);
    return out;
}

struct Counter {
    int n = 0;
    int count() const { return n; }
};

} // namespace

TEST(DataSet, NavigationFollowsTheFirstNextEofProtocol)
{
    DataSet ds;
    EXPECT_FALSE(ds.active());
    EXPECT_EQ(ds.recNo(), -1);
    EXPECT_TRUE(ds.eof());
    ds.openResult(priceList());
    ASSERT_TRUE(ds.active());
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(ds.fieldCount(), 3);
    EXPECT_EQ(ds.fieldIndex("price"), 1);
    EXPECT_EQ(ds.fieldIndex("nope"), -1);

    ds.first();
    QStringList visited;
    while (!ds.eof()) {
        visited << ds.editText(ds.recNo(), 0);
        ds.next();
    }
    EXPECT_EQ(visited, QStringList({"pear", "Apple", "fig", "apple", "Banana"}));
    EXPECT_EQ(ds.recNo(), 4);
    ds.prior();
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_FALSE(ds.eof());
    ds.moveBy(-10);
    EXPECT_EQ(ds.recNo(), 0);
    EXPECT_TRUE(ds.bof());
    ds.setRecNo(99);
    EXPECT_EQ(ds.recNo(), 4);

    ds.close();
    EXPECT_FALSE(ds.active());
    EXPECT_EQ(ds.recordCount(), 0);
    EXPECT_EQ(ds.recNo(), -1);
}

TEST(DataSet, EmptyResultIsAtEofAtOnce)
{
    DataSet ds;
    ResultBuilder b({fieldOf("A", FieldType::ftInteger)});
    ds.openResult(b.finish());
    EXPECT_TRUE(ds.active());
    EXPECT_TRUE(ds.isEmpty());
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.recNo(), -1);
    EXPECT_EQ(ds.bookmark(), NoBookmark);
    ds.setSort("A DESC"); // sorting nothing is fine
}

struct SortCase {
    const char* sort;
    QStringList names;
};

void PrintTo(const SortCase& c, std::ostream* os) { *os << '"' << c.sort << '"'; }

class SortString : public ::testing::TestWithParam<SortCase> {};

TEST_P(SortString, OrdersRowsStablyByTheNamedFields)
{
    DataSet ds;
    ds.openResult(priceList());
    ds.setSort(GetParam().sort);
    EXPECT_EQ(column(ds, 0), GetParam().names) << GetParam().sort;
    EXPECT_EQ(ds.sort(), QString(GetParam().sort));
}

INSTANTIATE_TEST_SUITE_P(DataSet, SortString,
                         ::testing::Values(
                             // NULL first; ties (pear, fig at 3.5) keep the result's order.
                             SortCase{"PRICE", {"apple", "Banana", "Apple", "pear", "fig"}},
                             SortCase{"PRICE DESC", {"pear", "fig", "Apple", "Banana", "apple"}},
                             SortCase{"PRICE ", {"apple", "Banana", "Apple", "pear", "fig"}},
                             SortCase{"PRICE  DESC", {"pear", "fig", "Apple", "Banana", "apple"}},
                             SortCase{"  price   asc ", {"apple", "Banana", "Apple", "pear", "fig"}},
                             // Text ignores case; Apple and apple tie and keep their order.
                             SortCase{"NAME", {"Apple", "apple", "Banana", "fig", "pear"}},
                             SortCase{"QTY, PRICE DESC", {"pear", "Banana", "fig", "Apple", "apple"}},
                             SortCase{"QTY DESC,NAME DESC", {"Apple", "apple", "fig", "pear", "Banana"}},
                             SortCase{"[QTY] DESC , [NAME]", {"Apple", "apple", "fig", "Banana", "pear"}},
                             SortCase{"", {"pear", "Apple", "fig", "apple", "Banana"}},
                             SortCase{"   ", {"pear", "Apple", "fig", "apple", "Banana"}}));

TEST(DataSet, EmptySortRestoresTheResultsOwnOrder)
{
    DataSet ds;
    ds.openResult(priceList());
    ds.setSort("NAME DESC");
    ds.setSort("");
    EXPECT_EQ(column(ds, 0), QStringList({"pear", "Apple", "fig", "apple", "Banana"}));
}

TEST(DataSet, SortRefusesUnknownFieldsAndClosedSets)
{
    DataSet ds;
    EXPECT_THROW(ds.setSort("PRICE"), DataError);
    ds.openResult(priceList());
    try {
        ds.setSort("PRICE, R DESC");
        FAIL() << "unknown field accepted";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().contains(u"“R”")) << e.message().toStdString();
    }
    // A refused sort leaves the order as it was.
    EXPECT_EQ(column(ds, 0), QStringList({"pear", "Apple", "fig", "apple", "Banana"}));
    EXPECT_THROW(ds.setSort("PRICE,,QTY"), DataError);
}

TEST(DataSet, BookmarksFollowTheirRowsAcrossSorts)
{
    DataSet ds;
    ds.openResult(priceList());
    ds.setRecNo(2); // fig
    const Bookmark fig = ds.bookmark();
    const Bookmark banana = ds.bookmarkAt(4);
    EXPECT_LT(ds.compareBookmarks(fig, banana), 0);

    ds.setSort("NAME");
    EXPECT_EQ(ds.editText(ds.recNo(), 0), "fig") << "the current row stays current";
    EXPECT_EQ(ds.rowOf(fig), 3);
    EXPECT_EQ(ds.rowOf(banana), 2);
    EXPECT_GT(ds.compareBookmarks(fig, banana), 0) << "compared in the current order";
    EXPECT_EQ(ds.compareBookmarks(fig, fig), 0);

    ds.first();
    ds.gotoBookmark(banana);
    EXPECT_EQ(ds.editText(ds.recNo(), 0), "Banana");
    ds.gotoBookmark(NoBookmark); // ignored
    EXPECT_EQ(ds.editText(ds.recNo(), 0), "Banana");
    EXPECT_THROW(ds.gotoBookmark(99), DataError);

    ds.close();
    EXPECT_FALSE(ds.bookmarkValid(fig));
    EXPECT_THROW(ds.gotoBookmark(fig), DataError);
}

TEST(DataSet, DisabledControlsNestAndRefreshOnceAtTheLastEnable)
{
    DataSet ds;
    Counter opened, current, reordered, refreshed;
    QObject::connect(&ds, &DataSet::opened, [&] { ++opened.n; });
    QObject::connect(&ds, &DataSet::currentChanged, [&] { ++current.n; });
    QObject::connect(&ds, &DataSet::reordered, [&] { ++reordered.n; });
    QObject::connect(&ds, &DataSet::refreshed, [&] { ++refreshed.n; });

    ds.disableControls();
    ds.disableControls();
    EXPECT_TRUE(ds.controlsDisabled());
    ds.openResult(priceList());
    ds.next();
    ds.setSort("NAME");
    ds.enableControls();
    EXPECT_TRUE(ds.controlsDisabled());
    EXPECT_EQ(refreshed.count(), 0);
    EXPECT_EQ(opened.count() + current.count() + reordered.count(), 0) << "no signal while disabled";
    ds.enableControls();
    EXPECT_FALSE(ds.controlsDisabled());
    EXPECT_EQ(refreshed.count(), 1);
    ds.enableControls(); // unmatched: nothing
    EXPECT_EQ(refreshed.count(), 1);

    ds.next();
    EXPECT_EQ(current.count(), 1);
    ds.setSort("PRICE");
    EXPECT_EQ(reordered.count(), 1);
}

TEST(DataSet, FieldDefsCarryTheBuildersFields)
{
    DataSet ds;
    ds.openResult(priceList());
    const auto defs = ds.fieldDefs();
    ASSERT_EQ(defs.size(), 3u);
    EXPECT_EQ(defs[0].name, "NAME");
    EXPECT_EQ(defs[0].dataType, FieldType::ftWideString);
    EXPECT_EQ(defs[0].size, 20);
    EXPECT_EQ(ds.field(2).fieldName, "QTY");
    EXPECT_THROW(ds.field(3), DataError);
}
