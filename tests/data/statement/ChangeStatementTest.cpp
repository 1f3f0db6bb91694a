// INSERT, UPDATE and DELETE on copies of the fixtures: each statement's
// count or refusal, a query of the result through the connection that ran it
// (its copy brought up to date) and through a new one, and the changed
// tables read back by our reader, mdb-export and mdb-reader, with their row
// counts, autonumber counters and indexes checked.
#include "FileCheck.h"

#include "data/core/DataError.h"
#include "data/statement/Connection.h"
#include "data/statement/Query.h"
#include "support/ExternalTools.h"
#include "support/FileCopies.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

using namespace sorvane;
using namespace sorvane::test;
using data::Connection;
using data::DataError;

namespace {

struct ChangeCase {
    const char* file;
    const char* sql;
    long long affected;              // -1: refused
    const char* outcome;             // refused: part of the message; else a query of the result
    const char* expected;            // the query's rows ('|' between cells, ';' between rows)
    std::vector<std::string> tables; // read back through every reader
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.file << ": " << c.sql; }

struct WritableCopy : FixtureCopy {
    explicit WritableCopy(const QString& name) : FixtureCopy(name, "副本.mdb") {}
};

// The outcome of a statement: its count, or the refusal's message.
std::pair<long long, QString> outcomeOf(Connection& c, const QString& sql)
{
    try {
        const data::StatementOutcome out = c.run(sql);
        EXPECT_FALSE(out.rows) << sql.toStdString();
        EXPECT_TRUE(out.rowsAffected.has_value()) << sql.toStdString();
        return {out.rowsAffected ? (long long)*out.rowsAffected : -2, {}};
    } catch (const DataError& e) {
        return {-1, e.message()};
    }
}

// How often a refusal tells that nothing was done: once is enough.
int timesToldUnchanged(const QString& message)
{
    int n = 0;
    for (const char* phrase : {"未被修改", "未作任何更改", "未执行", "没有执行"})
        n += int(message.count(QString::fromUtf8(phrase)));
    return n;
}

class Change : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(Change, OnTheFileAndEveryReader)
{
    const ChangeCase& c = GetParam();
    WritableCopy copy(QString::fromUtf8(c.file));
    const QByteArray before = digest(copy.path);
    Connection connection;
    connection.open(copy.path);
    // The changed tables are loaded first, so that the copies must be
    // brought up to date rather than read afresh.
    for (const std::string& t : c.tables)
        rowsOf(connection, QStringLiteral("SELECT Count(*) FROM [%1]").arg(QString::fromStdString(t)));

    const auto [affected, message] = outcomeOf(connection, QString::fromUtf8(c.sql));
    if (c.affected < 0) {
        EXPECT_EQ(affected, -1) << c.sql;
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.outcome))) << c.sql << " -> " << message.toStdString();
        EXPECT_LE(timesToldUnchanged(message), 1) << message.toStdString();
        EXPECT_EQ(digest(copy.path), before) << "a refused statement changed the file";
        return;
    }
    ASSERT_EQ(affected, c.affected) << c.sql << " -> " << message.toStdString();
    if (c.affected > 0) {
        EXPECT_NE(digest(copy.path), before);
    }
    if (c.outcome) {
        EXPECT_EQ(rowsOf(connection, QString::fromUtf8(c.outcome)), c.expected) << "the same connection";
        Connection fresh;
        fresh.open(copy.path);
        EXPECT_EQ(rowsOf(fresh, QString::fromUtf8(c.outcome)), c.expected) << "a new connection";
    }
    for (const std::string& t : c.tables)
        checkTable(copy.path, t);
}

// schema-edge: Orders has an autonumber primary key, Data no index.
INSTANTIATE_TEST_SUITE_P(
    SchemaEdge, Change,
    ::testing::Values(
        ChangeCase{"schema-edge.mdb",
                   "INSERT INTO Orders (customer_id, amount, order_date, note, paid) "
                   "VALUES (3, 12.5, #2024-06-01 08:30#, '新的订单', True)",
                   1,
                   "SELECT id, customer_id, amount, order_date, note, paid FROM Orders WHERE id > 12",
                   "13|3|12.5000|2024-06-01 08:30:00|新的订单|True",
                   {"Orders"}},
        ChangeCase{"schema-edge.mdb",
                   "INSERT INTO Orders (id, customer_id) VALUES (40, 1)",
                   1,
                   "SELECT Max(id), Count(*) FROM Orders",
                   "40|13",
                   {"Orders"}},
        ChangeCase{"schema-edge.mdb", "INSERT INTO Orders (id, customer_id) VALUES (5, 1)", -1, "已被使用", "", {}},
        ChangeCase{"schema-edge.mdb", "UPDATE Orders SET id = 50 WHERE id = 1", -1, "自动编号", "", {}},
        ChangeCase{"schema-edge.mdb",
                   "UPDATE Orders SET amount = amount * 2, note = Null WHERE paid = False",
                   5,
                   "SELECT id, amount, note FROM Orders WHERE Not paid ORDER BY id",
                   "4|-50.0000|<NULL>;5|177.7776|<NULL>;7|31.5000|<NULL>;9|120.0000|<NULL>;11|<NULL>|<NULL>",
                   {"Orders"}},
        ChangeCase{"schema-edge.mdb",
                   "DELETE FROM Orders WHERE customer_id Is Null Or customer_id = 99",
                   2,
                   "SELECT Count(*), Sum(id) FROM Orders",
                   "10|59",
                   {"Orders"}},
        ChangeCase{"schema-edge.mdb",
                   "UPDATE Orders INNER JOIN Customers ON Orders.customer_id = Customers.id "
                   "SET Orders.note = Customers.city WHERE Customers.city Like 'S%'",
                   3,
                   "SELECT id, note FROM Orders WHERE customer_id IN (1, 4) ORDER BY id",
                   "1|Shanghai;3|Shanghai;5|Shenzhen",
                   {"Orders"}},
        ChangeCase{"schema-edge.mdb",
                   "DELETE Orders.* FROM Orders INNER JOIN Customers ON Orders.customer_id = Customers.id "
                   "WHERE Customers.name = 'Bob Li'",
                   2,
                   "SELECT Count(*) FROM Orders WHERE customer_id = 2",
                   "0",
                   {"Orders", "Customers"}},
        ChangeCase{"schema-edge.mdb",
                   "DELETE DISTINCTROW o.* FROM Orders AS o INNER JOIN [Order Details] AS d ON o.id = d.order_id "
                   "WHERE d.quantity > 100",
                   1,
                   "SELECT Count(*), Min(id) FROM Orders WHERE id >= 6",
                   "6|7",
                   {"Orders"}},
        ChangeCase{"schema-edge.mdb",
                   "INSERT INTO Data SELECT * FROM Data WHERE RowNo < 3",
                   2,
                   "SELECT RowNo, Count(*) FROM Data GROUP BY RowNo HAVING Count(*) > 1",
                   "1|2;2|2",
                   {"Data"}},
        ChangeCase{"schema-edge.mdb",
                   "INSERT INTO Data (RowNo, [Text], [Value]) SELECT id + 100, name, id FROM Customers",
                   8,
                   "SELECT Count(*), Sum(RowNo), Max([Text]) FROM Data WHERE RowNo > 100",
                   "8|836|Henry Zhou",
                   {"Data"}},
        ChangeCase{"schema-edge.mdb",
                   "UPDATE Orders SET note = String(5000, 'x') & '尾' WHERE id = 1",
                   1,
                   "SELECT Len(note), Right(note, 2) FROM Orders WHERE id = 1",
                   "5001|x尾",
                   {"Orders"}},
        ChangeCase{"schema-edge.mdb",
                   "UPDATE Data SET [Text] = 'a text long enough to make every row grow past its page' & [Text]",
                   8,
                   "SELECT Count(*) FROM Data WHERE [Text] Like 'a text long%'",
                   "8",
                   {"Data"}},
        // Rows of 510 bytes each: the page overflows and rows move to another one.
        ChangeCase{"schema-edge.mdb",
                   "UPDATE Data SET [Text] = Left(String(250, '长') & [Text], 255)",
                   8,
                   "SELECT Len([Text]), Count(*) FROM Data GROUP BY Len([Text])",
                   "250|2;255|6",
                   {"Data"}},
        ChangeCase{"schema-edge.mdb",
                   "INSERT INTO Customers (name) VALUES "
                   "('"
                   "这个名字有五十一个字符这个名字有五十一个字符这个名字有五十一个字符这个名字有五十一个字符这个名字有"
                   "五十一')",
                   -1,
                   "超过",
                   "",
                   {}},
        ChangeCase{"schema-edge.mdb", "UPDATE Data SET [Date] = 'not a date' WHERE RowNo = 1", -1, "无法转换", "", {}},
        ChangeCase{"schema-edge.mdb", "UPDATE [Order Details] SET quantity = 40000", -1, "超出", "", {}},
        ChangeCase{"schema-edge.mdb", "INSERT INTO Data (RowNo, Nope) VALUES (1, 2)", -1, "未知的字段名", "", {}},
        ChangeCase{"schema-edge.mdb", "INSERT INTO Data (RowNo, [Text]) VALUES (1)", -1, "个数", "", {}},
        ChangeCase{"schema-edge.mdb", "DELETE FROM CustomerOrders", -1, "保存的查询", "", {}},
        ChangeCase{"schema-edge.mdb", "DELETE FROM MSysObjects", -1, "系统表", "", {}},
        ChangeCase{"schema-edge.mdb",
                   "UPDATE Data SET [Value] = 1 WHERE RowNo > 100",
                   0,
                   "SELECT Count(*) FROM Data WHERE [Value] = 1",
                   "0",
                   {"Data"}}));

// types: every column type, NULLs, Required.
INSTANTIATE_TEST_SUITE_P(
    Types, Change,
    ::testing::Values(
        ChangeCase{"types.mdb",
                   "INSERT INTO AllTypes (byte_col, int_col, long_col, single_col, double_col, currency_col, "
                   "datetime_col, bool_col, text_req, text_opt, memo_col, guid_col, decimal_col) VALUES (7, -7.5, "
                   "'70000', 1.5, 2.25, 12.34565, #2001-02-03 04:05:06#, True, '必填', '', '备注', "
                   "'{01234567-89ab-cdef-0123-456789abcdef}', 3.14159)",
                   1,
                   "SELECT byte_col, int_col, long_col, single_col, double_col, currency_col, datetime_col, bool_col, "
                   "text_req, text_opt, memo_col, guid_col, decimal_col FROM AllTypes WHERE id = 7",
                   "7|-8|70000|1.5|2.25|12.3456|2001-02-03 04:05:06|True|必填||备注|{01234567-89AB-CDEF-0123-"
                   "456789ABCDEF}|3.1416",
                   {"AllTypes"}},
        ChangeCase{"types.mdb",
                   "INSERT INTO AllTypes (text_req, ole_col, binary_col, memo_col) "
                   "SELECT 'copy', ole_col, binary_col, memo_col FROM AllTypes WHERE id IN (2, 3)",
                   2,
                   "SELECT Len(memo_col) FROM AllTypes WHERE text_req = 'copy' ORDER BY 1",
                   "8;100000",
                   {"AllTypes"}},
        ChangeCase{"types.mdb",
                   "UPDATE AllTypes SET text_opt = Null, memo_col = Null, decimal_col = Null WHERE id = 3",
                   1,
                   "SELECT text_opt, memo_col, decimal_col, text_req FROM AllTypes WHERE id = 3",
                   "<NULL>|<NULL>|<NULL>|hello 你好",
                   {"AllTypes"}},
        ChangeCase{"types.mdb", "INSERT INTO AllTypes (byte_col) VALUES (1)", -1, "必填", "", {}},
        ChangeCase{"types.mdb", "UPDATE AllTypes SET byte_col = 256 WHERE id = 1", -1, "超出", "", {}},
        ChangeCase{"types.mdb", "UPDATE AllTypes SET guid_col = 'no guid' WHERE id = 1", -1, "无法转换", "", {}},
        ChangeCase{"types.mdb", "UPDATE AllTypes SET decimal_col = 123456789012345 WHERE id = 1", -1, "超出", "", {}},
        // Currency and Decimal to their last digit, next to their extremes.
        ChangeCase{
            "types.mdb",
            "UPDATE AllTypes SET currency_col = currency_col - 1, decimal_col = decimal_col - 0.0001 WHERE id = 2",
            1,
            "SELECT currency_col, decimal_col FROM AllTypes WHERE id = 2",
            "922337203685476.5807|99999999999999.9998",
            {"AllTypes"}},
        ChangeCase{"types.mdb",
                   "INSERT INTO AllTypes (text_req, currency_col, decimal_col) SELECT 'copy', currency_col, "
                   "decimal_col * 1 FROM AllTypes WHERE id <= 2",
                   2,
                   "SELECT currency_col, decimal_col FROM AllTypes WHERE text_req = 'copy' ORDER BY currency_col",
                   "-922337203685477.5808|-99999999999999.9999;922337203685477.5807|99999999999999.9999",
                   {"AllTypes"}},
        ChangeCase{"types.mdb",
                   "UPDATE AllTypes SET text_opt = currency_col, long_col = decimal_col, double_col = currency_col, "
                   "currency_col = decimal_col / 3, decimal_col = currency_col * 3 WHERE id = 3",
                   1,
                   "SELECT text_opt, long_col, double_col, currency_col, decimal_col FROM AllTypes WHERE id = 3",
                   "1234.5678|12346|1234.5678|4115.2263|3703.7034",
                   {"AllTypes"}},
        // Literals with more digits than a double holds are stored as written.
        ChangeCase{"types.mdb",
                   "INSERT INTO AllTypes (text_req, currency_col, decimal_col) VALUES ('long', 922337203685477.5807, "
                   "-12345678901234.5678)",
                   1,
                   "SELECT currency_col, decimal_col FROM AllTypes WHERE text_req = 'long'",
                   "922337203685477.5807|-12345678901234.5678",
                   {"AllTypes"}},
        ChangeCase{"types.mdb",
                   "UPDATE AllTypes SET currency_col = -922337203685477.5807, decimal_col = 99999999999999.9998 "
                   "WHERE id = 3",
                   1,
                   "SELECT currency_col, decimal_col FROM AllTypes WHERE id = 3",
                   "-922337203685477.5807|99999999999999.9998",
                   {"AllTypes"}},
        ChangeCase{"types.mdb", "UPDATE AllTypes SET currency_col = currency_col + 1 WHERE id = 2", -1, "溢出", "", {}},
        ChangeCase{
            "types.mdb", "UPDATE AllTypes SET decimal_col = decimal_col + 0.0001 WHERE id = 2", -1, "超出", "", {}},
        ChangeCase{"types.mdb",
                   "DELETE FROM AllTypes WHERE id IN (1, 5)",
                   2,
                   "SELECT Count(*) FROM AllTypes",
                   "4",
                   {"AllTypes"}}));

// v2003-test: a text primary key, defaults, AllowZeroLength.
INSTANTIATE_TEST_SUITE_P(
    V2003, Change,
    ::testing::Values(
        ChangeCase{"real/v2003-test.mdb",
                   "INSERT INTO Table1 (A, B, G) VALUES ('new', 'bb', Date())",
                   1,
                   "SELECT A, B, C, D, E, F, H, I, G = Date() FROM Table1 WHERE A = 'new'",
                   "new|bb|0|0|0|0|0.0000|False|-1",
                   {"Table1"}},
        ChangeCase{"real/v2003-test.mdb", "INSERT INTO Table1 (A, B) VALUES ('', 'b')", -1, "空字符串", "", {}},
        ChangeCase{"real/v2003-test.mdb", "INSERT INTO Table1 (A) VALUES ('a')", -1, "不允许重复", "", {}},
        ChangeCase{"real/v2003-test.mdb",
                   "UPDATE Table1 SET D = D + 1, H = H * 3",
                   2,
                   "SELECT A, D, H FROM Table1 ORDER BY A",
                   "a|1|0.0000;abcdefg|223|10.5000",
                   {"Table1"}},
        // GUID keys are not written (yet): refused, the file untouched.
        ChangeCase{"real/v2003-test.mdb", "INSERT INTO Table4 (name) VALUES ('x')", -1, "无法写入", "", {}},
        ChangeCase{"real/v2003-test.mdb", "UPDATE Table1 SET A = '中文' WHERE A = 'a'", -1, "排序规则无法写入", "", {}},
        ChangeCase{"real/v2003-test.mdb",
                   "UPDATE Table1 SET A = 'ab' WHERE A = 'a'",
                   1,
                   "SELECT A FROM Table1 ORDER BY A",
                   "ab;abcdefg",
                   {"Table1"}},
        ChangeCase{"real/v2003-test.mdb",
                   "INSERT INTO Table3 (b) VALUES ('one')",
                   1,
                   "SELECT a, b FROM Table3",
                   "1|one",
                   {"Table3"}}));

// nwind (Jet 3): validation rules, enforced relationships, a cascade.
INSTANTIATE_TEST_SUITE_P(
    Nwind, Change,
    ::testing::Values(
        ChangeCase{"real/nwind.mdb",
                   "UPDATE Products SET UnitPrice = UnitPrice * 2 WHERE CategoryID = 1",
                   12,
                   "SELECT Sum(UnitPrice) FROM Products WHERE CategoryID = 1",
                   "911.5000", // Sum of a Currency column is Currency
                   {"Products"}},
        ChangeCase{"real/nwind.mdb",
                   "UPDATE Products SET ProductName = 'Ñandú' WHERE ProductID = 1",
                   -1,
                   "索引“ProductName”使用的排序规则无法写入字符“Ñ”",
                   "",
                   {}},
        ChangeCase{"real/nwind.mdb",
                   "UPDATE [Order Details] SET Quantity = 0 WHERE OrderID = 10248",
                   -1,
                   "Quantity must be greater than 0",
                   "",
                   {}},
        ChangeCase{"real/nwind.mdb",
                   "UPDATE [Order Details] SET Discount = 2 WHERE OrderID = 10248",
                   -1,
                   "Between 0 And 1",
                   "",
                   {}},
        ChangeCase{"real/nwind.mdb", "DELETE FROM Customers WHERE CustomerID = 'ALFKI'", -1, "CustomersOrders", "", {}},
        ChangeCase{"real/nwind.mdb",
                   "INSERT INTO Orders (CustomerID, EmployeeID) VALUES ('ZZZZZ', 1)",
                   -1,
                   "需要表“Customers”中有相关记录",
                   "",
                   {}},
        ChangeCase{"real/nwind.mdb",
                   "DELETE FROM Orders WHERE OrderID = 10248",
                   1,
                   "SELECT Count(*) FROM [Order Details] WHERE OrderID = 10248",
                   "0",
                   {"Orders", "Order Details"}},
        // Enough rows that the checks look keys up through an index of the
        // copy: the answers stay those of one key at a time.
        ChangeCase{"real/nwind.mdb",
                   "DELETE FROM Orders WHERE OrderID < 10300",
                   52,
                   "SELECT Count(*) FROM [Order Details] WHERE OrderID < 10300",
                   "0",
                   {"Orders", "Order Details"}},
        ChangeCase{"real/nwind.mdb",
                   "INSERT INTO Orders (OrderID, CustomerID) SELECT OrderID + 1000, CustomerID FROM Orders "
                   "WHERE OrderID < 10300",
                   52,
                   "SELECT Count(*), Sum(OrderID) FROM Orders WHERE OrderID BETWEEN 11248 AND 11299",
                   "52|586222",
                   {"Orders"}},
        ChangeCase{"real/nwind.mdb",
                   "INSERT INTO Orders (OrderID, CustomerID) SELECT OrderID + 20, CustomerID FROM Orders "
                   "WHERE OrderID < 10300",
                   -1,
                   "已被使用",
                   "",
                   {}},
        ChangeCase{"real/nwind.mdb",
                   "INSERT INTO [Order Details] (OrderID, ProductID, UnitPrice, Quantity, Discount) "
                   "SELECT 10249, ProductID + 3, 1, 1, 0 FROM Products WHERE ProductID > 60",
                   -1,
                   "需要表“Products”中有相关记录",
                   "",
                   {}},
        ChangeCase{"real/nwind.mdb",
                   "INSERT INTO [Order Details] (OrderID, ProductID, UnitPrice) VALUES (10248, 1, 18)",
                   1,
                   "SELECT Quantity, Discount FROM [Order Details] WHERE OrderID = 10248 AND ProductID = 1",
                   "1|0",
                   {"Order Details"}}));

// Access-written indexes and relationships: Table1.otherfk1 -> Table2.id
// cascades deletes, Table1.otherfk2 -> Table3.id cascades updates.
class Relations : public ::testing::TestWithParam<const char*> {};

const ChangeCase kRelationCases[] = {
    {"", "DELETE FROM Table2 WHERE id = 1", 1, "SELECT id FROM Table1 ORDER BY id", "0;3", {"Table1", "Table2"}},
    {"",
     "UPDATE Table3 SET id = 21 WHERE id = 11",
     1,
     "SELECT id, otherfk2 FROM Table1 ORDER BY id",
     "0|10;1|21;2|21;3|13",
     {"Table1", "Table3"}},
    // New keys that are other rows' old keys: each child follows its own
    // parent, once.
    {"",
     "UPDATE Table3 SET id = id - 1",
     4,
     "SELECT id, otherfk2 FROM Table1 ORDER BY id",
     "0|9;1|10;2|10;3|12",
     {"Table1", "Table3"}},
    {"",
     "UPDATE Table3 SET id = 24 - id",
     4,
     "SELECT id, otherfk2 FROM Table1 ORDER BY id",
     "0|14;1|13;2|13;3|11",
     {"Table1", "Table3"}},
    {"",
     "INSERT INTO Table1 (id, otherfk1, otherfk2, data, otherfk3) VALUES (9, 5, 10, 'x', 0)",
     -1,
     "Table2Table1",
     "",
     {}},
    {"", "UPDATE Table2 SET id = 7 WHERE id = 0", -1, "关键字段", "", {}},
    {"", "INSERT INTO Table2 (id, data) VALUES (5, 'foo5')", 1, "SELECT Count(*) FROM Table2", "4", {"Table2"}},
};

TEST_P(Relations, KeepTheirRules)
{
    for (ChangeCase c : kRelationCases) {
        c.file = GetParam();
        SCOPED_TRACE(c.sql);
        WritableCopy copy(QString::fromUtf8(c.file));
        const QByteArray before = digest(copy.path);
        Connection connection;
        connection.open(copy.path);
        const auto [affected, message] = outcomeOf(connection, QString::fromUtf8(c.sql));
        if (c.affected < 0) {
            EXPECT_TRUE(message.contains(QString::fromUtf8(c.outcome))) << message.toStdString();
            EXPECT_EQ(digest(copy.path), before);
            continue;
        }
        EXPECT_EQ(affected, c.affected) << message.toStdString();
        EXPECT_EQ(rowsOf(connection, QString::fromUtf8(c.outcome)), c.expected);
        for (const std::string& t : c.tables)
            checkTable(copy.path, t);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, Relations,
                         ::testing::Values("real/relations-v1997.mdb", "real/relations-v2000.mdb",
                                           "real/relations-v2003.mdb"));

// A database opened through a symbolic link is changed where it lives; the
// link stays a link.
TEST(ChangeThroughALink, ChangesTheFileItNames)
{
    WritableCopy copy(QStringLiteral("real/relations-v2000.mdb"));
    const QString link = copy.dir.filePath("link.mdb");
    ASSERT_TRUE(QFile::link(copy.path, link));
    {
        Connection connection;
        connection.open(link);
        const auto [affected, message] = outcomeOf(connection,
                                                   QStringLiteral("UPDATE Table2 SET data = 'linked' WHERE id = 0"));
        EXPECT_EQ(affected, 1) << message.toStdString();
        EXPECT_EQ(rowsOf(connection, QStringLiteral("SELECT data FROM Table2 WHERE id = 0")), "linked");
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    Connection target;
    target.open(copy.path);
    EXPECT_EQ(rowsOf(target, QStringLiteral("SELECT data FROM Table2 WHERE id = 0")), "linked");
    checkTable(copy.path, "Table2");
}

// A file nobody may write, and one Access has open, are not touched.
// The file holds the exact value: mdb-export, which shares no code with us,
// prints it.
TEST(ChangeExactNumbers, MdbExportReadsTheLastDigit)
{
    WritableCopy copy("types.mdb");
    {
        Connection c;
        c.open(copy.path);
        EXPECT_EQ(
            outcomeOf(c, QStringLiteral("UPDATE AllTypes SET currency_col = currency_col - 1 WHERE id = 2")).first, 1);
    }
    QProcess p;
    p.setProcessEnvironment(externalToolEnvironment());
    p.start("mdb-export", {"-Q", "-b", "strip", "-d", "\x1f", "-R", "\x1e", copy.path, "AllTypes"});
    ASSERT_TRUE(p.waitForFinished(60000));
    QStringList currency;
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\x1e');
    const QList<QByteArray> head = lines.value(0).split('\x1f');
    const qsizetype column = head.indexOf("currency_col");
    ASSERT_GE(column, 0);
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            currency << QString::fromUtf8(lines[i].split('\x1f').value(column));
    EXPECT_EQ(currency,
              (QStringList{"-922337203685477.5808", "922337203685476.5807", "1234.5678", "0.0000", "-0.0001", ""}));
}

// A statement is carried out through a query made of its pieces: a syntax
// error is shown at its place in the statement as the user wrote it, never
// in that query's text.
TEST(ChangeSyntaxError, IsShownWhereItStandsInTheStatement)
{
    const struct {
        const char* sql;
        const char* shown;
    } cases[] = {
        {"UPDATE Orders SET amount = amount  1 WHERE customer_id  10", "位于“1 WHERE customer_id  10”"},
        {"UPDATE Orders SET amount = 1 WHERE customer_id  10", "位于“10”"},
        {"UPDATE Orders AS o SET o.note = 'x' 'y' WHERE o.customer_id = 1", "位于“'y' WHERE o.customer_id = 1”"},
        {"UPDATE Orders SET amount = amount +", "amount = amount +”之后缺少内容"},
        {"DELETE FROM Orders WHERE customer_id  10", "位于“10”"},
        {"INSERT INTO Orders (customer_id, amount) VALUES (3 4, 5)", "位于“4, 5)”"},
    };
    WritableCopy copy(QStringLiteral("schema-edge.mdb"));
    const QByteArray before = digest(copy.path);
    Connection connection;
    connection.open(copy.path);
    for (const auto& c : cases) {
        const auto [affected, message] = outcomeOf(connection, QString::fromUtf8(c.sql));
        EXPECT_EQ(affected, -1) << c.sql;
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.shown))) << c.sql << " -> " << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("rowid"))) << message.toStdString();
    }
    EXPECT_EQ(digest(copy.path), before);
}

TEST(ChangeRefused, ReadOnlyFileAndAccessLockFile)
{
    {
        WritableCopy copy(QStringLiteral("schema-edge.mdb"));
        ::chmod(QFile::encodeName(copy.path).constData(), 0444);
        const QByteArray before = digest(copy.path);
        Connection connection;
        connection.open(copy.path);
        const auto [affected, message] = outcomeOf(connection, QStringLiteral("DELETE FROM Data"));
        EXPECT_EQ(affected, -1);
        EXPECT_TRUE(message.contains(QStringLiteral("只读"))) << message.toStdString();
        EXPECT_EQ(digest(copy.path), before);
        EXPECT_EQ(rowsOf(connection, QStringLiteral("SELECT Count(*) FROM Data")), "8");
    }
    {
        WritableCopy copy(QStringLiteral("schema-edge.mdb"));
        // One record of an Access lock file: computer and user, 32 bytes each.
        QByteArray record(64, '\0');
        record.replace(0, 7, "PC-0042");
        record.replace(32, 6, "张三 A");
        QFile ldb(QFileInfo(copy.path).dir().filePath(QFileInfo(copy.path).completeBaseName() + ".ldb"));
        ASSERT_TRUE(ldb.open(QIODevice::WriteOnly));
        ldb.write(record);
        ldb.close();
        const QByteArray before = digest(copy.path);
        Connection connection;
        connection.open(copy.path);
        const auto [affected, message] = outcomeOf(connection, QStringLiteral("UPDATE Data SET [Value] = 0"));
        EXPECT_EQ(affected, -1);
        EXPECT_TRUE(message.contains(QStringLiteral("PC-0042"))) << message.toStdString();
        EXPECT_EQ(digest(copy.path), before);
        // Once Access has closed the file, the same statement goes through.
        ASSERT_TRUE(ldb.remove());
        EXPECT_EQ(outcomeOf(connection, QStringLiteral("UPDATE Data SET [Value] = 0")).first, 8);
    }
}

// Two connections on one file: each statement of one starts from what the
// other wrote, never from its own older copy.
TEST(ChangeBetweenConnections, EachReadsTheOthersChangesFirst)
{
    WritableCopy copy(QStringLiteral("schema-edge.mdb"));
    Connection a, b;
    a.open(copy.path);
    b.open(copy.path);
    EXPECT_EQ(rowsOf(a, QStringLiteral("SELECT Count(*) FROM Data")), "8");
    EXPECT_EQ(rowsOf(b, QStringLiteral("SELECT Count(*) FROM Data")), "8");
    EXPECT_EQ(outcomeOf(a, QStringLiteral("UPDATE Data SET [Value] = 1 WHERE RowNo = 1")).first, 1);
    EXPECT_EQ(outcomeOf(b, QStringLiteral("DELETE FROM Data WHERE RowNo = 2")).first, 1);
    EXPECT_EQ(outcomeOf(a, QStringLiteral("UPDATE Data SET [Value] = 5 WHERE RowNo = 3")).first, 1);
    EXPECT_EQ(rowsOf(b, QStringLiteral("SELECT RowNo, [Value] FROM Data WHERE RowNo <= 3 ORDER BY RowNo")), "1|1;3|5");
    Connection fresh;
    fresh.open(copy.path);
    EXPECT_EQ(rowsOf(fresh, QStringLiteral("SELECT RowNo, [Value] FROM Data WHERE RowNo <= 3 ORDER BY RowNo")),
              "1|1;3|5");
    checkTable(copy.path, "Data");
}

// sorvane-query carries the statements out and says how many rows changed.
TEST(ChangeThroughQueryTool, PrintsRowsAffected)
{
    if (!QFileInfo::exists(binDir() + "/sorvane-query"))
        GTEST_SKIP() << "built without the benchmarks";
    WritableCopy copy(QStringLiteral("schema-edge.mdb"));
    QProcess p;
    p.start(binDir() + "/sorvane-query", {copy.path, QStringLiteral("DELETE FROM Data WHERE RowNo > 6")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(u'\n').last(),
              QStringLiteral("2 rows affected"));
    Connection fresh;
    fresh.open(copy.path);
    EXPECT_EQ(rowsOf(fresh, QStringLiteral("SELECT Count(*) FROM Data")), "6");
}

// The big table: one row changed by each statement, on one copy.
// An UPDATE writes every memo and OLE value of its rows again: the old
// values' room takes them, so changing a title leaves the photos as they
// were and the file its size, however often it is done.
TEST(ChangeOfRowsWithLongValues, RewritesThemInTheirOwnRoom)
{
    WritableCopy copy(QStringLiteral("real/nwind.mdb"));
    Connection connection;
    connection.open(copy.path);
    const QString values = QStringLiteral(
        "SELECT EmployeeID, Len(Notes), Notes, Photo FROM Employees ORDER BY EmployeeID");
    const std::string before = rowsOf(connection, values);
    for (const char* sql : {"UPDATE Employees SET Title = 'Sales'", "UPDATE Employees SET Title = 'Boss'",
                            "UPDATE Employees SET Notes = Notes & '!' WHERE EmployeeID < 3",
                            "UPDATE Employees SET Notes = Left(Notes, Len(Notes) - 1) WHERE EmployeeID < 3"}) {
        SCOPED_TRACE(sql);
        const auto [affected, message] = outcomeOf(connection, QString::fromUtf8(sql));
        EXPECT_GT(affected, 0) << message.toStdString();
        EXPECT_EQ(QFileInfo(copy.path).size(), QFileInfo(fixture("real/nwind.mdb")).size());
    }
    Connection fresh;
    fresh.open(copy.path);
    EXPECT_EQ(rowsOf(fresh, values), before);
    checkTable(copy.path, "Employees");
}

TEST(ChangeOnSales, OneRowOfEachStatement)
{
    WritableCopy copy(QStringLiteral("sales-200k.mdb"));
    Connection connection;
    connection.open(copy.path);
    rowsOf(connection, QStringLiteral("SELECT Count(*) FROM Sales"));
    const struct {
        const char* sql;
        const char* check;
        const char* expected;
    } steps[] = {
        {"UPDATE Sales SET qty = qty + 1, comment = '已改' WHERE id = 100000",
         "SELECT qty, comment FROM Sales WHERE comment = '已改'", "100|已改"},
        {"DELETE FROM Sales WHERE id = 7", "SELECT Count(*), Min(id) FROM Sales WHERE id < 10", "8|1"},
        {"INSERT INTO Sales (region, product, qty, price, sold_at) VALUES ('华东', '蓝牙耳机 型号01', 3, 9.99, Now())",
         "SELECT Max(id), Count(*), Sum(price) FROM Sales WHERE id > 199999", "200001|2|5695.0300"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.sql);
        const auto [affected, message] = outcomeOf(connection, QString::fromUtf8(step.sql));
        EXPECT_EQ(affected, 1) << message.toStdString();
        EXPECT_EQ(rowsOf(connection, QString::fromUtf8(step.check)), step.expected);
    }
    const TableFacts facts = checkTable(copy.path, "Sales");
    EXPECT_EQ(facts.rows, 200000u);
    EXPECT_EQ(facts.autoNumber, 200001u);
    // The file grows by no more than the data added.
    EXPECT_EQ(QFileInfo(copy.path).size(), QFileInfo(fixture("sales-200k.mdb")).size());
}

} // namespace
