// Rebuilding saved queries from MSysQueries rows written down here.
#include "QueryRows.h"

#include "data/core/DataError.h"

#include <gtest/gtest.h>

namespace sorvane::data::savedquery {
namespace {

using test::normalizedSql;
using test::row;
using test::selectQuery;

// schema-edge.mdb's CustomerOrders, its 14 rows as stored.
std::vector<QueryRow> customerOrdersRows()
{
    // The first argument of row() picks the clause a row feeds, as the expected SQL shows: 5 a
    // table, 6 an output column with its alias in name1, 7 a join with its two tables, condition
    // and type, 11 an ORDER BY term. Row 1 carries the query type and row 3 the flags, while 0 and
    // 255 frame the rest. Leaving out the last argument marks the flag as null, which is not the
    // same as 0.
    return {
        row(0, "", "", "", 0),
        row(1, "", "", "", 1),
        row(3, "", "", "", 0),
        row(5, "Customers"),
        row(5, "Orders"),
        row(6, "", "", "Customers.id", 0),
        row(6, "", "", "Customers.name", 0),
        row(6, "order_id", "", "Orders.id", 0),
        row(6, "", "", "Orders.order_date", 0),
        row(6, "", "", "Orders.amount", 0),
        row(6, "", "", "Orders.paid", 0),
        row(7, "Customers", "Orders", "Customers.id = Orders.customer_id", 1),
        row(11, "", "", "Orders.order_date"),
        row(255),
    };
}

TEST(RebuildSql, CustomerOrdersKeepsJoinAliasAndOrder)
{
    const auto rows = customerOrdersRows();
    ASSERT_EQ(rows.size(), 14u);
    EXPECT_EQ(classify(rows), QueryKind::Select);
    const QString sql = rebuildSql(QStringLiteral("CustomerOrders"), rows);
    EXPECT_EQ(sql,
              QStringLiteral("SELECT Customers.id, Customers.name, Orders.id AS [order_id], Orders.order_date, "
                             "Orders.amount, Orders.paid FROM [Customers] INNER JOIN [Orders] "
                             "ON Customers.id = Orders.customer_id ORDER BY Orders.order_date"));
    EXPECT_EQ(normalizedSql(sql),
              normalizedSql(QStringLiteral("SELECT Customers.id, Customers.name, Orders.id AS order_id, "
                                           "Orders.order_date, Orders.amount, Orders.paid\n"
                                           "FROM Customers INNER JOIN Orders ON Customers.id = Orders.customer_id\n"
                                           "ORDER BY Orders.order_date;")));
}

struct FlagCase {
    // Becomes part of the test's name, so it must be unique within the suite and hold only ASCII
    // letters, digits and underscores.
    const char* label;
    int flags;
    // Goes into name1 of the flags row; empty where the query has no TOP.
    const char* top;
    const char* expected;
};

void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.label; }

class SelectFlagsTest : public ::testing::TestWithParam<FlagCase> {};

TEST_P(SelectFlagsTest, PutsQuantifiersWhereJetWantsThem)
{
    const FlagCase& c = GetParam();
    const auto rows = selectQuery(
        c.flags,
        {row(5, "Products"), row(6, "", "", "Products.ProductName", 0), row(11, "D", "", "Products.UnitPrice")}, c.top);
    EXPECT_EQ(rebuildSql(QStringLiteral("Q"), rows), QString::fromUtf8(c.expected));
}

// The flags are bits that combine. 0x18 is 0x08 plus 0x10 and gives DISTINCTROW TOP 10; 0x30 is
// 0x10 plus 0x20 and gives TOP 25 PERCENT. The star bit 0x01 puts an asterisk in front of the
// listed columns and does not replace them.
INSTANTIATE_TEST_SUITE_P(
    Flags, SelectFlagsTest,
    ::testing::Values(
        FlagCase{"none", 0, "", "SELECT Products.ProductName FROM [Products] ORDER BY Products.UnitPrice DESC"},
        FlagCase{"star", 0x01, "", "SELECT *, Products.ProductName FROM [Products] ORDER BY Products.UnitPrice DESC"},
        FlagCase{"distinct", 0x02, "",
                 "SELECT DISTINCT Products.ProductName FROM [Products] ORDER BY Products.UnitPrice DESC"},
        FlagCase{"distinctrow", 0x08, "",
                 "SELECT DISTINCTROW Products.ProductName FROM [Products] ORDER BY Products.UnitPrice DESC"},
        FlagCase{"top", 0x18, "10",
                 "SELECT DISTINCTROW TOP 10 Products.ProductName FROM [Products] ORDER BY Products.UnitPrice DESC"},
        FlagCase{"toppercent", 0x30, "25",
                 "SELECT TOP 25 PERCENT Products.ProductName FROM [Products] ORDER BY Products.UnitPrice DESC"},
        FlagCase{"owneraccess", 0x04, "",
                 "SELECT Products.ProductName FROM [Products] ORDER BY Products.UnitPrice DESC "
                 "WITH OWNERACCESS OPTION"}),
    [](const auto& info) { return std::string(info.param.label); });

struct JoinCase {
    // Also the test's name, under the same limits as the label of FlagCase.
    const char* label;
    std::vector<QueryRow> body; // tables and joins
    const char* expectedFrom;
};

void PrintTo(const JoinCase& c, std::ostream* os) { *os << c.label; }

class FromClauseTest : public ::testing::TestWithParam<JoinCase> {};

// With a constant as its one column and no clause after FROM, the SQL is a fixed prefix followed
// by the FROM clause, so the expected text can hold the clause alone.
TEST_P(FromClauseTest, CombinesTablesAsTheJoinsSay)
{
    const JoinCase& c = GetParam();
    // The column has to be there, because a query without output columns is refused.
    std::vector<QueryRow> body{row(6, "", "", "1", 0)};
    body.insert(body.end(), c.body.begin(), c.body.end());
    const QString sql = rebuildSql(QStringLiteral("Q"), selectQuery(0, body));
    const QString prefix = QStringLiteral("SELECT 1 FROM ");
    // Stops here on a wrong prefix, since cutting off its length would then leave a meaningless
    // remainder to compare.
    ASSERT_TRUE(sql.startsWith(prefix)) << sql.toStdString();
    EXPECT_EQ(sql.mid(prefix.size()), QString::fromUtf8(c.expectedFrom));
}

INSTANTIATE_TEST_SUITE_P(
    Joins, FromClauseTest,
    ::testing::Values(
        JoinCase{"unjoinedTablesAreListed",
                 {row(5, "A"), row(5, "Order Details"), row(5, "C")},
                 "[A], [Order Details], [C]"},
        JoinCase{
            "leftAndRight",
            {row(5, "A"), row(5, "B"), row(5, "C"), row(7, "A", "B", "A.x = B.x", 2), row(7, "B", "C", "B.y = C.y", 3)},
            "([A] LEFT JOIN [B] ON A.x = B.x) RIGHT JOIN [C] ON B.y = C.y"},
        // A new table on the left of a group: the group stays first and the outer join turns round.
        JoinCase{
            "newTableOnTheLeftTurnsRound",
            {row(5, "A"), row(5, "B"), row(5, "C"), row(7, "A", "B", "A.x = B.x", 1), row(7, "C", "B", "C.y = B.y", 2)},
            "([A] INNER JOIN [B] ON A.x = B.x) RIGHT JOIN [C] ON C.y = B.y"},
        JoinCase{"secondConditionOfAPairIsAnded",
                 {row(5, "A"), row(5, "B"), row(7, "A", "B", "A.x = B.x", 2),
                  row(7, "A", "B", "A.y = B.y OR B.y IS NULL", 2)},
                 "[A] LEFT JOIN [B] ON (A.x = B.x) AND (A.y = B.y OR B.y IS NULL)"},
        // A and C are already joined through B: the condition goes to the join that brought C in.
        JoinCase{"cycleGoesToTheJoinWithBothInScope",
                 {row(5, "A"), row(5, "B"), row(5, "C"), row(7, "A", "B", "A.x = B.x", 1),
                  row(7, "B", "C", "B.y = C.y", 1), row(7, "A", "C", "A.z = C.z", 1)},
                 "([A] INNER JOIN [B] ON A.x = B.x) INNER JOIN [C] ON (B.y = C.y) AND (A.z = C.z)"},
        JoinCase{"twoGroupsJoinAsGroups",
                 {row(5, "A"), row(5, "B"), row(5, "C"), row(5, "D"), row(7, "A", "B", "A.x = B.x", 1),
                  row(7, "C", "D", "C.x = D.x", 1), row(7, "B", "C", "B.y = C.y", 2)},
                 "([A] INNER JOIN [B] ON A.x = B.x) LEFT JOIN ([C] INNER JOIN [D] ON C.x = D.x) ON B.y = C.y"},
        JoinCase{"joinedGroupAndLoneTable",
                 {row(5, "A"), row(5, "B"), row(5, "C"), row(7, "B", "C", "B.x = C.x", 1)},
                 "[A], [B] INNER JOIN [C] ON B.x = C.x"},
        JoinCase{"aliasesAndNamesAreMatchedWithoutCase",
                 {row(5, "Products", "Product List"), row(5, "Categories", "Categories"),
                  row(7, "product list", "CATEGORIES", "[Product List].CategoryID = Categories.CategoryID", 1)},
                 "[Products] AS [Product List] INNER JOIN [Categories] ON [Product List].CategoryID = "
                 "Categories.CategoryID"},
        JoinCase{"subqueryAsATable",
                 {row(5, "", "S", "SELECT x FROM T WHERE y > 1"), row(5, "T"), row(7, "S", "T", "S.x = T.x", 1)},
                 "(SELECT x FROM T WHERE y > 1) AS [S] INNER JOIN [T] ON S.x = T.x"},
        JoinCase{"closingBracketInANameIsDoubled", {row(5, "odd]name", "a]b")}, "[odd]]name] AS [a]]b]"}),
    [](const auto& info) { return std::string(info.param.label); });

// Invoices of nwind: six tables, five inner joins, in stored order.
TEST(RebuildSql, InvoicesJoinsNestInStoredOrder)
{
    const auto rows = selectQuery(
        0x08,
        {row(5, "Orders"), row(5, "Order Details"), row(5, "Customers"), row(5, "Employees"), row(5, "Products"),
         row(5, "Shippers"), row(6, "", "", "Orders.ShipName", 0),
         row(6, "Salesperson", "", "[FirstName] & \" \" & [LastName]", 0),
         row(7, "Customers", "Orders", "Customers.CustomerID = Orders.CustomerID", 1),
         row(7, "Employees", "Orders", "Employees.EmployeeID = Orders.EmployeeID", 1),
         row(7, "Orders", "Order Details", "Orders.OrderID = [Order Details].OrderID", 1),
         row(7, "Products", "Order Details", "Products.ProductID = [Order Details].ProductID", 1),
         row(7, "Shippers", "Orders", "Shippers.ShipperID = Orders.ShipVia", 1)});
    EXPECT_EQ(
        rebuildSql(QStringLiteral("Invoices"), rows),
        QStringLiteral("SELECT DISTINCTROW Orders.ShipName, [FirstName] & \" \" & [LastName] AS [Salesperson] FROM "
                       "(((([Customers] INNER JOIN [Orders] ON Customers.CustomerID = Orders.CustomerID) "
                       "INNER JOIN [Employees] ON Employees.EmployeeID = Orders.EmployeeID) "
                       "INNER JOIN [Order Details] ON Orders.OrderID = [Order Details].OrderID) "
                       "INNER JOIN [Products] ON Products.ProductID = [Order Details].ProductID) "
                       "INNER JOIN [Shippers] ON Shippers.ShipperID = Orders.ShipVia"));
}

TEST(RebuildSql, WhereGroupByHavingAndOrderByInJetOrder)
{
    const auto rows = selectQuery(
        0x08,
        {row(5, "Order Details"), row(6, "", "", "[Order Details].OrderID", 0),
         row(6, "Subtotal", "", "Sum(CCur([UnitPrice]*[Quantity]*(1-[Discount])/100)*100)", 0),
         row(8, "", "", "(([Order Details].Quantity)>1)"), row(9, "", "", "[Order Details].OrderID", 0),
         row(9, "", "", "[Order Details].ProductID", 0), row(10, "", "", "(Sum([Quantity])>10)"),
         row(11, "D", "", "[Order Details].OrderID"), row(11, "", "", "[Order Details].ProductID")});
    EXPECT_EQ(rebuildSql(QStringLiteral("Order Subtotals"), rows),
              QStringLiteral("SELECT DISTINCTROW [Order Details].OrderID, "
                             "Sum(CCur([UnitPrice]*[Quantity]*(1-[Discount])/100)*100) AS [Subtotal] "
                             "FROM [Order Details] WHERE (([Order Details].Quantity)>1) "
                             "GROUP BY [Order Details].OrderID, [Order Details].ProductID HAVING (Sum([Quantity])>10) "
                             "ORDER BY [Order Details].OrderID DESC, [Order Details].ProductID"));
}

// The keys 03, 01 and 02 belong to a, b and c, so the columns come out as b, c, a although they
// are stored as a, b, c. The other queries here leave the key empty and keep their stored order.
TEST(RebuildSql, OrderColumnDecidesTheColumnOrder)
{
    QueryRow a = row(6, "", "", "T.a", 0), b = row(6, "", "", "T.b", 0), c = row(6, "", "", "T.c", 0);
    a.order = QByteArray::fromHex("03");
    b.order = QByteArray::fromHex("01");
    c.order = QByteArray::fromHex("02");
    EXPECT_EQ(rebuildSql(QStringLiteral("Q"), selectQuery(0, {row(5, "T"), a, b, c})),
              QStringLiteral("SELECT T.b, T.c, T.a FROM [T]"));
}

// nwind's Customers and Suppliers by City: the union's parts are stored whole.
std::vector<QueryRow> unionRows(int flags)
{
    // Type 9 marks a union, and each part is a table row with its whole SELECT in the expression.
    // The end row 255 stands second here, so it must not stop the reading of the rows after it.
    // The first part ends in a line break and the second in a semicolon, which has to go before
    // ORDER BY can follow.
    return {row(0),
            row(255),
            row(1, "", "", "", 9),
            row(3, "", "", "", flags),
            row(5, "", "X7YZ_____1",
                "SELECT City, CompanyName, ContactName, \"Customers\" AS [Relationship] \r\nFROM Customers\r\n"),
            row(5, "", "X7YZ_____2", "SELECT City, CompanyName, ContactName, \"Suppliers\"\r\nFROM Suppliers;"),
            row(11, "", "", "City"),
            row(11, "", "", "CompanyName")};
}

// A union counts as a Select query although its type is 9. With flags 3 the parts are joined by
// UNION, with 0 by UNION ALL. The semicolon after Suppliers has to be removed by the rebuilding
// itself, since normalizedSql cuts semicolons at the end of the text and this one would stand
// before ORDER BY.
TEST(RebuildSql, UnionPartsAreJoinedWithTheirOrderBy)
{
    EXPECT_EQ(classify(unionRows(3)), QueryKind::Select);
    EXPECT_EQ(normalizedSql(rebuildSql(QStringLiteral("Customers and Suppliers by City"), unionRows(3))),
              QStringLiteral("SELECT City, CompanyName, ContactName, \"Customers\" AS Relationship FROM Customers "
                             "UNION SELECT City, CompanyName, ContactName, \"Suppliers\" FROM Suppliers "
                             "ORDER BY City, CompanyName"));
    EXPECT_TRUE(rebuildSql(QStringLiteral("U"), unionRows(0)).contains(QStringLiteral(" UNION ALL ")));
}

struct RefusalCase {
    const char* label;
    std::vector<QueryRow> rows;
    // What classify returns. It can be Select for a refused query: the type is then a supported
    // one, and rebuildSql objects to the contents.
    QueryKind kind;
    const char* mustMention; // besides the query's name
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.label; }

class RefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// An error must show the query's name in Chinese quotation marks and a word or number that tells
// the user what stands in the way. The word is searched for as a substring, so the rest of the
// message may change freely.
TEST_P(RefusalTest, ThrowsAClearErrorNamingTheQuery)
{
    const RefusalCase& c = GetParam();
    // Stands outside the try block, so classify has to name the kind without throwing, even for
    // rows that cannot be rebuilt.
    EXPECT_EQ(classify(c.rows), c.kind);
    try {
        rebuildSql(QStringLiteral("我的查询"), c.rows);
        // Reached when rebuildSql returns normally; the SQL it gives back is not looked at.
        FAIL() << "no error for " << c.label;
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("“我的查询”"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.mustMention))) << e.message().toStdString();
    }
}

// Unlike selectQuery, adds neither a flags row nor an end row, so the type and the given rows are
// all there is to judge by.
std::vector<QueryRow> typed(int type, std::vector<QueryRow> body)
{
    std::vector<QueryRow> rows{row(0), row(1, "", "", "", type)};
    rows.insert(rows.end(), body.begin(), body.end());
    return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RefusalTest,
    ::testing::Values(
        RefusalCase{
            "crosstab",
            typed(6,
                  {row(5, "Orders"), row(6, "", "", "Orders.CustomerID", 2), row(9, "", "", "Orders.CustomerID", 2)}),
            QueryKind::Crosstab, "交叉表"},
        RefusalCase{"parameters",
                    typed(1,
                          {row(2, "Beginning Date", "", "", 8), row(2, "Ending Date", "", "", 8), row(5, "Orders"),
                           row(6, "", "", "Orders.OrderID", 0)}),
                    QueryKind::Parameters, "Beginning Date"},
        RefusalCase{"makeTable", typed(2, {row(5, "Orders")}), QueryKind::Action, "生成表"},
        RefusalCase{"append", typed(3, {row(5, "Orders")}), QueryKind::Action, "追加"},
        RefusalCase{"update", typed(4, {row(5, "Orders")}), QueryKind::Action, "更新"},
        RefusalCase{"delete", typed(5, {row(5, "Orders")}), QueryKind::Action, "删除"},
        RefusalCase{"ddl", typed(7, {}), QueryKind::Action, "数据定义"},
        RefusalCase{"passThrough", typed(8, {}), QueryKind::Other, "传递"},
        RefusalCase{"unknownType", typed(42, {}), QueryKind::Other, "42"},
        RefusalCase{"noType", {row(0), row(5, "T"), row(6, "", "", "T.a", 0)}, QueryKind::Other, "类型"},
        RefusalCase{"joinToUnknownTable",
                    selectQuery(0, {row(5, "A"), row(6, "", "", "A.x", 0), row(7, "A", "B", "A.x = B.x", 1)}),
                    QueryKind::Select, "B"},
        RefusalCase{
            "unknownJoinType",
            selectQuery(0, {row(5, "A"), row(5, "B"), row(6, "", "", "A.x", 0), row(7, "A", "B", "A.x = B.x", 7)}),
            QueryKind::Select, "7"},
        RefusalCase{"joinWithoutCondition",
                    selectQuery(0, {row(5, "A"), row(5, "B"), row(6, "", "", "A.x", 0), row(7, "A", "B", "", 1)}),
                    QueryKind::Select, "条件"},
        RefusalCase{"emptyColumn", selectQuery(0, {row(5, "A"), row(6, "alias", "", "", 0)}), QueryKind::Select,
                    "输出列"},
        RefusalCase{"noColumns", selectQuery(0, {row(5, "A")}), QueryKind::Select, "输出列"},
        RefusalCase{"noTables", selectQuery(0, {row(6, "", "", "1", 0)}), QueryKind::Select, "表"},
        RefusalCase{"badTop", selectQuery(0x10, {row(5, "A"), row(6, "", "", "A.x", 0)}, "10; DROP"), QueryKind::Select,
                    "TOP"},
        RefusalCase{"tableOfAnotherFile", selectQuery(0, {row(5, "A", "", "C:\\other.mdb"), row(6, "", "", "A.x", 0)}),
                    QueryKind::Select, "另一个数据库"},
        RefusalCase{"unknownAttribute", selectQuery(0, {row(5, "A"), row(6, "", "", "A.x", 0), row(4, "Target")}),
                    QueryKind::Select, "属性 4"},
        RefusalCase{"unionOfOnePart",
                    {row(1, "", "", "", 9), row(3, "", "", "", 2), row(5, "", "P1", "SELECT 1")},
                    QueryKind::Select,
                    "两个"}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace sorvane::data::savedquery
