// Jet SQL end to end on the shared fixture files: statements run through
// Connection and Query as the query window runs them, checked against what
// the files hold.
#include "data/core/DataError.h"
#include "data/savedquery/SavedQuery.h"
#include "data/statement/Connection.h"
#include "data/statement/Query.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

using namespace sorvane::data;
using sorvane::test::fixture;

namespace {

struct Result {
    QStringList columns;
    std::vector<QStringList> rows; // edit texts, NULL as <NULL>
};

Result run(Connection& c, const QString& sql)
{
    Query q;
    q.setConnection(&c);
    q.setSql(sql);
    q.open();
    Result r;
    for (int i = 0; i < q.fieldCount(); ++i)
        r.columns << q.field(i).fieldName;
    for (int row = 0; row < q.recordCount(); ++row) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            // The canonical texts: the values themselves, dates as ISO text.
            cells << (q.isNull(row, i) ? QStringLiteral("<NULL>") : q.canonicalText(row, i));
        r.rows.push_back(cells);
    }
    return r;
}

// Rows joined by ';', cells by '|'.
std::string joined(const Result& r)
{
    QStringList out;
    for (const QStringList& row : r.rows)
        out << row.join(u'|');
    return out.join(u';').toStdString();
}

std::string rowsOf(Connection& c, const QString& sql)
{
    try {
        return joined(run(c, sql));
    } catch (const DataError& e) {
        return "error: " + e.message().toStdString();
    }
}

std::string rowsOf(Connection& c, const char* sql) { return rowsOf(c, QString::fromUtf8(sql)); }

QString errorOf(Connection& c, const QString& sql)
{
    Query q;
    q.setConnection(&c);
    q.setSql(sql);
    try {
        q.open();
    } catch (const DataError& e) {
        EXPECT_FALSE(q.active());
        return e.message();
    }
    return {};
}

// A decimal edit text ("-1234.56") in hundredths.
long long cents(const QString& text) { return std::llround(text.toDouble() * 100.0); }

struct Case {
    const char* sql;
    const char* rows; // rows joined by ';', cells by '|'
};

// One connection per file for the whole suite: loading Sales takes a while.
template <const char* File>
class OnFile : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        connection = new Connection;
        connection->open(fixture(QString::fromUtf8(File)));
    }
    static void TearDownTestSuite()
    {
        delete connection;
        connection = nullptr;
    }
    static void expectRows(const Case* begin, const Case* end)
    {
        for (const Case* c = begin; c != end; ++c)
            EXPECT_EQ(rowsOf(*connection, c->sql), c->rows) << c->sql;
    }
    static Connection* connection;
};
template <const char* File>
Connection* OnFile<File>::connection = nullptr;

constexpr char kSales[] = "sales-200k.mdb";
constexpr char kSchemaEdge[] = "schema-edge.mdb";
constexpr char kNwind[] = "real/nwind.mdb";
constexpr char kChinese[] = "chinese.mdb";
constexpr char kTypes[] = "types.mdb";

using JetOnSales = OnFile<kSales>;
using JetOnSchemaEdge = OnFile<kSchemaEdge>;
using JetOnNwind = OnFile<kNwind>;
using JetOnChinese = OnFile<kChinese>;
using JetOnTypes = OnFile<kTypes>;

} // namespace

// ---------------------------------------------------------------- sales-200k

// Sum, Avg, Min and Max of a Currency column are Currency, as in Jet.
TEST_F(JetOnSales, SumAndAvgAreExact)
{
    const Case cases[] = {
        {"SELECT Sum(price), SUM(price*qty), Sum(qty), Count(*) FROM Sales",
         "970631118.5600|24778218893.0000|5103984|200000"},
        {"SELECT Avg(price), Avg(qty), Min(price), Max(price) FROM Sales", "4853.1556|25.51992|25.8700|9933.7800"},
        {"SELECT Sum(s.price) FROM Sales AS s WHERE s.id = 1 OR s.id = 200000", "14456.2000"}, // not 14456.199999...
    };
    expectRows(std::begin(cases), std::end(cases));
}

TEST_F(JetOnSales, CountsPerRegionAreTheFilesCounts)
{
    EXPECT_EQ(rowsOf(*connection, "SELECT region, Count(*) FROM Sales GROUP BY region ORDER BY Count(*) DESC"),
              "西北|20274;线上|20085;港澳台|20074;华北|19997;华东|19990;西南|19976;海外|19935;华中|19921;东北|19886;"
              "华南|19862");
}

TEST_F(JetOnSales, CategoryRegionJoinGivesOneGroupPerPairAndKeepsEveryRow)
{
    const Result r = run(
        *connection,
        QStringLiteral("select p.category, s.region, count(*), sum(s.qty*s.price) from Sales s inner join Products p "
                       "on p.product = s.product group by p.category, s.region"));
    ASSERT_EQ(r.rows.size(), 100u); // 10 categories x 10 regions
    ASSERT_EQ(r.columns, QStringList({"category", "region", "Expr1000", "Expr1001"}));
    long long rows = 0, amount = 0;
    std::map<QString, long long> perRegion;
    for (const QStringList& row : r.rows) {
        rows += row[2].toLongLong();
        amount += cents(row[3]);
        perRegion[row[1]] += cents(row[3]);
    }
    EXPECT_EQ(rows, 200000);
    EXPECT_EQ(amount, 2477821889300LL); // 24778218893.00: every sale matched exactly one product
    // The join changes no region's total.
    for (const QStringList& row :
         run(*connection, QStringLiteral("SELECT region, Sum(qty*price) FROM Sales GROUP BY region")).rows)
        EXPECT_EQ(perRegion[row[0]], cents(row[1])) << row[0].toStdString();
    EXPECT_EQ(rowsOf(*connection,
                     "SELECT Count(*) FROM (SELECT category FROM Products GROUP BY category HAVING Count(*) = 50)"),
              "10");
}

TEST_F(JetOnSales, DatesTopPercentAndQuantifiedComparisons)
{
    const Case cases[] = {
        {"SELECT Min(sold_at), Max(sold_at), DateDiff('d', Min(sold_at), Max(sold_at)) FROM Sales",
         "2023-01-01 00:01:50|2024-12-30 23:58:37|729"},
        {"SELECT Count(*) FROM Sales WHERE sold_at >= #2024-01-01#", "99980"},
        {"SELECT Count(*) FROM Sales WHERE Year(sold_at) = 2024", "99980"},
        {"SELECT Count(*) FROM Sales WHERE sold_at < #1/1/2024#", "100020"},
        {"SELECT Count(*) FROM (SELECT TOP 1 PERCENT id FROM Sales ORDER BY id)", "2000"},
        {"SELECT Sum(qty > 50) + Count(*) FROM Sales WHERE qty > 50", "0"},
        {"SELECT Count(*) FROM Sales WHERE comment IS NULL", "59822"},
        {"SELECT Count(*) FROM Sales WHERE comment = ''", "0"},
    };
    expectRows(std::begin(cases), std::end(cases));

    // TOP n PERCENT keeps the rows that tie with the last one kept.
    const Result top = run(*connection, QStringLiteral("SELECT TOP 1 PERCENT price FROM Sales ORDER BY price DESC"));
    ASSERT_GE(top.rows.size(), 2000u);
    const QString last = top.rows.back()[0];
    EXPECT_EQ(rowsOf(*connection, QStringLiteral("SELECT Count(*) FROM Sales WHERE price >= %1").arg(last)),
              std::to_string(top.rows.size()));
    EXPECT_EQ(top.rows.front()[0], "9933.7800");

    EXPECT_EQ(rowsOf(*connection,
                     "SELECT Count(*) FROM Sales s WHERE s.price > ALL (SELECT price FROM Sales WHERE region = '华南' "
                     "AND qty = 100)"),
              rowsOf(*connection,
                     "SELECT Count(*) FROM Sales WHERE price > (SELECT Max(price) FROM Sales WHERE region = '华南' AND "
                     "qty = 100)"));
}

// --------------------------------------------------------------- schema-edge

TEST_F(JetOnSchemaEdge, SavedQueryCustomerOrders)
{
    const Result r = run(*connection, QStringLiteral("SELECT * FROM CustomerOrders"));
    EXPECT_EQ(r.columns, QStringList({"id", "name", "order_id", "order_date", "amount", "paid"}));
    ASSERT_EQ(r.rows.size(), 10u);
    QStringList orderIds;
    for (const QStringList& row : r.rows)
        orderIds << row[2];
    EXPECT_EQ(orderIds, QStringList({"7", "1", "2", "3", "4", "5", "6", "8", "11", "12"}));
    EXPECT_EQ(r.rows[0], QStringList({"2", "Bob Li", "7", "<NULL>", "15.7500", "False"}));
    EXPECT_EQ(r.rows[9], QStringList({"3", "Carol Wang", "12", "2024-01-02 10:30:00", "3050.0000", "True"}));
    // A saved query joins like a table.
    EXPECT_EQ(rowsOf(*connection,
                     "SELECT co.order_id, d.product FROM CustomerOrders co INNER JOIN [Order Details] d"
                     " ON d.order_id = co.order_id WHERE co.name = 'BOB LI' ORDER BY co.order_id, d.product"),
              "2|Oolong Tea 500g;2|Tea Cup Set;7|Tea Strainer");
}

// CustomerOrders' own rows with the owner-access flag (and others beside it):
// the rebuilt SQL ends in WITH OWNERACCESS OPTION and runs.
TEST_F(JetOnSchemaEdge, OwnerAccessOptionOfARebuiltQueryIsAccepted)
{
    using savedquery::QueryRow;
    const auto row = [](int attribute, const char* name1, const char* name2, const char* expression, int flag,
                        bool flagNull = false) {
        QueryRow r;
        r.attribute = attribute;
        r.name1 = QString::fromUtf8(name1);
        r.name2 = QString::fromUtf8(name2);
        r.expression = QString::fromUtf8(expression);
        r.flag = flag;
        r.flagNull = flagNull;
        return r;
    };
    struct FlagCase {
        int flags;
        const char* top;
        const char* orderIds;
    };
    const FlagCase flagCases[] = {
        {0x04, "", "7;1;2;3;4;5;6;8;11;12"},
        // DISTINCT with an ORDER BY on a column it does not select: Jet refuses it
        {0x04 | 0x02, "", "与 DISTINCT 冲突"},
        {0x04 | 0x10, "3", "7;1;2"},
        {0x04 | 0x10 | 0x20, "50", "7;1;2;3;4"},
    };
    for (const FlagCase& f : flagCases) {
        const std::vector<QueryRow> rows = {
            row(0, "", "", "", 0, true),
            row(1, "", "", "", 1),
            row(3, f.top, "", "", f.flags),
            row(5, "Customers", "", "", 0, true),
            row(5, "Orders", "", "", 0, true),
            row(6, "", "", "Orders.id", 0, true),
            row(6, "order_id", "", "Orders.id", 0, true),
            row(7, "Customers", "Orders", "Customers.id = Orders.customer_id", 1),
            row(11, "", "", "Orders.order_date", 0, true),
            row(255, "", "", "", 0, true),
        };
        const QString sql = savedquery::rebuildSql(QStringLiteral("CustomerOrders"), rows);
        EXPECT_TRUE(sql.endsWith(QLatin1String(" WITH OWNERACCESS OPTION"))) << sql.toStdString();
        Result r;
        try {
            r = run(*connection, sql);
        } catch (const DataError& e) {
            if (!e.message().contains(QString::fromUtf8(f.orderIds)))
                ADD_FAILURE() << sql.toStdString() << "\n" << e.message().toStdString();
            continue;
        }
        QStringList ids;
        for (const QStringList& cells : r.rows)
            ids << cells[1];
        EXPECT_EQ(ids.join(u';').toStdString(), f.orderIds) << sql.toStdString();
    }
}

TEST_F(JetOnSchemaEdge, TextComparesWithoutRegardToCase)
{
    const Case cases[] = {
        {"select id, name from Customers where name = 'alice zhang'", "1|Alice Zhang"},
        {"SELECT id FROM Customers WHERE city IN ('SHANGHAI', 'beijing') ORDER BY id", "1;2"},
        {"SELECT id FROM Customers WHERE name > 'CAROL WANG' AND name < 'f' ORDER BY id", "4;5"},
        {"SELECT MiXeD FROM mixedCase WHERE MiXeD = 'BETA' OR mixed = 'gamma' ORDER BY mixedcase", "Beta;GAMMA"},
        {"SELECT Count(*) FROM mixedCase WHERE MiXeD IN ('ALPHA', 'beta', 'Gamma', 'DELTA')", "4"},
        {"SELECT name FROM Customers WHERE name = 'alice zhang ' OR name = 'alice  zhang'", ""},
    };
    expectRows(std::begin(cases), std::end(cases));
}

TEST_F(JetOnSchemaEdge, LikeTakesBracketLists)
{
    const Case cases[] = {
        {"SELECT code FROM Item WHERE code LIKE '[AB]-00[2]' ORDER BY code", "A-002;B-002"},
        {"SELECT id FROM Customers WHERE name LIKE '[a-c]%' ORDER BY id", "1;2;3"},
        {"SELECT id FROM Customers WHERE name LIKE '[!a-c]%' ORDER BY id", "4;5;6;7;8"},
        {"SELECT id FROM Customers WHERE phone LIKE '0[2]_-%' ORDER BY id", "1;3;6;7"},
        {"SELECT Count(*) FROM [Order Details] WHERE product LIKE '%[0-9][0-9][0-9]g'", "7"},
        {"SELECT Count(*) FROM Customers WHERE name LIKE 'a*'", "0"}, // * is no wildcard in Jet SQL
        {"SELECT RowNo FROM Data WHERE [Text] LIKE '%[\"]%'", "7"},
    };
    expectRows(std::begin(cases), std::end(cases));
}

TEST_F(JetOnSchemaEdge, DateLiteralsAgainstOrderDates)
{
    const Case cases[] = {
        {"SELECT id FROM Orders WHERE order_date = #1/5/2023#", "1"},
        {"SELECT id FROM Orders WHERE order_date >= #2023-06-30# AND order_date < #1/1/2024# ORDER BY id", "8;9;10;11"},
        {"SELECT id FROM Orders WHERE order_date = #6/30/2023 11:59:59 PM#", "8"},
        {"SELECT id FROM Orders WHERE order_date BETWEEN #2023-03-01# AND #2023-03-15 4:20 PM# ORDER BY id", "3;4"},
        {"SELECT id FROM Orders WHERE order_date < #2023-01-06#", "1"},
        {"SELECT id FROM Orders WHERE order_date IS NULL", "7"},
    };
    expectRows(std::begin(cases), std::end(cases));
}

TEST_F(JetOnSchemaEdge, TopPercentAndNestedJoins)
{
    const Case cases[] = {
        {"SELECT TOP 25 PERCENT id FROM Orders ORDER BY amount DESC", "6;12;2"},
        {"SELECT TOP 10 PERCENT id FROM Orders ORDER BY id", "1;2"},                        // 1.2 rows round up
        {"SELECT Count(*) FROM (SELECT TOP 50 PERCENT id FROM Orders ORDER BY paid)", "7"}, // the seventh ties
        {"SELECT c.name, o.id, d.product FROM (Customers c INNER JOIN Orders o ON c.id = o.customer_id)"
         " LEFT JOIN [Order Details] d ON d.order_id = o.id WHERE c.id <= 2 ORDER BY o.id, d.product",
         "Alice Zhang|1|Green Tea 250g;Bob Li|2|Oolong Tea 500g;Bob Li|2|Tea Cup Set;Alice Zhang|3|Sample Pack;"
         "Bob Li|7|Tea Strainer"},
        {"SELECT Count(*) FROM ((Customers c INNER JOIN Orders o ON c.id = o.customer_id)"
         " INNER JOIN [Order Details] d ON d.order_id = o.id) LEFT JOIN Item i ON i.Item = d.product",
         "12"},
        {"SELECT Count(*) FROM Customers c INNER JOIN (Orders o INNER JOIN [Order Details] d ON o.id = d.order_id)"
         " ON c.id = o.customer_id",
         "12"},
        {"SELECT o.id FROM Customers c RIGHT JOIN Orders o ON c.id = o.customer_id WHERE c.id IS NULL ORDER BY o.id",
         "9;10"},
        {"SELECT c.id FROM Customers c LEFT JOIN Orders o ON c.id = o.customer_id WHERE o.id IS NULL", "8"},
    };
    expectRows(std::begin(cases), std::end(cases));
}

TEST_F(JetOnSchemaEdge, FunctionsOnRealColumns)
{
    const Case cases[] = {
        {"SELECT id, IIf(paid, 'paid', 'open'), Nz(note, '(none)'), Format(order_date, 'yyyy-mm-dd'),"
         " Format(amount, 'Currency'), DateDiff('d', #2023-01-01#, order_date), Format(order_date, 'Long Date')"
         " FROM Orders WHERE id IN (1, 5, 7, 11) ORDER BY id",
         "1|paid|(none)|2023-01-05|¥199.00|4|2023年1月5日;5|open||2023-04-02|¥88.89|91|2023年4月2日;"
         "7|open|date not recorded|<NULL>|¥15.75|<NULL>|<NULL>;11|open|amount "
         "unknown|2023-09-09|<NULL>|251|2023年9月9日"},
        {"SELECT Sum(Nz(amount, 0)), Sum(amount), Count(amount) FROM Orders", "105055.4688|105055.4688|11"},
        {"SELECT DateDiff('m', order_date, #2024-03-01#), DatePart('q', order_date), Weekday(order_date)"
         " FROM Orders WHERE id = 12",
         "2|1|3"}, // 2024-01-02 was a Tuesday
        {"SELECT RowNo, Len([Text]), IsNull([Text]) FROM Data WHERE RowNo IN (5, 6) ORDER BY RowNo",
         "5|<NULL>|-1;6|0|0"},
        {"SELECT id FROM Orders WHERE note = ''", "5"},
        {"SELECT [Order Details].[Unit Price] * quantity FROM [Order Details] WHERE order_id = 5", "88.8888"},
    };
    expectRows(std::begin(cases), std::end(cases));
}

TEST_F(JetOnSchemaEdge, ConditionsAsValuesAreMinusOneForTrue)
{
    const Case cases[] = {
        {"SELECT id, paid, paid = True, amount > 100, Not paid FROM Orders WHERE id <= 4 ORDER BY id",
         "1|True|-1|-1|0;2|True|-1|-1|0;3|True|-1|0|0;4|False|0|0|-1"},
        {"SELECT id, amount > 100 FROM Orders WHERE id = 11", "11|<NULL>"},
        {"SELECT id FROM Orders WHERE paid Xor amount > 100 ORDER BY id", "3;10"},
        {"SELECT Count(*) FROM Orders WHERE amount >= ALL (SELECT amount FROM Orders WHERE amount IS NOT NULL)", "1"},
        {"SELECT name FROM Customers WHERE id = ANY (SELECT customer_id FROM Orders WHERE amount > 1000) ORDER BY id",
         "Bob Li;Carol Wang;Eve Liu"},
    };
    expectRows(std::begin(cases), std::end(cases));
}

// The shared fixture is read-only: statements that change data fail on it
// saying so, schema statements are refused as this version does not carry
// them out; either way nothing changes.
TEST_F(JetOnSchemaEdge, WritesAreRefusedAndNothingChanges)
{
    const struct {
        const char* sql;
        const char* message;
    } writes[] = {
        {"delete from Orders", "只读"},
        {"DELETE * FROM Orders WHERE id = 1", "只读"},
        {"update Orders set amount = 0", "只读"},
        {"insert into Orders (id) values (100)", "只读"},
        {"INSERT INTO Orders SELECT * FROM Orders", "只读"},
        {"drop table Orders", "只读"},
        {"create table T (a int)", "只读"},
        {"alter table Orders add column x int", "只读"},
        {"select * into Copy from Orders", "只读"},
        {"SELECT id INTO [Order Details] FROM Orders", "只读"},
    };
    for (const auto& [sql, expected] : writes) {
        const QString message = errorOf(*connection, QString::fromUtf8(sql));
        EXPECT_TRUE(message.contains(QString::fromUtf8(expected))) << sql << " -> " << message.toStdString();
        EXPECT_EQ(rowsOf(*connection, "SELECT Count(*), Sum(amount), Max(id) FROM Orders"), "12|105055.4688|12") << sql;
    }
    EXPECT_EQ(rowsOf(*connection, "SELECT Count(*) FROM [Order Details]"), "13");
    EXPECT_TRUE(errorOf(*connection, QStringLiteral("SELECT * FROM Copy")).contains(QStringLiteral("Copy")));
    EXPECT_TRUE(errorOf(*connection, QStringLiteral("SELECT * FROM T")).contains(QStringLiteral("“T”")));
    EXPECT_EQ(connection->getTableNames(false).size(), 8);
    EXPECT_EQ(connection->getFieldNames(QStringLiteral("Orders")).size(), 6);
}

TEST_F(JetOnSchemaEdge, EmptyTextAndSeveralStatementsAreRefused)
{
    const struct {
        const char* sql;
        const char* message;
    } cases[] = {
        {"", "SQL 语句为空"},
        {"  \r\n\t ", "SQL 语句为空"},
        // Jet has no comments: these are operators, not an empty statement
        {"-- only a comment", "只能执行 SELECT 查询"},
        {"/* just this */", "只能执行 SELECT 查询"},
        {"SELECT Count(*) FROM Orders; -- the last word", "一次只能执行一条 SQL 语句"},
        {"select 1; select 2", "一次只能执行一条 SQL 语句"},
        {"SELECT id FROM Orders; DELETE FROM Orders", "一次只能执行一条 SQL 语句：“;”之后还有“DELETE FROM Orders”"},
        {"SELECT * FROM Orders WHERE id = [Forms]![Orders]![id]", "窗体或报表"},
        {"PARAMETERS n Long; SELECT * FROM Orders WHERE id = n", "参数"},
    };
    for (const auto& c : cases) {
        const QString message = errorOf(*connection, QString::fromUtf8(c.sql));
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << c.sql << " -> " << message.toStdString();
    }
    EXPECT_EQ(rowsOf(*connection, "SELECT Count(*) FROM Orders;"), "12");
}

// -------------------------------------------------------------------- nwind

TEST_F(JetOnNwind, SavedSelectQueriesRebuildWithTheirRows)
{
    const struct {
        const char* view;
        int rows;
        const char* sameAs; // the same count from the tables themselves
    } cases[] = {
        {"Invoices", 2155, "SELECT Count(*) FROM [Order Details]"},
        {"Order Details Extended", 2155, "SELECT Count(*) FROM [Order Details]"},
        {"Order Subtotals", 830, "SELECT Count(*) FROM (SELECT DISTINCT OrderID FROM [Order Details])"},
        {"Ten Most Expensive Products", 10, nullptr},
        {"Customers and Suppliers by City", 120,
         "SELECT (SELECT Count(*) FROM Customers) + (SELECT Count(*) FROM Suppliers)"},
        {"Alphabetical List of Products", 69, "SELECT Count(*) FROM Products WHERE Not Discontinued"},
        {"Current Product List", 69, "SELECT Count(*) FROM Products WHERE Discontinued = No"},
        {"Products by Category", 69, nullptr},
        {"Catalog", 69, nullptr},
        {"Products Above Average Price", 25,
         "SELECT Count(*) FROM Products WHERE UnitPrice > (SELECT Avg(UnitPrice) FROM Products)"},
        {"Orders Qry", 830, "SELECT Count(*) FROM Orders"},
        {"Summary of Sales by Year", 809, "SELECT Count(*) FROM Orders WHERE ShippedDate IS NOT NULL"},
        {"Summary of Sales by Quarter", 809, nullptr},
        {"Quarterly Orders", 84,
         "SELECT Count(*) FROM (SELECT DISTINCT CustomerID FROM Orders WHERE OrderDate BETWEEN #1/1/95# AND "
         "#12/31/95#)"},
        {"Category Sales for 1995", 8, "SELECT Count(*) FROM Categories"},
        {"Product Sales for 1995", 77, nullptr},
        {"Sales by Category", 77, nullptr},
        {"Sales Totals by Amount", 61, nullptr},
    };
    for (const auto& c : cases) {
        const std::string count = rowsOf(*connection,
                                         QStringLiteral("SELECT Count(*) FROM [%1]").arg(QString::fromUtf8(c.view)));
        EXPECT_EQ(count, std::to_string(c.rows)) << c.view;
        if (c.sameAs) {
            EXPECT_EQ(rowsOf(*connection, c.sameAs), std::to_string(c.rows)) << c.sameAs;
        }
    }
}

TEST_F(JetOnNwind, TextSortsInTheFilesGeneralOrder)
{
    const Case cases[] = {
        // accented letters with their base letter, case ignored
        {"SELECT ProductName FROM Products WHERE ProductName LIKE 'P%' ORDER BY ProductName",
         "Pâté chinois;Pavlova;Perth Pasties"},
        {"SELECT DISTINCT City FROM Customers WHERE City < 'C' ORDER BY City",
         "Aachen;Albuquerque;Anchorage;Århus;Barcelona;Barquisimeto;Bergamo;Berlin;Bern;Boise;Bräcke;Brandenburg;"
         "Bruxelles;Buenos Aires;Butte"},
        {"SELECT Count(*) FROM Customers WHERE City BETWEEN 'a' AND 'az'", "4"},
        {"SELECT Count(*) FROM Customers WHERE City = 'ÅRHUS'", "1"},
        {"SELECT Count(*) FROM Customers WHERE City = 'Arhus'", "0"},
    };
    expectRows(std::begin(cases), std::end(cases));
}

TEST_F(JetOnNwind, CrosstabQueriesRunTypedAndSaved)
{
    const Case cases[] = {
        // the saved crosstab: row headings, then its In list's quarters
        {"SELECT Count(*) FROM [Quarterly Orders by Product]", "914"},
        {"SELECT TOP 2 * FROM [Quarterly Orders by Product] ORDER BY ProductName, CustomerID",
         "Alice Mutton|ANTON|1995|<NULL>|<NULL>|702.0000|<NULL>;Alice Mutton|BERGS|1995|312.0000|<NULL>|<NULL>|<NULL>"},

        // typed, without an In list: one column per value, ascending
        {"TRANSFORM Count(*) SELECT Country FROM Customers WHERE Country < 'C' GROUP BY Country PIVOT Left(City, 1)",
         "Argentina|3|<NULL>|<NULL>|<NULL>|<NULL>;Austria|<NULL>|<NULL>|1|<NULL>|1;Belgium|1|1|<NULL>|<NULL>|<NULL>;"
         "Brazil|<NULL>|1|<NULL>|4|4"},
        {"TRANSFORM Count(*) SELECT Country FROM Customers WHERE Country < 'Bf' GROUP BY Country PIVOT Region",
         "Argentina|3;Austria|2;Belgium|2"},
    };
    expectRows(std::begin(cases), std::end(cases));
    // Its quarters add up to the year's sales of the same expression.
    EXPECT_EQ(
        rowsOf(*connection,
               "SELECT Sum([Qtr 1]) + Sum([Qtr 2]) + Sum([Qtr 3]) + Sum([Qtr 4]) FROM [Quarterly Orders by Product]"),
        rowsOf(*connection,
               "SELECT Sum(CCur(UnitPrice*Quantity*(1-Discount)/100)*100) FROM Orders INNER JOIN "
               "[Order Details] ON Orders.OrderID = [Order Details].OrderID WHERE OrderDate "
               "Between #1/1/95# And #12/31/95#"));
    const Result r = run(*connection,
                         QStringLiteral("TRANSFORM Count(*) SELECT Country FROM Customers WHERE Country < 'Bf' "
                                        "GROUP BY Country PIVOT Region"));
    EXPECT_EQ(r.columns, (QStringList{"Country", "<>"}));
}

TEST_F(JetOnNwind, SavedQueryValues)
{
    const Case cases[] = {
        {"SELECT TOP 3 * FROM [Ten Most Expensive Products]",
         "Côte de Blaye|263.5000;Thüringer Rostbratwurst|123.7900;Mishi Kobe Niku|97.0000"},
        {"SELECT Count(*) FROM [Ten Most Expensive Products] WHERE UnitPrice >= 45.6", "10"},
        // 10248: 12 x 14 + 10 x 9.8 + 5 x 34.8; 10249: 9 x 18.6 + 40 x 42.4
        {"SELECT OrderID, Subtotal FROM [Order Subtotals] WHERE OrderID IN (10248, 10249) ORDER BY OrderID",
         "10248|440.0000;10249|1863.4000"},
        {"SELECT TOP 2 City, CompanyName, Relationship FROM [Customers and Suppliers by City]",
         "Aachen|Drachenblut Delikatessen|Customers;Albuquerque|Rattlesnake Canyon Grocery|Customers"},
        {"SELECT Relationship, Count(*) FROM [Customers and Suppliers by City] GROUP BY Relationship ORDER BY "
         "Relationship",
         "Customers|91;Suppliers|29"},
        {"SELECT Count(*) FROM Customers WHERE City = 'MÉXICO D.F.'", "5"},
        // Currency arithmetic is Currency, rounded to four decimals: the saved
        // invoice query's extended prices are exact cents
        {"SELECT ExtendedPrice FROM Invoices WHERE OrderID = 10251 AND Quantity = 15", "222.3000"},
        {"SELECT Count(*) FROM Invoices WHERE ExtendedPrice * 100 <> Int(ExtendedPrice * 100)", "0"},
        {"SELECT Count(*) FROM Invoices WHERE ExtendedPrice <> CCur(UnitPrice * Quantity * (1 - Discount) / 100) * 100",
         "0"},
        {"SELECT UnitPrice * Quantity, UnitPrice / 2 FROM [Order Details] WHERE OrderID = 10251 AND Quantity = 15",
         "234.0000|7.8"},
        // "--" is 10 minus minus 2, not a comment that drops the rest
        {"select 10--2 as x from Orders where OrderID=10248", "12"},
    };
    expectRows(std::begin(cases), std::end(cases));
    // Two saved queries and the table itself agree to the cent.
    const std::string total = rowsOf(*connection, "SELECT Sum(Subtotal) FROM [Order Subtotals]");
    EXPECT_EQ(rowsOf(*connection, "SELECT Sum(ExtendedPrice) FROM Invoices"), total);
    EXPECT_EQ(rowsOf(*connection, "SELECT Sum(CCur(UnitPrice*Quantity*(1-Discount)/100)*100) FROM [Order Details]"),
              total);
}

TEST_F(JetOnNwind, QueriesThatCannotRunAreRefusedClearly)
{
    const struct {
        const char* view;
        const char* message;
    } cases[] = {
        {"Employee Sales by Country",
         "保存的查询“Employee Sales by Country”是参数查询（参数：Beginning Date，Ending Date）"},
        // Its parameters name an Access form: refused in the words of a typed reference.
        {"Sales by Year",
         "保存的查询“Sales by Year”：不支持带参数的查询：“Forms!Sales by Year Dialog!BeginningDate”引用 Access "
         "的窗体或报表，这里无法取得它的值。"},
        {"Invoices Filter",
         "保存的查询“Invoices Filter”：不支持带参数的查询：“[Forms]![Orders]![OrderID]”引用 Access "
         "的窗体或报表，这里无法"
         "取得它的值。"},
    };
    for (const auto& c : cases) {
        for (int attempt = 0; attempt < 2; ++attempt) { // the second time from what the first one noted
            const QString message = errorOf(*connection,
                                            QStringLiteral("SELECT * FROM [%1]").arg(QString::fromUtf8(c.view)));
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << c.view << " -> " << message.toStdString();
        }
    }
    EXPECT_EQ(rowsOf(*connection, "SELECT Count(*) FROM Invoices"), "2155");
}

TEST_F(JetOnNwind, CurrencyArithmeticIsExactToTheCent)
{
    const Case cases[] = {
        // Each extended price is Currency, rounded to four decimals from the
        // exact product: the saved invoice query's total to the cent.
        {"SELECT Sum(ExtendedPrice), Count(*) FROM Invoices", "1265793.0400|2155"},
        {"SELECT Count(*) FROM Invoices WHERE ExtendedPrice <> Round(ExtendedPrice, 2)", "0"},
        {"SELECT Sum(UnitPrice * Quantity * (1 - Discount)) FROM [Order Details]", "1265793.0395"},
        {"SELECT UnitPrice * Quantity * (1 - Discount) FROM [Order Details] WHERE OrderID = 10251 AND Quantity = 15",
         "222.3000"},
        {"SELECT Freight * 1.1, Freight / 3, Freight + 0.00005 FROM Orders WHERE OrderID = 10248",
         "35.6180|10.793333333333335|32.3801"},
        {"SELECT Count(*) FROM Orders o INNER JOIN [Order Subtotals] s ON o.OrderID = s.OrderID WHERE s.Subtotal > "
         "o.Freight * 100",
         "96"},
        // TOP with ORDER BY a column's place
        {"SELECT TOP 2 CategoryName, Sum(ProductSales) FROM [Sales by Category] GROUP BY CategoryName ORDER BY 2 DESC",
         "Dairy Products|116495.4700;Beverages|102479.4400"},
    };
    expectRows(std::begin(cases), std::end(cases));
}

// ------------------------------------------------------------------ chinese

TEST_F(JetOnChinese, CharactersOutsideTheBmpSurvive)
{
    const Case cases[] = {
        {"SELECT 編號, 說明 FROM 臺灣分店 WHERE 說明 LIKE '%😀%'", "3|GBK 以外的字元：𠮷野家 😀 ä"},
        {"SELECT 編號 FROM 臺灣分店 WHERE 說明 LIKE '%𠮷野家%' AND 說明 LIKE '%Ä'", "3"},
        {"SELECT Len(說明), InStr(說明, '😀'), Mid(說明, 11, 2), UCase(說明) FROM 臺灣分店 WHERE 編號 = 3",
         "19|16|𠮷|GBK 以外的字元：𠮷野家 😀 Ä"},
        {"SELECT '😀' & 店名 FROM 臺灣分店 WHERE 編號 = 1", "😀台北旗艦店"},
    };
    expectRows(std::begin(cases), std::end(cases));
}

TEST_F(JetOnChinese, TheLongMemoComesBackWhole)
{
    const QString sentence = QStringLiteral(
        "本员工自入职以来，工作认真负责，积极参与部门项目，与同事合作融洽，多次获得客户好评。");
    QString expected = QStringLiteral("No.1 ");
    while (expected.size() < 6005)
        expected += sentence;
    expected.truncate(6005);
    const Result r = run(*connection, QStringLiteral("SELECT 备注, Len(备注) FROM 员工 WHERE 编号 = 1"));
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][0], expected);
    EXPECT_EQ(r.rows[0][0].toUtf8().size(), 18005);
    EXPECT_EQ(r.rows[0][1], "6005");
    EXPECT_EQ(rowsOf(*connection, "SELECT 编号 FROM 员工 WHERE Len(备注) > 16384 / 3 AND 备注 LIKE '%好评。本员工%'"),
              "1");
}

TEST_F(JetOnChinese, EmptyAndNullStayApartAndChineseTextOrders)
{
    const Case cases[] = {
        {"SELECT 編號 FROM 臺灣分店 WHERE 說明 IS NULL", "4"},
        {"SELECT Count(*) FROM 臺灣分店 WHERE 說明 = ''", "0"},
        {"SELECT Nz(負責人, '无'), Nz(說明, '无') FROM 臺灣分店 WHERE 編號 = 4", "无|无"},
        {"SELECT Count(*), Count(城市), Count(Ｅｍａｉｌ), Count(备注) FROM 员工", "300|285|239|116"},
        {"SELECT Sum(工资) FROM 员工", "7612277.8200"},
        {"SELECT 部门, Count(*) FROM 员工 GROUP BY 部门 ORDER BY Count(*) DESC",
         "研发部|47;人事部|45;总经办|44;客服部|40;财务部|37;市场部|36;运输部|31;销售部|20"},
        {"SELECT 性别, Count(*) FROM 员工 GROUP BY 性别 ORDER BY 性别 DESC", "男|148;女|152"},
        {"SELECT Count(*) FROM 员工 e INNER JOIN 部门 d ON e.部门 = d.部门名称", "300"},
        {"SELECT Count(*) FROM 员工 WHERE 姓名 = '潘娟'", "3"},
        // The text order: without regard to case, then by code point.
        {"SELECT 名称 FROM 排序测试 ORDER BY 名称",
         "123;Apple;apple;Zoe;丁;中国;中文;亓;刘;北京;吴;周;啊;孙;安;张;曹;李;爱;王;蔡;覃;赵;郑;钱;阿;陈"},
        {"SELECT TOP 3 名称 FROM 排序测试 ORDER BY 名称 DESC", "陈;阿;钱"},
        {"SELECT ID FROM English WHERE Name = 'ALICE' AND City = 'LONDON' ORDER BY ID", "1;7"},
        {"SELECT ID FROM English WHERE Name = 'émile'", "9"},
        {"SELECT name FROM [O'Neil] WHERE name = 'O''''Brien' OR comment LIKE '%\"hi\"%' ORDER BY id",
         "D'Arcy;O''Brien"},
    };
    expectRows(std::begin(cases), std::end(cases));
}

// -------------------------------------------------------------------- types

// Every column's edit text as the file holds it, Currency and Decimal to
// their last digit: rows 1 and 2 hold the extremes ±922337203685477.5808 and
// ±99999999999999.9999.
TEST_F(JetOnTypes, EveryColumnsEditText)
{
    const Result r = run(*connection, QStringLiteral("SELECT * FROM AllTypes ORDER BY id"));
    ASSERT_EQ(r.rows.size(), 6u);
    const auto column = [&](const char* name) {
        const int c = int(r.columns.indexOf(QString::fromUtf8(name)));
        EXPECT_GE(c, 0) << name;
        QStringList values;
        for (const QStringList& row : r.rows)
            values << row.value(c);
        return values;
    };
    QString memo;
    for (int offset = 0; memo.size() < 100000; offset += 7)
        memo += QStringLiteral("%1 ").arg(offset, 6, 10, QLatin1Char('0'));
    memo.truncate(100000);
    QString allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();

    const QString n = QStringLiteral("<NULL>");
    const std::map<const char*, QStringList> expected = {
        {"byte_col", {"0", "255", "42", "0", "1", n}},
        {"int_col", {"-32768", "32767", "1234", "0", "-1", n}},
        {"long_col", {"-2147483648", "2147483647", "123456789", "0", "-1", n}},
        {"datetime_col",
         {"0100-01-01 00:00:00", "9999-12-31 23:59:59", "2038-01-19 03:14:08", "1899-12-30 00:00:00",
          "1850-06-15 18:30:00", n}},
        {"bool_col", {"False", "True", "True", "False", "True", "False"}},
        {"text_req",
         {"min", "天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋收冬藏闰余成岁律吕调阳云腾致雨露结为霜金生丽水玉出昆冈剑号",
          "hello 你好", "", "O'Neil \"quoted\"", "all null"}},
        {"text_opt", {n, "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWX", "", "NULL", "tab\there", n}},
        {"memo_col", {n, memo, "第一行\r\n第二行", "", "short memo", n}},
        {"ole_col", {n, allBytes, "89504E470D0A1A0A0000000D49484452", n, "00", n}},
        {"binary_col", {n, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "000102030405060708090A0B0C0D0E0F", n, "00", n}},
        {"guid_col",
         {n, "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}",
          "{00000000-0000-0000-0000-000000000000}", "{01234567-89AB-CDEF-0123-456789ABCDEF}", n}},
    };
    for (const auto& [name, values] : expected)
        EXPECT_EQ(column(name), values) << name;

    // Floating point: the shortest text that reads back as the same value.
    const QStringList singles = column("single_col"), doubles = column("double_col");
    EXPECT_EQ(singles.mid(0, 4), QStringList({"-3.4028235E+38", "3.4028235E+38", "3.14", "0"}));
    EXPECT_EQ(singles[4].toFloat(), 1.4E-45f) << singles[4].toStdString();
    EXPECT_EQ(singles[5], n);
    EXPECT_EQ(doubles.mid(0, 4),
              QStringList({"-1.7976931348623157E+308", "1.7976931348623157E+308", "2.718281828459045", "0"}));
    EXPECT_EQ(doubles[4].toDouble(), 4.9E-324) << doubles[4].toStdString();
    EXPECT_EQ(doubles[5], n);

    EXPECT_EQ(column("currency_col"),
              QStringList({"-922337203685477.5808", "922337203685477.5807", "1234.5678", "0.0000", "-0.0001", n}));
    EXPECT_EQ(column("decimal_col"),
              QStringList({"-99999999999999.9999", "99999999999999.9999", "12345.6789", "0.0000", "-0.0001", n}));

    // What a cell shows: Currency with two decimals, Numeric with its scale.
    Query q;
    q.setConnection(connection);
    q.setSql(QStringLiteral("SELECT currency_col, decimal_col FROM AllTypes WHERE id <= 2 ORDER BY id"));
    q.open();
    EXPECT_EQ(q.displayText(0, 0), "-922337203685477.58");
    EXPECT_EQ(q.displayText(1, 0), "922337203685477.58");
    EXPECT_EQ(q.displayText(1, 1), "99999999999999.9999");
    EXPECT_EQ(q.editText(1, 0), "922337203685477.5807");

    const Case cases[] = {
        {"SELECT Sum(currency_col), Sum(decimal_col) FROM AllTypes WHERE id >= 3", "1234.5677|12345.6788"},
        {"SELECT id FROM AllTypes WHERE text_opt = '' OR memo_col = '' ORDER BY id", "3;4"},
        {"SELECT id FROM AllTypes WHERE text_opt IS NULL ORDER BY id", "1;6"},
        {"SELECT id FROM AllTypes WHERE datetime_col < #1/1/1900# ORDER BY id", "1;4;5"},
        {"SELECT id FROM AllTypes WHERE bool_col ORDER BY id", "2;3;5"},
    };
    expectRows(std::begin(cases), std::end(cases));
}

// Arithmetic next to the extremes, Jet's overflow one step beyond them.
TEST_F(JetOnTypes, ExactNumbersToTheirLastDigit)
{
    const Case cases[] = {
        {"SELECT currency_col - 1, decimal_col - 0.0001 FROM AllTypes WHERE id = 2",
         "922337203685476.5807|99999999999999.9998"},
        {"SELECT currency_col + 1, decimal_col + 0.0001 FROM AllTypes WHERE id = 1",
         "-922337203685476.5808|-99999999999999.9998"},
        {"SELECT currency_col + 0.0001 FROM AllTypes WHERE id = 2", "error: Currency 溢出：值超出了类型的范围。"},
        {"SELECT currency_col * 2 FROM AllTypes WHERE id = 1", "error: Currency 溢出：值超出了类型的范围。"},
        {"SELECT -currency_col FROM AllTypes WHERE id = 1", "error: Currency 溢出：值超出了类型的范围。"},
        {"SELECT Sum(currency_col) FROM AllTypes WHERE id <> 1", "error: Sum 溢出：值超出了类型的范围。"},
        {"SELECT CCur(currency_col) + CCur(1) FROM AllTypes WHERE id = 2",
         "error: Currency 溢出：值超出了类型的范围。"},
        {"SELECT decimal_col * decimal_col FROM AllTypes WHERE id = 2", "9999999999999999980000000000"},
        {"SELECT decimal_col * decimal_col * decimal_col FROM AllTypes WHERE id = 1",
         "error: Decimal 溢出：值超出了类型的范围。"},
        {"SELECT currency_col / 2, decimal_col / 3 FROM AllTypes WHERE id = 2",
         "461168601842738.8|33333333333333.3333"},
        {"SELECT Sum(currency_col), Avg(decimal_col), Min(currency_col), Max(decimal_col) FROM AllTypes",
         "1234.5676|2469.13576|-922337203685477.5808|99999999999999.9999"},
        {"SELECT id FROM AllTypes WHERE currency_col = 922337203685477.5807 OR decimal_col = -99999999999999.9999 "
         "ORDER BY id",
         "1;2"},
        {"SELECT id FROM AllTypes WHERE currency_col > 922337203685477.5806 OR currency_col < -922337203685477.5807 "
         "ORDER BY id",
         "1;2"},
        {"SELECT id FROM AllTypes ORDER BY currency_col DESC", "2;3;4;5;1;6"},
        {"SELECT id FROM AllTypes ORDER BY decimal_col", "6;1;5;4;3;2"},
        {"SELECT a.id FROM AllTypes a INNER JOIN AllTypes b ON a.currency_col = b.currency_col AND a.decimal_col = "
         "b.decimal_col ORDER BY a.id",
         "1;2;3;4;5"},
        {"SELECT CStr(currency_col), decimal_col & '', Format(currency_col, '#,##0.00') FROM AllTypes WHERE id = 2",
         "922337203685477.5807|99999999999999.9999|922,337,203,685,477.58"},
        {"SELECT Round(currency_col, 2), Fix(decimal_col), Int(-decimal_col) FROM AllTypes WHERE id = 2",
         "922337203685477.5800|99999999999999|-100000000000000"},
        {"SELECT CDec(currency_col) + decimal_col FROM AllTypes WHERE id = 2", "1022337203685477.5806"},
        // a computed Decimal shows each value with the digits it has
        {"SELECT decimal_col / 7, decimal_col * 2 FROM AllTypes WHERE id IN (2, 3, 4) ORDER BY id",
         "14285714285714.2857|199999999999999.9998;1763.6684142857142857142857143|24691.3578;0|0"},
    };
    expectRows(std::begin(cases), std::end(cases));
}

// A file of Numeric (18, 0) columns.
constexpr char kNumeric[] = "real/v2000-numeric.mdb";
using JetOnNumeric = OnFile<kNumeric>;

TEST_F(JetOnNumeric, NumericColumnsAreExactDecimals)
{
    const Case cases[] = {
        {"SELECT col2, col3, col4, col5, col6, col7 FROM test", "1|0|0|4|-1|1"},
        {"SELECT col2 + col5, col5 / 3, col6 * 0.5, col2 - col6 FROM test", "5|1.3333333333333333333333333333|-0.5|2"},
        {"SELECT Sum(col5), Avg(col6), Count(*) FROM test WHERE col2 = 1 AND col5 > 3.5", "4|-1|1"},
        {"SELECT col1 FROM test WHERE col5 = 4 AND col6 < 0 AND col3 = col4", "some data"},
    };
    expectRows(std::begin(cases), std::end(cases));
}
