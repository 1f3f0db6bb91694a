// Jet statements run against small tables: the rows they give, not the SQL
// text they become.
#include "TestDb.h"

#include "data/core/DataError.h"
#include "data/sqlite/Sqlite.h"

#include <gtest/gtest.h>

using sorvane::test::Rows;
using sorvane::test::TestDb;

namespace {

// Flattens rows so that one string comparison covers them all: rows {1, a} and {2, b} become
// 1|a;2|b, and no rows give an empty string.
QString joined(const Rows& rows)
{
    QStringList out;
    for (const QStringList& r : rows)
        out << r.join(u'|');
    return out.join(u';');
}

// The anonymous namespace keeps this type apart from the Case in StatementTest.cpp, which has
// different fields.
struct Case {
    const char* jet;
    // NULL appears as <null> and an empty string as nothing between the separators, so "none|" is
    // two cells, the second one empty.
    const char* rows; // rows joined by ';', cells by '|'
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.jet; }

class TranslateRows : public ::testing::TestWithParam<Case> {};

TEST_P(TranslateRows, GivesTheRowsJetGives)
{
    TestDb db;
    sorvane::test::loadSampleTables(db);
    const Case c = GetParam();
    Rows rows;
    try {
        rows = db.jet(QString::fromUtf8(c.jet));
    } catch (const sorvane::data::DataError& e) {
        FAIL() << c.jet << "\n"
               << e.message().toStdString() << "\n"
               << db.translate(QString::fromUtf8(c.jet)).sql.toStdString();
    }
    EXPECT_EQ(joined(rows).toStdString(), c.rows) << c.jet;
}

const Case kCases[] = {
    {"SELECT id FROM Customers WHERE id < 3 ORDER BY id", "1;2"},
    {"select [id] from [customers] where [name] = 'BOB'", "2"},
    {"SELECT name FROM Customers WHERE name = \"alice\"", "Alice"},
    {"SELECT [Unit Price] FROM [Order Details] WHERE order_id = 13", "1.2"},
    {"SELECT 姓名 FROM 客户 WHERE 城市 = '北京' ORDER BY 编号", "张三;王五"},
    {"SELECT c.name FROM Customers AS c WHERE c.id = 1", "Alice"},
    {"SELECT c.name FROM Customers c WHERE c.id = 1", "Alice"},
    {"SELECT Customers.* FROM Customers WHERE id = 2", "2|bob|paris"},
    {"SELECT * FROM Customers WHERE id = 2;", "2|bob|paris"},
    // case-insensitive text, literals too
    {"SELECT 'abc' = 'ABC', 'a' < 'B'", "-1|-1"},
    {"SELECT id FROM Customers WHERE city = 'PARIS' ORDER BY id", "2;3"},
    {"SELECT name FROM Customers ORDER BY name", "Alice;bob;Carol;dave;Eve"},
    {"SELECT DISTINCT city FROM Customers WHERE city LIKE 'p%'", "paris"},
    // DISTINCTROW: ignored over one table, whose rows are all different records
    {"SELECT DISTINCTROW city FROM Customers WHERE city LIKE 'p%'", "paris;Paris"},
    {"SELECT DISTINCTROW o.paid FROM (SELECT paid FROM Orders) AS o ORDER BY o.paid", "-1;-1;-1;0;0"},
    {"SELECT DISTINCTROW c.name FROM Customers c INNER JOIN Orders o ON c.id = o.customer_id ORDER BY c.name",
     "Alice;bob;Carol"},
    {"SELECT DISTINCTROW c.name FROM Customers c, Orders o WHERE c.id = o.customer_id ORDER BY c.name",
     "Alice;bob;Carol"},
    {"SELECT DISTINCTROW TOP 1 c.name FROM (Customers c INNER JOIN Orders o ON c.id = o.customer_id)"
     " WHERE EXISTS (SELECT DISTINCTROW id FROM Orders) ORDER BY c.name",
     "Alice"},
    // literals
    {"SELECT True, False, Yes, No, On, Off", "-1|0|-1|0|-1|0"},
    {"SELECT id FROM Orders WHERE order_date = #3/1/2024#", "10"},
    {"SELECT id FROM Orders WHERE order_date >= #2024-03-05 2:30 PM#", "11"},
    {"SELECT id FROM Orders WHERE order_date BETWEEN #1/1/2024# AND #2/29/2024# ORDER BY id", "13;14"},
    {"SELECT id FROM Orders WHERE paid = True ORDER BY id", "10;12;14"},
    {"SELECT id FROM Orders WHERE NOT paid ORDER BY id", "11;13"},
    {"SELECT 'it''s', \"say \"\"hi\"\"\"", "it's|say \"hi\""},
    // operators
    {"SELECT 7 Mod 3, -7 Mod 3, 7 \\ 2, 2 ^ 3, 2 ^ 3 ^ 2, -2 ^ 2, 5 / 2", "1|-1|3|8|64|-4|2.5"},
    {"SELECT 2 + 3 * 4, (2 + 3) * 4, 10 - 2 - 3, 1 + 2 Mod 2", "14|20|5|1"},
    {"SELECT 'a' & 'b', 'a' & Null, Null & Null, 1 & 2, 'x' & 1.5", "ab|a|<null>|12|x1.5"},
    {"SELECT 'a' + 'b', 'a' + Null, '1' + 2", "ab|<null>|3"},
    {"SELECT 1 + 2 & 3 + 4", "37"},
    {"SELECT order_date + 1 FROM Orders WHERE id = 14", "2024-03-01 00:00:00"},
    {"SELECT order_date - 1.5 FROM Orders WHERE id = 10", "2024-02-28 12:00:00"},
    {"SELECT #3/2/2024# - order_date FROM Orders WHERE id = 10", "1"},
    // NULL, BETWEEN, IN
    {"SELECT id FROM Customers WHERE city IS NULL", "4"},
    {"SELECT count(*) FROM Customers WHERE city IS NOT NULL", "4"},
    {"SELECT id FROM Customers WHERE id IN (1, 3, 5) ORDER BY id DESC", "5;3;1"},
    {"SELECT id FROM Customers WHERE name NOT IN ('ALICE', 'Bob') ORDER BY id", "3;4;5"},
    {"SELECT id FROM Customers WHERE id NOT BETWEEN 2 AND 4 ORDER BY id", "1;5"},
    {"SELECT id FROM Customers WHERE id IN (SELECT customer_id FROM Orders) ORDER BY id", "1;2;3"},
    {"SELECT id FROM Customers c WHERE EXISTS (SELECT * FROM Orders o WHERE o.customer_id = c.id AND o.paid)"
     " ORDER BY id",
     "1;2"},
    {"SELECT id FROM Customers WHERE NOT id > 1 OR id = 5 AND name = 'eve' ORDER BY id", "1;5"},
    // joins
    {"SELECT c.name, o.id FROM Customers c INNER JOIN Orders o ON c.id = o.customer_id WHERE o.amount > 50"
     " ORDER BY o.id",
     "Alice|10;bob|12"},
    {"SELECT c.id, o.id FROM Customers c LEFT JOIN Orders o ON c.id = o.customer_id WHERE c.id > 2 ORDER BY c.id",
     "3|13;4|<null>;5|<null>"},
    {"SELECT o.id, c.name FROM Customers c RIGHT JOIN Orders o ON c.id = o.customer_id WHERE o.id = 14", "14|<null>"},
    {"SELECT c.name, d.product FROM (Customers AS c INNER JOIN Orders AS o ON c.id = o.customer_id)"
     " LEFT JOIN [Order Details] AS d ON o.id = d.order_id WHERE c.id = 1 ORDER BY o.id, d.product",
     "Alice|Coffee;Alice|Tea;Alice|<null>"},
    {"SELECT c.name, o.id FROM Customers c, Orders o WHERE c.id = o.customer_id AND o.id = 13", "Carol|13"},
    {"SELECT x.n FROM (SELECT name AS n FROM Customers WHERE id = 3) AS x", "Carol"},
    // grouping
    {"SELECT customer_id, Count(*), Sum(amount) FROM Orders GROUP BY customer_id HAVING Count(*) > 1", "1|2|120.5"},
    {"SELECT city, count(*) FROM Customers WHERE city <> '' GROUP BY city ORDER BY city", "Berlin|1;paris|2"},
    // TOP
    {"SELECT TOP 2 id FROM Orders ORDER BY id", "10;11"},
    {"SELECT TOP 2 id FROM Orders ORDER BY amount", "14;11;13"}, // ties kept
    {"SELECT TOP 1 id FROM Orders ORDER BY amount DESC, id", "12"},
    {"SELECT TOP 2 id FROM Orders ORDER BY 1 DESC", "14;13"}, // ORDER BY a column's place
    {"SELECT TOP 1 customer_id, Sum(amount) FROM Orders GROUP BY customer_id ORDER BY 2 DESC", "2|300"},
    {"SELECT TOP 40 PERCENT id FROM Orders ORDER BY id", "10;11"},
    {"SELECT TOP 50 PERCENT id FROM Orders ORDER BY id", "10;11;12"}, // 2.5 rounds up
    {"SELECT TOP 3 id FROM Customers", "1;2;3"},
    {"SELECT name FROM Customers WHERE id IN (SELECT TOP 1 customer_id FROM Orders ORDER BY amount DESC)", "bob"},
    {"SELECT c.id, (SELECT TOP 1 o.id FROM Orders o WHERE o.customer_id = c.id ORDER BY o.amount) FROM Customers c"
     " WHERE c.id < 3 ORDER BY c.id",
     "1|11;2|12"},
    // unions
    {"SELECT id FROM Customers WHERE id = 1 UNION SELECT id FROM Orders WHERE id = 10 ORDER BY id", "1;10"},
    {"SELECT city FROM Customers WHERE id = 2 UNION ALL SELECT city FROM Customers WHERE id = 3", "paris;Paris"},
    {"SELECT TOP 1 id FROM Customers ORDER BY id DESC UNION SELECT TOP 1 id FROM Orders ORDER BY id", "5;10"},
    {"(SELECT id FROM Customers WHERE id = 1) UNION (SELECT id FROM Customers WHERE id = 2)", "1;2"},
    // functions in statements
    {"SELECT IIf(paid, 'yes', 'no') FROM Orders WHERE id = 11", "no"},
    {"SELECT Nz(city, 'none'), Nz(city) FROM Customers WHERE id = 4", "none|"},
    {"SELECT Switch(id = 1, 'one', id = 2, 'two') FROM Customers WHERE id <= 3 ORDER BY id", "one;two;<null>"},
    // Choose rounds its index: 1.5 picks the second, 2.7 the third
    {"SELECT Choose(2, 'a', 'b', 'c'), Choose(4, 'a', 'b', 'c'), Choose(2.7, 'a', 'b', 'c'), Choose(1.5, 'a', 'b')",
     "b|<null>|c|b"},
    // Between takes its bounds in either order
    {"SELECT 5 BETWEEN 10 AND 1, 5 BETWEEN 1 AND 10, 11 BETWEEN 10 AND 1, 5 NOT BETWEEN 10 AND 1,"
     " 'b' BETWEEN 'C' AND 'a', 5 BETWEEN Null AND 1",
     "-1|-1|0|0|-1|<null>"},
    {"SELECT id FROM Customers WHERE id BETWEEN 4 AND 2 ORDER BY id", "2;3;4"},
    {"SELECT IsNull(city) FROM Customers WHERE id IN (3, 4) ORDER BY id", "0;-1"},
    {"SELECT Left$(name, 2) FROM Customers WHERE id = 1", "Al"},
    {"SELECT name FROM Customers WHERE UCase(name) = 'bob'", "bob"},
    // WITH OWNERACCESS OPTION only concerns permissions
    {"SELECT id FROM Customers WHERE id = 1 WITH OWNERACCESS OPTION", "1"},
    // no comments in Jet: -- is minus minus, the alias, FROM and WHERE stay
    {"SELECT 10--2 AS x FROM Customers WHERE id = 1", "12"},
    {"SELECT 10 - -2 -- 3 AS x FROM Customers WHERE id = 1", "15"},
    // a condition as a value is -1 for True, 0 for False, Null for unknown
    {"SELECT 1 < 2, 1 = 2, NOT (1 = 2), Null IS NULL, 2 BETWEEN 1 AND 3, 1 IN (1, 2), 'a' LIKE 'A',"
     " EXISTS (SELECT * FROM Orders)",
     "-1|0|-1|-1|-1|-1|-1|-1"},
    {"SELECT 1 < 2 AND 2 < 3, 1 > 2 OR 2 > 3, 1 = Null, (1 = 1) + 1, (1 = 1) = True, -(1 = 1), 1 NOT IN (1)",
     "-1|0|<null>|0|-1|1|0"},
    {"SELECT id, amount > 50 FROM Orders ORDER BY id", "10|-1;11|0;12|-1;13|0;14|0"},
    {"SELECT Sum(amount > 50), Count(*) FROM Orders", "-2|5"},
    {"SELECT id FROM Orders ORDER BY amount > 50, id", "10;12;11;13;14"},
    {"SELECT IIf(1 < 2, 'yes', 'no'), Nz(Null = 1, 7), Switch(1 > 2, 'a', 2 > 1, 'b')", "yes|7|b"},
    {"SELECT x FROM (SELECT id, paid = True AS x FROM Orders) WHERE id = 10", "-1"},
    // Xor, Eqv, Imp: after Or in precedence, Imp last
    {"SELECT True Xor False, True Xor True, True Eqv True, False Eqv True, False Imp False, True Imp False",
     "-1|0|-1|0|-1|0"},
    {"SELECT Null Xor True, Null Eqv False, Null Imp True, False Imp Null, True Imp Null",
     "<null>|<null>|-1|-1|<null>"},
    {"SELECT True Or True Xor True, False Imp True Eqv False, Not False Xor True", "0|-1|0"},
    {"SELECT id FROM Orders WHERE paid Xor amount > 50 ORDER BY id", "14"},
    {"SELECT id FROM Orders WHERE amount > 50 Imp paid ORDER BY id", "10;11;12;13;14"},
    {"SELECT id FROM Orders WHERE paid Eqv amount > 50 ORDER BY id", "10;11;12;13"},
    // ANY, SOME and ALL before a subquery
    {"SELECT id FROM Orders WHERE amount > ALL (SELECT amount FROM Orders WHERE customer_id = 1) ORDER BY id", "12"},
    {"SELECT id FROM Orders WHERE amount < ANY (SELECT amount FROM Orders WHERE customer_id = 1) ORDER BY id",
     "11;13;14"},
    {"SELECT id FROM Orders WHERE amount = SOME (SELECT amount FROM Orders WHERE customer_id = 1) ORDER BY id",
     "10;11;13"},
    {"SELECT id FROM Orders WHERE amount <> ALL (SELECT amount FROM Orders WHERE customer_id = 1) ORDER BY id",
     "12;14"},
    {"SELECT c.id FROM Customers c WHERE 50 < ALL (SELECT amount FROM Orders o WHERE o.customer_id = c.id)"
     " ORDER BY c.id",
     "2;4;5"},
    {"SELECT id FROM Customers WHERE name > ALL (SELECT name FROM Customers WHERE id IN (1, 3)) ORDER BY id", "4;5"},
    {"SELECT 1 > ANY (SELECT id FROM Customers), 6 > ALL (SELECT id FROM Customers),"
     " 3 > ALL (SELECT id FROM Orders WHERE id > 100), 3 > ANY (SELECT id FROM Orders WHERE id > 100)",
     "0|-1|-1|0"},
    {"SELECT 'x' > ANY (SELECT city FROM Customers WHERE id >= 4), '' > ANY (SELECT city FROM Customers WHERE id >= 4),"
     " 'x' < ALL (SELECT city FROM Customers WHERE id >= 4)",
     "-1|<null>|0"},
    // an aggregate before ANY or ALL
    {"SELECT customer_id FROM Orders GROUP BY customer_id HAVING Sum(amount) >= ALL (SELECT amount FROM Orders)", "2"},
    {"SELECT customer_id FROM Orders GROUP BY customer_id HAVING Sum(amount) < ANY (SELECT amount FROM Orders)"
     " ORDER BY customer_id",
     "1;3;9"},
    {"SELECT customer_id, Count(*) = ALL (SELECT 2), Count(*) <> ANY (SELECT 1 UNION SELECT 2),"
     " Max(amount) > ALL (SELECT amount FROM Orders WHERE id > 100), Min(amount) > ANY (SELECT city FROM Customers"
     " WHERE id = 4) FROM Orders GROUP BY customer_id ORDER BY customer_id",
     "1|-1|-1|-1|<null>;2|0|-1|-1|<null>;3|0|-1|-1|<null>;9|0|-1|-1|<null>"},
    // Jet's ! between a table and its column
    {"SELECT Customers!name FROM Customers WHERE [Customers]![id] = 1", "Alice"},
};

// The ANY and ALL cases turn on empty and NULL sets. Over no rows ALL is true and ANY false,
// whatever the left side. Customers 4 and 5 give the cities NULL and '': 'x' > ANY is true through
// '', '' > ANY is Null because one comparison is false and the other unknown, and 'x' < ALL is
// false because 'x' < '' already settles it.
INSTANTIATE_TEST_SUITE_P(Jet, TranslateRows, ::testing::ValuesIn(kCases));

TEST(Translate, JoinConditionsStayOpenToSqlitesIndexes)
{
    // Only values become -1: a condition that SQLite tests is left as it is,
    // so a join still gets an automatic index rather than a scan per row.
    TestDb db;
    sorvane::test::loadSampleTables(db);
    const auto t = db.translate(QStringLiteral("SELECT c.name, o.amount > 50 FROM Customers c INNER JOIN Orders o ON "
                                               "c.id = o.customer_id WHERE o.paid = True"));
    QStringList plan;
    for (const QStringList& row : db.sqlite(QStringLiteral("EXPLAIN QUERY PLAN ") + t.sql))
        plan << row.last();
    EXPECT_TRUE(plan.join(u'\n').contains(QStringLiteral("AUTOMATIC"))) << plan.join(u'\n').toStdString();
    EXPECT_EQ(joined(db.sqlite(t.sql)), QStringLiteral("Alice|-1;bob|-1"));
}

TEST(Translate, RunsAHundredConditionsJoinedByAndOrByOr)
{
    TestDb db;
    sorvane::test::loadSampleTables(db);
    QStringList notOne, anyOf;
    for (int i = 0; i < 99; ++i) {
        notOne << QStringLiteral("id <> %1").arg(i + 100);
        anyOf << QStringLiteral("id = %1").arg(i + 3);
    }
    EXPECT_EQ(joined(db.jet(QStringLiteral("SELECT id FROM Customers WHERE id < 3 AND ")
                            + notOne.join(QStringLiteral(" AND ")) + QStringLiteral(" ORDER BY id"))),
              QStringLiteral("1;2"));
    EXPECT_EQ(joined(db.jet(QStringLiteral("SELECT id FROM Customers WHERE ") + anyOf.join(QStringLiteral(" OR "))
                            + QStringLiteral(" ORDER BY id"))),
              QStringLiteral("3;4;5"));
    // Not binds tighter than And, And tighter than Or, whatever the chain.
    EXPECT_EQ(joined(db.jet(QStringLiteral("SELECT id FROM Customers WHERE NOT id = 1 AND id < 3 OR id = 5 AND id > 4 "
                                           "OR id = 1 AND False ORDER BY id"))),
              QStringLiteral("2;5"));
}

TEST(Translate, JoinsALongChainOfAmpersands)
{
    TestDb db;
    sorvane::test::loadSampleTables(db);
    QStringList operands, expected;
    for (int i = 0; i < 250; ++i) {
        // Operands repeat in threes: Null, the name column, and the number i itself. The mix
        // covers Null, text and integers at many positions in one chain.
        operands << (i % 3 == 0 ? QStringLiteral("Null") : i % 3 == 1 ? QStringLiteral("name") : QString::number(i));
        // A Null adds nothing to the joined text, so it has no counterpart here. The expected
        // string starts Alice2Alice5.
        if (i % 3 != 0)
            expected << (i % 3 == 1 ? QStringLiteral("Alice") : QString::number(i));
    }
    // The filter leaves one row, for Alice, so the result is a single cell with no separators in
    // it.
    EXPECT_EQ(joined(db.jet(QStringLiteral("SELECT ") + operands.join(QStringLiteral(" & "))
                            + QStringLiteral(" FROM Customers WHERE id = 1"))),
              expected.join(QString()));
    // A chain is Null only if all its operands are; a single 'x' is enough to make it text. In the
    // third column & binds tighter than =, so Ab is compared with ab, and they are equal because
    // case does not count.
    EXPECT_EQ(joined(db.jet(QStringLiteral("SELECT Null & Null & Null, Null & Null & 'x', 'A' & Null & 'b' = 'ab'"))),
              QStringLiteral("<null>|x|-1"));
}

TEST(Translate, NamesComputedColumnsAsJetDoes)
{
    TestDb db;
    sorvane::test::loadSampleTables(db);
    QStringList columns;
    db.jet(QStringLiteral("SELECT id, name AS who, id * 2, Count(*) FROM Customers GROUP BY id, name"), &columns);
    EXPECT_EQ(columns, (QStringList{"id", "who", "Expr1000", "Expr1001"}));
    // "--" is no comment that would swallow the alias and the rest
    EXPECT_EQ(joined(db.jet(QStringLiteral("SELECT 10--2 AS x FROM Customers WHERE id < 3"), &columns)),
              QStringLiteral("12;12"));
    EXPECT_EQ(columns, (QStringList{"x"}));
}

TEST(Translate, ListsTheTablesReadOnceInOrderOfMention)
{
    TestDb db;
    sorvane::test::loadSampleTables(db);
    // The tables are written in other case than the schema has, and two of them appear only after
    // or inside subqueries. The list must give the stored spelling, leave out the aliases o and d,
    // and not repeat Order Details when the second subquery reads it again.
    const auto t = db.translate(QStringLiteral(
        "SELECT * FROM orders o INNER JOIN [order details] d ON o.id = d.order_id "
        "WHERE o.customer_id IN (SELECT id FROM CUSTOMERS) AND o.id IN (SELECT order_id FROM [Order Details])"));
    EXPECT_EQ(t.tables, (QStringList{"Orders", "Order Details", "Customers"}));
}

TEST(Translate, QuotesIdentifiers)
{
    EXPECT_EQ(sorvane::data::sqlite::quoteIdentifier(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    TestDb db;
    db.exec(
        QStringLiteral("CREATE TABLE \"we]ird\"\"name\" (\"x y\" INTEGER); INSERT INTO \"we]ird\"\"name\" VALUES (7)"));
    EXPECT_EQ(joined(db.jet(QStringLiteral("SELECT [x y] FROM [we]]ird\"name]"))), QStringLiteral("7"));
}

} // namespace

namespace {

// "a op b op c ..." with n operators.
QString chainOf(const QString& first, const QString& op, const QString& operand, int n)
{
    QString s = first;
    for (int i = 0; i < n; ++i)
        s += op + operand;
    return s;
}

// f(f(f(... inner ...))) n levels deep; f is "Abs(%1)" and the like.
QString nestedIn(const QString& f, const QString& inner, int n)
{
    QString s = inner;
    for (int i = 0; i < n; ++i)
        s = f.arg(s);
    return s;
}

} // namespace

TEST(Translate, TakesLongOperatorChainsAsJetDoes)
{
    TestDb db;
    sorvane::test::loadSampleTables(db);
    const struct {
        QString jet;
        const char* rows;
    } cases[] = {
        {QStringLiteral("SELECT ") + chainOf("1", " + ", "1", 1000), "1001"},
        {QStringLiteral("SELECT ") + chainOf("5000", " - ", "1", 1200), "3800"},
        {QStringLiteral("SELECT ") + chainOf("3", " * ", "1", 1000) + QStringLiteral(" * 2"), "6"},
        {QStringLiteral("SELECT ") + chainOf("1024", " / ", "1", 1000) + QStringLiteral(" / 2"), "512"},
        {QStringLiteral("SELECT ") + chainOf("1024", " \\ ", "1", 1000) + QStringLiteral(" \\ 3"), "341"},
        {QStringLiteral("SELECT ") + chainOf("1030", " Mod ", "1000", 1000), "30"},
        {QStringLiteral("SELECT ") + chainOf("2", " ^ ", "1", 1000) + QStringLiteral(" ^ 3"), "8"},
        {QStringLiteral("SELECT ") + chainOf("0", " < ", "1", 1000), "-1"},
        {QStringLiteral("SELECT ") + chainOf("1", " = ", "1", 1001), "0"},
        {QStringLiteral("SELECT ") + chainOf("'a' < 'B'", " = ", "True", 999), "-1"},
        // mixed levels, and text + text joining as Jet does
        {QStringLiteral("SELECT ") + chainOf("1", " + 2 * ", "3", 1000), "6001"},
        {QStringLiteral("SELECT ") + chainOf("'x'", " + ", "'y'", 20), "xyyyyyyyyyyyyyyyyyyyy"},
        {QStringLiteral("SELECT ") + chainOf("id", " + ", "id", 1000) + QStringLiteral(" FROM Customers WHERE id = 2"),
         "2002"},
        {QStringLiteral("SELECT id FROM Customers WHERE ") + chainOf("id", " - ", "1", 999)
             + QStringLiteral(" = -997 ORDER BY id"),
         "2"},
        // an error inside a chain is still Jet's error
        {QStringLiteral("SELECT ") + chainOf("1", " + ", "1", 100) + QStringLiteral(" / 0"), "error"},
    };
    for (const auto& c : cases) {
        const QString what = c.jet.left(60);
        if (QLatin1String(c.rows) == QLatin1String("error")) {
            EXPECT_TRUE(db.error(c.jet).contains(QStringLiteral("被零除"))) << what.toStdString();
            continue;
        }
        try {
            EXPECT_EQ(joined(db.jet(c.jet)).toStdString(), c.rows) << what.toStdString();
        } catch (const sorvane::data::DataError& e) {
            ADD_FAILURE() << what.toStdString() << ": " << e.message().toStdString();
        }
    }
}

TEST(Translate, TakesDeepNestingAsJetDoes)
{
    TestDb db;
    sorvane::test::loadSampleTables(db);
    QString iif = QStringLiteral("'none'");
    for (int k = 200; k >= 1; --k)
        iif = QStringLiteral("IIf(id = %1, 'v%1', %2)").arg(k).arg(iif);
    QString switched = QStringLiteral("'none'");
    for (int k = 100; k >= 1; --k)
        switched = QStringLiteral("Switch(id = %1, %1 * 10, True, %2)").arg(k).arg(switched);
    const struct {
        QString jet;
        const char* rows;
    } cases[] = {
        {QStringLiteral("SELECT ") + nestedIn("Abs(%1)", "-5", 200), "5"},
        {QStringLiteral("SELECT ") + nestedIn("Trim(%1)", "'  x  '", 210), "x"},
        {QStringLiteral("SELECT ") + nestedIn("Mid(%1, 2)", u'\'' + QString(205, u'a') + QStringLiteral("b'"), 205),
         "b"},
        {QStringLiteral("SELECT ") + nestedIn("IIf(True, %1, 0)", "7", 200), "7"},
        {QStringLiteral("SELECT ") + nestedIn("IIf(False, 0, %1)", "8", 200), "8"},
        {QStringLiteral("SELECT ") + nestedIn("(%1)", "9", 200), "9"},
        {QStringLiteral("SELECT ") + nestedIn("Nz(%1, 0) + 1", "id", 200)
             + QStringLiteral(" FROM Customers WHERE id = 3"),
         "203"},
        {QStringLiteral("SELECT ") + nestedIn("Len(%1 & 'ab')", "''", 200), "3"},
        {QStringLiteral("SELECT id, ") + iif + QStringLiteral(" FROM Customers ORDER BY id"),
         "1|v1;2|v2;3|v3;4|v4;5|v5"},
        {QStringLiteral("SELECT ") + switched + QStringLiteral(" FROM Customers WHERE id = 4"), "40"},
        {QStringLiteral("SELECT id FROM Customers WHERE ") + nestedIn("Abs(%1)", "id", 200) + QStringLiteral(" = 5"),
         "5"},
        // a deep argument of an aggregate, and a deep group
        {QStringLiteral("SELECT Sum(") + nestedIn("Abs(%1)", "amount", 200) + QStringLiteral(") FROM Orders"),
         "445.75"},
        {QStringLiteral("SELECT ") + nestedIn("Abs(%1)", "Count(*)", 200) + QStringLiteral(" FROM Orders"), "5"},
        {QStringLiteral("SELECT ") + nestedIn("Int(%1)", "id / 2", 200)
             + QStringLiteral(" AS h, Count(*) FROM Customers GROUP BY ") + nestedIn("Int(%1)", "id / 2", 200)
             + QStringLiteral(" ORDER BY 1"),
         "0|1;1|2;2|2"},
    };
    for (const auto& c : cases) {
        const QString what = c.jet.left(60);
        try {
            EXPECT_EQ(joined(db.jet(c.jet)).toStdString(), c.rows) << what.toStdString();
        } catch (const sorvane::data::DataError& e) {
            ADD_FAILURE() << what.toStdString() << ": " << e.message().toStdString();
        }
    }
}

// Inputs the translator's fuzz target found faulty, kept as they were found.
TEST(Translate, FuzzFoundInputs)
{
    TestDb db;
    sorvane::test::loadSampleTables(db);
    const QChar nul(0);
    // A NUL inside a literal ended the statement for SQLite.
    EXPECT_EQ(joined(db.jet(QStringLiteral("SELECT Len('n") + nul + QStringLiteral("o'), 'a") + nul + u'\'' + u'&'
                            + u'\'' + nul + QStringLiteral("b' = 'A") + nul + nul + QStringLiteral("B'"))),
              QStringLiteral("3|-1"));
    EXPECT_TRUE(db.error(QStringLiteral("SELECT TOP 1 PERCENT IIf(paid, Format(amount, '0.00'), 'n")
                         + QString(8, nul).replace(0, 1, QChar(1)) + QStringLiteral("o') & ' ' & D FROM Orders"))
                    .startsWith(QStringLiteral("no such column: D")));
    // Four parts of a name were a syntax error in the SQL written.
    EXPECT_TRUE(db.error(QStringLiteral("SELECT t.nameum.s.a")).contains(QStringLiteral("名称“t.nameum.s.a”无效")));
    EXPECT_TRUE(db.error(QStringLiteral("SELECT c.id.x FROM Customers c")).contains(QStringLiteral("无效")));
    EXPECT_TRUE(db.error(QStringLiteral("SELECT [a") + nul + QStringLiteral("b] FROM Orders"))
                    .contains(QStringLiteral("名称含有无效的字符")));
    // A NUL in a crosstab's listed pivot value reached SQLite in the column's name.
    EXPECT_NO_THROW(db.jet(QStringLiteral("TRANSFORM Sum(amount) SELECT customer_id FROM Orders GROUP BY customer_id "
                                          "PIVOT Year(order_date) In ('2024', '20")
                           + QString(3, nul) + QStringLiteral("23')")));
    // A digit of another script inside a number reached SQLite as part of it.
    EXPECT_TRUE(db.error(QStringLiteral("SELECT 4 / 5") + QChar(0x0BEE) + QStringLiteral("5"))
                    .contains(QStringLiteral("数字无效")));
}

TEST(Translate, RunsCrosstabQueries)
{
    TestDb db;
    sorvane::test::loadSampleTables(db);
    const struct {
        const char* jet;
        const char* columns;
        const char* rows;
    } cases[] = {
        // pivot values as columns in ascending order, row headings first,
        // an empty cell where no row has the pair
        {"TRANSFORM Sum(amount) SELECT customer_id FROM Orders GROUP BY customer_id PIVOT paid", "customer_id|-1|0",
         "1|100.5|20;2|300|<null>;3|<null>|20;9|5.25|<null>"},
        {"TRANSFORM Count(*) SELECT Year(order_date) AS y FROM Orders GROUP BY Year(order_date) PIVOT customer_id",
         "y|1|2|3|9", "2023|<null>|1|<null>|<null>;2024|2|<null>|1|1"},
        // a Null pivot value makes the column "<>"; values equal but for
        // case are one column
        {"TRANSFORM Count(id) SELECT Left(name, 1) FROM Customers GROUP BY Left(name, 1) PIVOT city",
         "Expr1000|<>||Berlin|paris",
         "A|<null>|<null>|1|<null>;b|<null>|<null>|<null>|1;C|<null>|<null>|<null>|1;"
         "d|1|<null>|<null>|<null>;E|<null>|1|<null>|<null>"},
        // an In list: its columns, in its order, also those without rows
        {"TRANSFORM Sum(amount) AS total SELECT paid FROM Orders GROUP BY paid PIVOT customer_id In (3, 1, 7)",
         "paid|3|1|7", "-1|<null>|100.5|<null>;0|20|20|<null>"},
        // row headings with a WHERE, the value an expression of aggregates
        {"TRANSFORM Sum(amount) / Count(*) SELECT customer_id FROM Orders WHERE id > 10 GROUP BY customer_id"
         " PIVOT Format(order_date, 'yyyy')",
         "customer_id|2023|2024", "1|<null>|20;2|300|<null>;3|<null>|20;9|<null>|5.25"},
    };
    for (const auto& c : cases) {
        QStringList columns;
        try {
            const QString rows = joined(db.jet(QString::fromUtf8(c.jet), &columns));
            EXPECT_EQ(columns.join(u'|').toStdString(), c.columns) << c.jet;
            EXPECT_EQ(rows.toStdString(), c.rows) << c.jet;
        } catch (const sorvane::data::DataError& e) {
            ADD_FAILURE() << c.jet << ": " << e.message().toStdString();
        }
    }
}
