// What the dialect refuses, and the messages its mistakes get.
#include "TestDb.h"

#include "data/core/DataError.h"
#include "data/sqlite/Sqlite.h"

#include <gtest/gtest.h>

using sorvane::test::TestDb;

namespace {

// messagePart is a fragment that the message must contain, so a case can pin down the telling part
// and leave the rest free.
struct Case {
    const char* sql;
    const char* messagePart;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.sql; }

class Refused : public ::testing::TestWithParam<Case> {};

// Only translates the statement, so the refusal has to come before SQLite sees it. If nothing is
// thrown, message stays empty and the check fails, since no case expects an empty fragment.
TEST_P(Refused, FailsWithAClearMessageAndChangesNothing)
{
    TestDb db;
    sorvane::test::loadSampleTables(db);
    QString message;
    try {
        db.translate(QString::fromUtf8(GetParam().sql));
    } catch (const sorvane::data::DataError& e) {
        message = e.message();
    }
    EXPECT_TRUE(message.contains(QString::fromUtf8(GetParam().messagePart)))
        << GetParam().sql << " -> " << message.toStdString();
    // The sample data has five customers and four tables without indexes, so sqlite_master has
    // four rows. A dropped or added table, or a deleted customer, would change one of the two
    // counts.
    EXPECT_EQ(db.sqlite(QStringLiteral("SELECT count(*) FROM Customers")).at(0).at(0), QStringLiteral("5"));
    EXPECT_EQ(db.sqlite(QStringLiteral("SELECT count(*) FROM sqlite_master")).at(0).at(0), QStringLiteral("4"));
}

// The keyword is recognised in either case and named in capitals in the message. SELECT … INTO
// starts like a query, so it is refused for its INTO. Two statements are refused even when both
// are plain SELECTs.
const Case kWrites[] = {
    {"INSERT INTO Customers (id) VALUES (9)", "不会写入更改：INSERT 语句未执行"},
    {"update Customers set name = 'x'", "不会写入更改：UPDATE 语句未执行"},
    {"DELETE FROM Customers", "不会写入更改：DELETE 语句未执行"},
    {"DELETE * FROM Customers WHERE id = 1", "DELETE 语句未执行"},
    {"SELECT * INTO Copy FROM Customers", "不会写入更改：SELECT … INTO 语句未执行"},
    {"SELECT id, name INTO [Copy] FROM Customers", "SELECT … INTO 语句未执行"},
    {"CREATE TABLE x (a INT)", "CREATE 语句未执行"},
    {"ALTER TABLE Customers ADD COLUMN z INT", "ALTER 语句未执行"},
    {"DROP TABLE Customers", "DROP 语句未执行"},
    {"PRAGMA writable_schema = 1", "PRAGMA 语句未执行"},
    {"ATTACH DATABASE 'other.db' AS o", "ATTACH 语句未执行"},
    {"SELECT 1; DROP TABLE Customers", "一次只能执行一条 SQL 语句"},
    {"SELECT id FROM Customers; SELECT id FROM Orders;", "一次只能执行一条 SQL 语句"},
};
INSTANTIATE_TEST_SUITE_P(Writes, Refused, ::testing::ValuesIn(kWrites));

const Case kMistakes[] = {
    {"", "SQL 语句为空"},
    {"   \n\t ", "SQL 语句为空"},
    // Jet has no comments: these are operators where a statement should begin
    {"-- nothing", "只能执行 SELECT 查询"},
    {"/* nothing */", "只能执行 SELECT 查询"},
    {"SELECT id FROM Customers /* all */", "语法错误，位于“/* all */”"},
    {"SELECT id FROM Customers WHERE id = 1 ; -- done", "一次只能执行一条 SQL 语句"},
    {";", "SQL 语句为空"},
    {"PARAMETERS [n] Long; SELECT * FROM Customers WHERE id = [n]", "PARAMETERS"},
    {"SELECT * FROM Customers WHERE id = ?", "参数"},
    {"TRANSFORM Count(id) SELECT city FROM Customers PIVOT name", "交叉表查询需要 GROUP BY 子句"},
    {"TRANSFORM Count(id) SELECT city FROM Customers GROUP BY city", "缺少“PIVOT”"},
    {"SELECT name FROM Customers WHERE name = 'abc", "字符串没有结束：'abc"},
    {"SELECT \"abc FROM Customers", "字符串没有结束：\"abc FROM Customers"},
    {"SELECT [name FROM Customers", "方括号没有闭合：[name FROM Customers"},
    {"SELECT * FROM Orders WHERE order_date > #1/1/2024", "日期没有结束：#1/1/2024"},
    {"SELECT * FROM Orders WHERE order_date > #2/30/2024#", "日期无效：#2/30/2024#"},
    {"SELECT Foo(id) FROM Customers", "函数“Foo”未定义"},
    {"SELECT load_extension('x') FROM Customers", "函数“load_extension”未定义"},
    {"SELECT sqlite_version()", "函数“sqlite_version”未定义"},
    {"SELECT Left(name) FROM Customers", "函数“Left”的参数个数不对：Left(name)"},
    {"SELECT Switch(1, 2, 3) FROM Customers", "函数“Switch”的参数个数不对"},
    {"SELECT * FROM Nowhere", "找不到输入表或查询“Nowhere”"},
    {"SELECT * FROM [;database=other.mdb].Customers", "找不到输入表或查询“;database=other.mdb”"},
    {"SELECT * FROM Customers IN 'other.mdb'", "语法错误，位于“IN 'other.mdb'”"},
    {"SELECT name FROM Customers WHERE", "SQL 语句不完整"},
    {"SELECT name FROM Customers WHERE id = = 1", "语法错误，位于“= 1”"},
    {"SELECT name, FROM Customers", "语法错误，位于“FROM Customers”"},
    {"SELECT TOP x name FROM Customers", "TOP 之后应为一个数字"},
    {"SELECT TOP 0 name FROM Customers", "TOP 0 中的数字无效"},
    {"SELECT TOP 150 PERCENT name FROM Customers", "TOP 150 中的数字无效"},
    {"SELECT (id FROM Customers", "语法错误"},
    {"WITH x AS (SELECT 1) SELECT * FROM x", "WITH 语句未执行"},
    {"foo bar", "只能执行 SELECT 查询"},
    {"SELECT * FROM Customers WHERE name = [a]]", "方括号没有闭合：[a]]"},
    {"SELECT * FROM Orders WHERE id = [Forms]![Orders]![OrderID]",
     "“[Forms]![Orders]![OrderID]”引用 Access 的窗体或报表"},
    {"SELECT Reports!Sales!Total FROM Orders", "“Reports!Sales!Total”引用 Access 的窗体或报表"},
    {"SELECT id FROM Orders WHERE amount > ALL (1, 2)", "应为“SELECT”"},
    {"SELECT True Xor FROM Orders", "语法错误"},
};
INSTANTIATE_TEST_SUITE_P(Mistakes, Refused, ::testing::ValuesIn(kMistakes));

TEST(Statement, TakesATrailingSemicolon)
{
    TestDb db;
    sorvane::test::loadSampleTables(db);
    EXPECT_EQ(db.jet(QStringLiteral("SELECT id FROM Customers WHERE id = 1 ; ")).size(), 1u);
}

TEST(Statement, CannotReachSqlitesOwnFunctionsOrFiles)
{
    // Whatever the user types, the SQL that reaches SQLite is a SELECT whose
    // function calls are all Jet's.
    TestDb db;
    sorvane::test::loadSampleTables(db);
    // Each input puts a semicolon and ATTACH where a mistake in splitting or quoting would let
    // them out of a string or a bracketed name. In the third, the name itself holds a double
    // quote, the character that ends a quoted name in SQLite.
    const char* attempts[] = {
        "SELECT * FROM Customers WHERE name = '' ; ATTACH 'x' AS y",
        "SELECT \"x\"; ATTACH 'x' AS y --\" FROM Customers",
        "SELECT [a\"; ATTACH 'x' AS y; --] FROM Customers",
        "SELECT [x]\"]); ATTACH 'x' AS y; --] FROM Customers",
    };
    for (const char* sql : attempts) {
        try {
            const auto t = db.translate(QString::fromUtf8(sql));
            // The words may remain as part of a quoted name: with its quote doubled, a"; ATTACH
            // becomes "a""; ATTACH and is still inside the identifier. The exceptions in this
            // condition allow for such quoted forms.
            EXPECT_FALSE(t.sql.contains(QStringLiteral("ATTACH 'x'"), Qt::CaseInsensitive)
                         && !t.sql.contains(QStringLiteral("'ATTACH 'x'"), Qt::CaseInsensitive)
                         && !t.sql.contains(QStringLiteral("\"; ATTACH")))
                << t.sql.toStdString();
            sqlite3_stmt* stmt = nullptr;
            const char* tail = nullptr;
            const QByteArray u = t.sql.toUtf8();
            // A translation may still name a column that does not exist; SQLite then fails to
            // prepare it and there is nothing more to check. Otherwise an empty tail shows that
            // the whole text was one statement.
            if (sqlite3_prepare_v2(db.handle(), u.constData(), -1, &stmt, &tail) == SQLITE_OK) {
                EXPECT_STREQ(tail, "") << "a second statement in " << t.sql.toStdString();
                EXPECT_TRUE(sqlite3_stmt_readonly(stmt));
            }
            // After a failed prepare stmt is null, and finalizing null does nothing.
            sqlite3_finalize(stmt);
        } catch (const sorvane::data::DataError&) {
            // refused: fine
        }
    }
    // The list has one row, for the main database; a successful ATTACH would add a second.
    EXPECT_EQ(db.sqlite(QStringLiteral("PRAGMA database_list")).size(), 1u);
}

TEST(Statement, RefusesNestingTooDeepRatherThanRunningOutOfStack)
{
    TestDb db;
    sorvane::test::loadSampleTables(db);
    const auto nested = [](const QString& open, const QString& inner, const QString& close, int n) {
        return QStringLiteral("SELECT ") + open.repeated(n) + inner + close.repeated(n)
            + QStringLiteral(" FROM Customers");
    };
    const QString tooDeep[] = {
        nested(QStringLiteral("("), QStringLiteral("id"), QStringLiteral(")"), 20000),
        nested(QStringLiteral("Abs("), QStringLiteral("id"), QStringLiteral(")"), 20000),
        nested(QStringLiteral("(SELECT "), QStringLiteral("1"), QStringLiteral(")"), 20000),
        nested(QStringLiteral("- "), QStringLiteral("id"), QString(), 20000),
        nested(QStringLiteral("NOT "), QStringLiteral("id"), QString(), 20000),
        QStringLiteral("SELECT * FROM ") + QStringLiteral("(").repeated(20000) + QStringLiteral("Customers")
            + QStringLiteral(")").repeated(20000),
    };
    for (const QString& sql : tooDeep) {
        QString message;
        try {
            db.translate(sql);
        } catch (const sorvane::data::DataError& e) {
            message = e.message();
        }
        EXPECT_TRUE(message.contains(QStringLiteral("嵌套太深")))
            << sql.left(40).toStdString() << " -> " << message.toStdString();
    }
    EXPECT_EQ(db.jet(nested(QStringLiteral("("), QStringLiteral("id"), QStringLiteral(")"), 50)).size(), 5u);
}

// SQLite can take a double-quoted name that matches no column for a string. The first query would
// then return the text nme for each row, and the second would compare 'nme' with itself and return
// every customer.
TEST(Statement, AMisspeltColumnIsAnErrorNotAString)
{
    TestDb db;
    sorvane::test::loadSampleTables(db);
    EXPECT_FALSE(db.error(QStringLiteral("SELECT [nme] FROM Customers")).isEmpty());
    EXPECT_FALSE(db.error(QStringLiteral("SELECT id FROM Customers WHERE [nme] = 'nme'")).isEmpty());
}

// This goes to SQLite directly, past the translator's own refusal of the function, so it tests the
// connection itself.
TEST(Statement, TurnsOffExtensionLoading)
{
    TestDb db;
    EXPECT_THROW(db.sqlite(QStringLiteral("SELECT load_extension('libm')")), sorvane::data::DataError);
}

// A statement that names no column of its tables fails with SQLite's
// message, which the user reads in Chinese, naming the column.
TEST(Statement, AnUnknownColumnIsNamedInChinese)
{
    TestDb db;
    sorvane::test::loadSampleTables(db);
    try {
        db.jet(QStringLiteral("SELECT nme FROM Customers"));
        FAIL();
    } catch (const sorvane::data::DataError& e) {
        EXPECT_TRUE(sorvane::data::sqlite::chineseMessage(e.message().section(QStringLiteral(" IN "), 0, 0))
                        .contains(QStringLiteral("找不到字段“nme”")))
            << e.message().toStdString();
    }
}

} // namespace

namespace {

// Statements Jet refuses where SQLite would answer with rows of its choosing.
TEST(Statement, RefusesWhatJetRefusesInsteadOfGuessingRows)
{
    TestDb db;
    sorvane::test::loadSampleTables(db);
    const struct {
        const char* jet;
        const char* message; // empty: runs
    } cases[] = {
        {"SELECT city, name, Count(*) FROM Customers GROUP BY city", "不包含作为合计函数一部分的特定表达式“name”"},
        {"SELECT name, Count(*) FROM Customers", "特定表达式“name”"},
        {"SELECT c.city, Count(*) FROM Customers c GROUP BY c.id", "特定表达式“c.city”"},
        {"SELECT city FROM Customers GROUP BY city HAVING name > 'a'", "特定表达式“name”"},
        {"SELECT city FROM Customers GROUP BY city ORDER BY name", "特定表达式“name”"},
        {"SELECT DISTINCT city FROM Customers ORDER BY name", "ORDER BY 子句（name）与 DISTINCT 冲突"},
        {"SELECT DISTINCT city FROM Customers ORDER BY UCase(city)", "ORDER BY 子句（UCase(city)）与 DISTINCT 冲突"},
        {"SELECT name, (SELECT id FROM Orders) FROM Customers", "此子查询最多返回一条记录"},
        {"SELECT id FROM Customers WHERE id = (SELECT customer_id FROM Orders WHERE amount = 20)",
         "此子查询最多返回一条记录"},
        // what Jet takes
        {"SELECT city, Count(*), Sum(id) FROM Customers GROUP BY city", ""},
        {"SELECT Customers.city, Count(*) FROM Customers GROUP BY city ORDER BY Customers.city", ""},
        {"SELECT city AS c, Count(*) AS n FROM Customers GROUP BY city ORDER BY n", ""},
        {"SELECT Year(order_date), Sum(amount) FROM Orders GROUP BY Year(order_date)", ""},
        {"SELECT Year(order_date) + 1, Count(*) * 2, 'x' FROM Orders GROUP BY Year(order_date)", ""},
        {"SELECT Count(*), Max(name) FROM Customers", ""},
        {"SELECT DISTINCT city FROM Customers ORDER BY city", ""},
        {"SELECT DISTINCT Customers.city AS town FROM Customers ORDER BY town", ""},
        {"SELECT DISTINCT city, id FROM Customers ORDER BY 2", ""},
        {"SELECT name, (SELECT amount FROM Orders WHERE id = 12) FROM Customers", ""},
        {"SELECT c.name, (SELECT Sum(o.amount) FROM Orders o WHERE o.customer_id = c.id) FROM Customers c", ""},
    };
    for (const auto& c : cases) {
        const QString message = db.error(QString::fromUtf8(c.jet));
        if (!*c.message)
            EXPECT_TRUE(message.isEmpty()) << c.jet << " -> " << message.toStdString();
        else
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.message))) << c.jet << " -> " << message.toStdString();
    }
}

} // namespace
