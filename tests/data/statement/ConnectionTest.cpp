// Connection and Query on the shared fixture files: exact values and texts,
// field definitions, sorting, saved queries, refused writes, errors.
#include "data/statement/Connection.h"
#include "data/core/DataError.h"
#include "data/resultset/ResultTable.h"
#include "data/statement/Query.h"
#include "support/ErrorText.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <map>

using namespace sorvane::data;
using sorvane::test::fixture;
using sorvane::test::messageOf;

namespace {

std::unique_ptr<Connection> openFile(const QString& name, const QString& password = {})
{
    auto c = std::make_unique<Connection>();
    c->open(fixture(name), password);
    return c;
}

// One result column's edit texts, by field name.
QStringList editColumn(const DataSet& ds, const QString& field)
{
    const int c = ds.fieldIndex(field);
    EXPECT_GE(c, 0) << field.toStdString();
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << (ds.isNull(r, c) ? QStringLiteral("<NULL>") : ds.editText(r, c));
    return out;
}

class SchemaEdge : public ::testing::Test {
protected:
    static void SetUpTestSuite() { connection = openFile("schema-edge.mdb").release(); }
    static void TearDownTestSuite()
    {
        delete connection;
        connection = nullptr;
    }
    std::unique_ptr<Query> query(const QString& sql)
    {
        auto q = std::make_unique<Query>();
        q->setConnection(connection);
        q->setSql(sql);
        q->open();
        return q;
    }
    static Connection* connection;
};
Connection* SchemaEdge::connection = nullptr;

} // namespace

TEST_F(SchemaEdge, ListsTablesAndViewsInCatalogueOrder)
{
    EXPECT_EQ(
        connection->getTableNames(false),
        QStringList({"Data", "Orders", "Customers", "Order Details", "Item", "客户", "mixedCase", "CustomerOrders"}));
    const QStringList all = connection->getTableNames(true);
    EXPECT_EQ(all.mid(0, 4), QStringList({"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships"}))
        << all.join(",").toStdString();
    QStringList userOnly = all;
    userOnly.removeIf([](const QString& n) { return n.startsWith("MSys"); });
    EXPECT_EQ(userOnly, connection->getTableNames(false));
    EXPECT_EQ(connection->getFieldNames("ORDER DETAILS"),
              QStringList({"order_id", "product", "Unit Price", "quantity", "discount"}));
    EXPECT_EQ(connection->getFieldNames("MIXEDCASE"), QStringList({"MiXeD", "mixedcase", "City"}));
    EXPECT_THROW(connection->getFieldNames("NoSuchTable"), DataError);
}

TEST_F(SchemaEdge, EveryTableSelectsWithItsRowCount)
{
    const std::map<QString, int> counts = {{"Data", 8}, {"Orders", 12}, {"Customers", 8}, {"Order Details", 13},
                                           {"Item", 6}, {"客户", 6},    {"mixedCase", 5}};
    for (const auto& [table, rows] : counts) {
        auto qp = query("select * from [" + table + "]");
        Query& q = *qp;
        EXPECT_EQ(q.recordCount(), rows) << table.toStdString();
    }
}

TEST_F(SchemaEdge, DataTextsKeepControlCharactersBlanksAndEmptyVersusNull)
{
    auto qp = query("select * from [Data]");
    Query& q = *qp;
    EXPECT_EQ(editColumn(q, "Text"),
              QStringList({"plain text", "tab\there", "line one\r\nline two", "  padded  ", "<NULL>", "",
                           "引号 \"double\" 和 'single'", "comma, semicolon; pipe |"}));
    EXPECT_EQ(editColumn(q, "Date"),
              QStringList({"2024/3/1", "2024/3/2 8:15:00", "2024/3/3 23:59:59", "<NULL>", "1999/12/31 12:00:00",
                           "2000/1/1", "2024/2/29 6:30:00", "2023/7/4 17:45:30"}));
    EXPECT_EQ(editColumn(q, "Value"), QStringList({"3.14159", "-0.5", "1E-10", "1E+15", "<NULL>", "0", "42", "2.5"}));
    EXPECT_EQ(q.displayText(0, q.fieldIndex("Date")), "2024/3/1");
}

TEST_F(SchemaEdge, CurrencyIsExactToFourDecimals)
{
    auto qp = query("select id, amount, paid from Orders");
    Query& q = *qp;
    EXPECT_EQ(editColumn(q, "amount"),
              QStringList({"199.0000", "1234.5000", "0.0000", "-25.0000", "88.8888", "99999.9900", "15.7500",
                           "420.0000", "60.0000", "12.3400", "<NULL>", "3050.0000"}));
    EXPECT_EQ(q.displayText(4, 1), "88.89");
    EXPECT_EQ(editColumn(q, "paid").mid(0, 4), QStringList({"True", "True", "True", "False"}));
    const auto defs = q.fieldDefs();
    EXPECT_EQ(defs[0].dataType, FieldType::ftAutoInc);
    EXPECT_EQ(defs[1].dataType, FieldType::ftBCD);
    EXPECT_EQ(defs[2].dataType, FieldType::ftBoolean);
}

TEST_F(SchemaEdge, SinglesShowTheirOwnDigits)
{
    auto qp = query("select discount from [Order Details]");
    Query& q = *qp;
    EXPECT_EQ(editColumn(q, "discount"),
              QStringList({"0", "0.05", "0", "0", "0", "0", "0.15", "0.1", "<NULL>", "0", "0", "0.25", "0"}));
}

TEST_F(SchemaEdge, SortStringSortsAQueryResult)
{
    auto qp = query("select * from Customers");
    Query& q = *qp;
    q.setSort("city DESC");
    EXPECT_EQ(editColumn(q, "city"),
              QStringList({"Wuhan", "Shenzhen", "Shanghai", "Hangzhou", "Guangzhou", "Chengdu", "Beijing", "<NULL>"}));
    EXPECT_THROW(q.setSort("R"), DataError);
    q.close();
    EXPECT_EQ(q.recordCount(), 0);
    EXPECT_THROW(q.setSort("city"), DataError);
}

TEST_F(SchemaEdge, SavedQueryRunsWithItsJoinAndOrder)
{
    auto qp = query("select * from CustomerOrders");
    Query& q = *qp;
    EXPECT_EQ(q.fieldCount(), 6);
    EXPECT_EQ(q.field(2).fieldName, "order_id");
    EXPECT_EQ(editColumn(q, "order_id"), QStringList({"7", "1", "2", "3", "4", "5", "6", "8", "11", "12"}));
    EXPECT_EQ(connection->getFieldNames("CUSTOMERORDERS"),
              QStringList({"id", "name", "order_id", "order_date", "amount", "paid"}));
}

TEST(SavedQueryColumns, ListedBeforeAnyRowsAreReadThenTheQueryRunsWhole)
{
    // Listing a saved query's columns creates it on empty tables; its tables'
    // rows still come in when a statement reads it.
    const auto c = openFile("schema-edge.mdb");
    EXPECT_EQ(c->getFieldNames("CUSTOMERORDERS"),
              QStringList({"id", "name", "order_id", "order_date", "amount", "paid"}));
    Query q;
    q.setConnection(c.get());
    q.setSql("select * from CustomerOrders");
    q.open();
    EXPECT_EQ(editColumn(q, "order_id"), QStringList({"7", "1", "2", "3", "4", "5", "6", "8", "11", "12"}));
}

TEST_F(SchemaEdge, WritesAreRefusedAndChangeNothing)
{
    const char* writes[] = {
        "delete from Orders",
        "update Orders set amount = 0",
        "insert into Orders (id) values (100)",
        "drop table Orders",
        "create table T (a int)",
        "alter table Orders add column x int",
        "select * into Copy from Orders",
    };
    for (const char* sql : writes) {
        const std::string m = messageOf([&] { connection->execute(sql); });
        EXPECT_NE(m, "<no error>") << sql;
    }
    auto qp = query("select count(*) from Orders");
    Query& q = *qp;
    EXPECT_EQ(q.editText(0, 0), "12");
    EXPECT_EQ(connection->getTableNames(false).size(), 8);
}

TEST_F(SchemaEdge, ErrorsNameTheObject)
{
    const std::string table = messageOf([&] { connection->execute("select * from NoSuchTable"); });
    EXPECT_NE(table.find("NoSuchTable"), std::string::npos) << table;
    const std::string column = messageOf([&] { connection->execute("select nosuchcolumn from Orders"); });
    EXPECT_NE(column.find("nosuchcolumn"), std::string::npos) << column;
    EXPECT_NE(messageOf([&] { connection->execute(""); }), "<no error>");
    EXPECT_NE(messageOf([&] { connection->execute("select 1; select 2"); }), "<no error>");
}

TEST(Connection, TypesFieldDefsAndTexts)
{
    auto c = openFile("types.mdb");
    Query q;
    q.setConnection(c.get());
    q.setSql("select * from [AllTypes]");
    q.open();
    ASSERT_EQ(q.recordCount(), 6);

    struct Def {
        const char* name;
        FieldType type;
        int size;
        int precision;
        bool required;
    };
    const Def defs[] = {
        {"id", FieldType::ftAutoInc, 0, 0, false},           {"byte_col", FieldType::ftWord, 0, 0, false},
        {"int_col", FieldType::ftSmallint, 0, 0, false},     {"long_col", FieldType::ftInteger, 0, 0, false},
        {"single_col", FieldType::ftFloat, 0, 7, false},     {"double_col", FieldType::ftFloat, 0, 15, false},
        {"currency_col", FieldType::ftBCD, 4, 19, false},    {"datetime_col", FieldType::ftDateTime, 0, 0, false},
        {"bool_col", FieldType::ftBoolean, 0, 0, false},     {"text_req", FieldType::ftWideString, 50, 0, true},
        {"text_opt", FieldType::ftWideString, 50, 0, false}, {"memo_col", FieldType::ftMemo, 0, 0, false},
        {"ole_col", FieldType::ftBlob, 0, 0, false},         {"binary_col", FieldType::ftVarBytes, 16, 0, false},
        {"guid_col", FieldType::ftGuid, 38, 0, false},       {"decimal_col", FieldType::ftBCD, 4, 18, false},
    };
    const auto got = q.fieldDefs();
    ASSERT_EQ(got.size(), std::size(defs));
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].name, defs[i].name);
        EXPECT_EQ(fieldTypeName(got[i].dataType), fieldTypeName(defs[i].type)) << defs[i].name;
        EXPECT_EQ(got[i].size, defs[i].size) << defs[i].name;
        EXPECT_EQ(got[i].precision, defs[i].precision) << defs[i].name;
        if (i != 0) {
            EXPECT_EQ(got[i].required, defs[i].required) << defs[i].name;
        }
    }

    // Rows 1-5 (minimum, maximum, ordinary, zeros, small and odd).
    EXPECT_EQ(editColumn(q, "byte_col").mid(0, 5), QStringList({"0", "255", "42", "0", "1"}));
    EXPECT_EQ(editColumn(q, "double_col").mid(0, 3),
              QStringList({"-1.7976931348623157E+308", "1.7976931348623157E+308", "2.718281828459045"}));
    EXPECT_EQ(editColumn(q, "single_col").mid(0, 3), QStringList({"-3.4028235E+38", "3.4028235E+38", "3.14"}));
    EXPECT_EQ(
        editColumn(q, "datetime_col").mid(0, 5),
        QStringList({"0100/1/1", "9999/12/31 23:59:59", "2038/1/19 3:14:08", "1899/12/30", "1850/6/15 18:30:00"}));
    // The edit text of a date is the text the cell shows; scripts get ISO text.
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(q.editText(r, q.fieldIndex("datetime_col")), q.displayText(r, q.fieldIndex("datetime_col")));
    EXPECT_EQ(q.canonicalText(0, q.fieldIndex("datetime_col")), "0100-01-01 00:00:00");
    EXPECT_EQ(editColumn(q, "currency_col")[2], "1234.5678");
    EXPECT_EQ(editColumn(q, "currency_col")[4], "-0.0001");
    EXPECT_EQ(editColumn(q, "text_opt").mid(2, 3), QStringList({"", "NULL", "tab\there"}));
    EXPECT_EQ(editColumn(q, "memo_col")[1].size(), 100000);
    EXPECT_EQ(editColumn(q, "binary_col").mid(0, 5),
              QStringList(
                  {"<NULL>", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "000102030405060708090A0B0C0D0E0F", "<NULL>", "00"}));
    EXPECT_EQ(editColumn(q, "ole_col")[2], "89504E470D0A1A0A0000000D49484452");
    EXPECT_EQ(q.value(1, q.fieldIndex("ole_col")).toByteArray().size(), 256);
    EXPECT_EQ(q.displayText(1, q.fieldIndex("ole_col")), "(二进制数据)");
    EXPECT_EQ(editColumn(q, "guid_col")[2], "{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    EXPECT_EQ(editColumn(q, "decimal_col")[2], "12345.6789");
    EXPECT_EQ(editColumn(q, "bool_col"), QStringList({"False", "True", "True", "False", "True", "False"}));
}

TEST(Connection, ChineseTextsSurviveWhole)
{
    auto c = openFile("chinese.mdb");
    Query q;
    q.setConnection(c.get());
    q.setSql("select 备注 from 员工 where 编号 = 1");
    q.open();
    ASSERT_EQ(q.recordCount(), 1);
    const QString memo = q.editText(0, 0);
    EXPECT_EQ(memo.size(), 6005);
    EXPECT_EQ(memo.toUtf8().size(), 18005);
    EXPECT_TRUE(memo.startsWith("No.1 本员工自入职以来"));

    q.setSql("select 說明 from [臺灣分店] where 編號 = 3");
    q.open();
    EXPECT_EQ(q.editText(0, 0), QString::fromUtf8("GBK 以外的字元：𠮷野家 😀 ä"));

    q.setSql("select 名称 from 排序测试");
    q.open();
    q.setSort("名称");
    const QStringList sorted = editColumn(q, "名称");
    EXPECT_EQ(sorted.size(), 27);
    EXPECT_EQ(sorted.first(), "123");
    EXPECT_LT(sorted.indexOf("Apple"), sorted.indexOf("Zoe"));
    EXPECT_EQ(std::abs(sorted.indexOf("Apple") - sorted.indexOf("apple")), 1) << "case is ignored";
}

// Currency edit text "1234.5600" as a count of 1/10000.
std::int64_t currencyUnits(const QString& text)
{
    const qsizetype dot = text.indexOf(u'.');
    return text.left(dot).toLongLong() * 10000 + (text.startsWith(u'-') ? -1 : 1) * text.mid(dot + 1).toLongLong();
}

TEST(Connection, SalesValuesAreExactAndSortFast)
{
    auto c = openFile("sales-200k.mdb");
    Query q;
    q.setConnection(c.get());
    q.setSql("select * from [Sales]");
    q.open();
    ASSERT_EQ(q.recordCount(), 200000);
    const int price = q.fieldIndex("price"), qty = q.fieldIndex("qty"), region = q.fieldIndex("region");
    std::int64_t sumPrice = 0, sumAmount = 0, sumQty = 0;
    std::map<QString, int> perRegion;
    for (int r = 0; r < q.recordCount(); ++r) {
        const std::int64_t p = currencyUnits(q.editText(r, price));
        const std::int64_t n = q.value(r, qty).toLongLong();
        sumPrice += p;
        sumAmount += p * n;
        sumQty += n;
        ++perRegion[q.editText(r, region)];
    }
    EXPECT_EQ(sumPrice, 9706311185600);    // 970631118.56
    EXPECT_EQ(sumAmount, 247782188930000); // 24778218893.00
    EXPECT_EQ(sumQty, 5103984);
    const std::map<QString, int> expected = {{"西北", 20274}, {"线上", 20085}, {"港澳台", 20074}, {"华北", 19997},
                                             {"华东", 19990}, {"西南", 19976}, {"海外", 19935},   {"华中", 19921},
                                             {"东北", 19886}, {"华南", 19862}};
    EXPECT_EQ(perRegion, expected);
    EXPECT_EQ(q.editText(0, q.fieldIndex("sold_at")), "2023/2/3 8:01:56");
    EXPECT_EQ(q.canonicalText(0, q.fieldIndex("sold_at")), "2023-02-03 08:01:56");
    EXPECT_EQ(q.editText(199999, price), "5685.0400");

    q.setSort("product DESC, id");
    ASSERT_EQ(q.recordCount(), 200000);
    for (int r = 1; r < q.recordCount(); r += 997)
        EXPECT_GE(QString::compare(q.editText(r - 1, 2), q.editText(r, 2), Qt::CaseInsensitive), 0);

    q.setSql("select region, count(*) from Sales group by region");
    q.open();
    EXPECT_EQ(q.recordCount(), 10);
}

TEST(Connection, OpenFailuresNameTheFile)
{
    Connection c;
    EXPECT_THROW(c.open(fixture("MANIFEST.md")), DataError);
    EXPECT_FALSE(c.connected());
    EXPECT_THROW(c.execute("select 1"), DataError);
    EXPECT_THROW(c.open(QString()), DataError);
}

// The path and the password reach the file as they are: text in them that
// reads like another setting sets nothing.
TEST(Connection, PathAndPasswordAreTakenAsGiven)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString names[] = {"a;Password=x\".mdb", "Data Source=b.mdb", "'c;d'.mdb", "数据 资料;=.mdb"};
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        ASSERT_TRUE(QFile::copy(fixture("real/v2000-with-password.mdb"), path)) << name.toStdString();
        Connection c;
        c.open(path, "password");
        EXPECT_EQ(c.fileName(), path);
        EXPECT_TRUE(c.getTableNames(false).contains("Table1")) << name.toStdString();
        for (const QString& wrong : {QString(), QStringLiteral("x"), QStringLiteral("password;Data Source=x.mdb")}) {
            const std::string message = messageOf([&] { c.open(path, wrong); });
            EXPECT_NE(message.find("密码无效"), std::string::npos) << name.toStdString() << ": " << message;
            EXPECT_FALSE(c.connected());
        }
    }
}

TEST(Connection, CloseEndsEverything)
{
    auto c = openFile("schema-edge.mdb");
    Query q;
    q.setConnection(c.get());
    q.setSql("select * from Orders");
    q.open();
    c->close();
    EXPECT_FALSE(c->connected());
    EXPECT_THROW(q.open(), DataError);
    EXPECT_FALSE(q.active());
}
