#include "ReaderSupport.h"

#include <gtest/gtest.h>

using namespace sorvane;
using namespace sorvane::test;
using data::ObjectKind;

namespace {

const QStringList kJetSystem = {"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships"};

struct CatalogueCase {
    const char* file;
    int jetVersion;
    QStringList tables;
    QStringList views; // empty: not checked beyond count
    int viewCount;
    QStringList systemTables;
};

void PrintTo(const CatalogueCase& c, std::ostream* os) { *os << c.file; }

class CatalogueOf : public ::testing::TestWithParam<CatalogueCase> {};

TEST_P(CatalogueOf, ListsTablesViewsAndEngineSystemTablesInFileOrder)
{
    const CatalogueCase& c = GetParam();
    data::Catalogue cat = data::MdbReader(fixture(c.file), {}).readCatalogue();
    EXPECT_EQ(cat.jetVersion, c.jetVersion);
    EXPECT_EQ(names(cat, ObjectKind::Table), c.tables);
    EXPECT_EQ(names(cat, ObjectKind::SystemTable), c.systemTables);
    QStringList views = names(cat, ObjectKind::View);
    EXPECT_EQ(views.size(), c.viewCount) << views.join(", ").toStdString();
    for (const QString& v : c.views)
        EXPECT_TRUE(views.contains(v)) << v.toStdString();
    // Access's own tables are left out; nothing else starting with MSys shows up.
    for (const auto& o : cat.objects) {
        if (o.name.startsWith("MSys")) {
            EXPECT_TRUE(kJetSystem.contains(o.name)) << o.name.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, CatalogueOf,
    ::testing::Values(
        CatalogueCase{"schema-edge.mdb",
                      4,
                      {"Data", "Orders", "Customers", "Order Details", "Item", QString::fromUtf8("客户"), "mixedCase"},
                      {"CustomerOrders"},
                      1,
                      kJetSystem},
        CatalogueCase{"empty.mdb", 4, {}, {}, 0, kJetSystem},
        CatalogueCase{"real/nwind.mdb",
                      3,
                      {"Order Details", "Orders", "Products", "Shippers", "Categories", "Customers", "Employees",
                       "Suppliers", QString::fromUtf8("Umsätze")},
                      // All 22 saved queries return rows: select, union and crosstab queries.
                      {"Invoices", "Order Subtotals", "Ten Most Expensive Products", "Employee Sales by Country",
                       "Customers and Suppliers by City", "Quarterly Orders by Product"},
                      22,
                      kJetSystem},
        CatalogueCase{"real/v2003-test.mdb", 4, {"Table1", "Table2", "Table3", "Table4"}, {}, 0, kJetSystem},
        CatalogueCase{"real/DateTestDatabase.mdb",
                      4,
                      {"DateTest"},
                      {},
                      0,
                      kJetSystem + QStringList{"f_75A72A8786B149369D90EB962DAB8A2C_Data"}}));

TEST(Catalogue, SystemTablesComeInFileOrderBeforeUserTables)
{
    data::Catalogue cat = data::MdbReader(fixture("schema-edge.mdb"), {}).readCatalogue();
    QStringList all;
    for (const auto& o : cat.objects)
        all << o.name;
    const QStringList expected = kJetSystem + QStringList{"Data",          "Orders",        "Customers",
                                                          "Order Details", "Item",          QString::fromUtf8("客户"),
                                                          "mixedCase",     "CustomerOrders"};
    EXPECT_EQ(all, expected);
}

TEST(Catalogue, ColumnsCarryTypeSizeRequiredAndAutonumber)
{
    data::Catalogue cat = data::MdbReader(fixture("types.mdb"), {}).readCatalogue();
    const data::TableSchema* t = find(cat, "AllTypes");
    ASSERT_NE(t, nullptr);
    struct Col {
        const char* name;
        int type;
        int size;
        int precision;
        int scale;
        bool required;
        bool autoNumber;
    };
    const Col expected[] = {
        {"id", 0x04, 4, 0, 0, false, true},
        {"byte_col", 0x02, 1, 0, 0, false, false},
        {"int_col", 0x03, 2, 0, 0, false, false},
        {"long_col", 0x04, 4, 0, 0, false, false},
        {"single_col", 0x06, 4, 0, 0, false, false},
        {"double_col", 0x07, 8, 0, 0, false, false},
        {"currency_col", 0x05, 8, 0, 0, false, false},
        {"datetime_col", 0x08, 8, 0, 0, false, false},
        {"bool_col", 0x01, 0, 0, 0, false, false},
        {"text_req", 0x0A, 50, 0, 0, true, false},
        {"text_opt", 0x0A, 50, 0, 0, false, false},
        {"memo_col", 0x0C, 0, 0, 0, false, false},
        {"ole_col", 0x0B, 0, 0, 0, false, false},
        {"binary_col", 0x09, 16, 0, 0, false, false},
        {"guid_col", 0x0F, 16, 0, 0, false, false},
        {"decimal_col", 0x10, 17, 18, 4, false, false},
    };
    ASSERT_EQ(t->columns.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const auto& c = t->columns[i];
        const Col& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(c.name, QString(e.name));
        EXPECT_EQ(c.jetType, e.type);
        EXPECT_EQ(c.size, e.size);
        EXPECT_EQ(c.precision, e.precision);
        EXPECT_EQ(c.scale, e.scale);
        EXPECT_EQ(c.required, e.required);
        EXPECT_EQ(c.autoNumber, e.autoNumber);
    }
}

TEST(Catalogue, Jet3ColumnsDecodeInTheFileCodePageAndOnlyLongsAreAutonumber)
{
    data::Catalogue cat = data::MdbReader(fixture("real/nwind.mdb"), {}).readCatalogue();
    const data::TableSchema* orders = find(cat, QString::fromUtf8("Umsätze"));
    ASSERT_NE(orders, nullptr);
    ASSERT_GE(orders->columns.size(), 2u);
    EXPECT_EQ(orders->columns[0].name, QString("OrderID"));
    EXPECT_TRUE(orders->columns[0].autoNumber);
    EXPECT_EQ(orders->columns[1].name, QString("CustomerID"));
    EXPECT_EQ(orders->columns[1].size, 5);
    EXPECT_FALSE(orders->columns[1].autoNumber); // flag 0x40 on a Text column
    const data::TableSchema* details = find(cat, "Order Details");
    ASSERT_NE(details, nullptr);
    EXPECT_FALSE(details->columns[0].required);
    EXPECT_TRUE(details->columns[1].required); // ProductID
}

TEST(Catalogue, ViewsCarryTheirObjectIdAndNoColumns)
{
    data::Catalogue cat = data::MdbReader(fixture("schema-edge.mdb"), {}).readCatalogue();
    const data::TableSchema* v = find(cat, "CustomerOrders");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind, ObjectKind::View);
    EXPECT_EQ(v->objectId, -2147483639);
    EXPECT_TRUE(v->columns.empty());
}

TEST(Catalogue, ChineseNamesReadExactly)
{
    data::Catalogue cat = data::MdbReader(fixture("chinese.mdb"), {}).readCatalogue();
    EXPECT_EQ(names(cat, ObjectKind::Table),
              (QStringList{QString::fromUtf8("员工"), QString::fromUtf8("部门"), QString::fromUtf8("排序测试"),
                           QString::fromUtf8("臺灣分店"), "English", "O'Neil"}));
    const data::TableSchema* t = find(cat, QString::fromUtf8("员工"));
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->columns.size(), 9u);
    EXPECT_EQ(t->columns[7].name, QString::fromUtf8("Ｅｍａｉｌ"));
}

} // namespace

// The properties that statements changing rows obey come with the columns.
TEST(CatalogueProperties, RulesDefaultsAndZeroLengthAsStored)
{
    const auto column = [](const data::Catalogue& cat, const QString& table, const QString& name) {
        for (const auto& t : cat.objects)
            if (t.name == table)
                for (const auto& c : t.columns)
                    if (c.name == name)
                        return c;
        ADD_FAILURE() << table.toStdString() << "." << name.toStdString();
        return data::ColumnSchema{};
    };
    const data::Catalogue nwind = data::MdbReader(fixture("real/nwind.mdb"), {}).readCatalogue();
    const data::ColumnSchema price = column(nwind, "Order Details", "UnitPrice");
    EXPECT_EQ(price.validationRule, ">=0");
    EXPECT_EQ(price.validationText, "You must enter a positive number.");
    EXPECT_EQ(price.defaultValue, "0");
    EXPECT_EQ(column(nwind, "Order Details", "Discount").validationRule, "Between 0 And 1");
    EXPECT_TRUE(column(nwind, "Order Details", "OrderID").validationRule.isEmpty());

    const data::Catalogue v2003 = data::MdbReader(fixture("real/v2003-test.mdb"), {}).readCatalogue();
    EXPECT_FALSE(column(v2003, "Table1", "A").allowZeroLength);
    EXPECT_EQ(column(v2003, "Table1", "C").defaultValue, "0");
    EXPECT_EQ(column(v2003, "Table4", "data").defaultValue, "GenGUID()");
    const data::Catalogue types = data::MdbReader(fixture("types.mdb"), {}).readCatalogue();
    EXPECT_TRUE(column(types, "AllTypes", "text_req").allowZeroLength);
    EXPECT_TRUE(column(types, "AllTypes", "text_req").required);
}
