#include "app/ConnectionInfo.h"
#include "app/sqlKeywords.h"

#include "data/core/DataError.h"
#include "data/statement/Connection.h"
#include "dialogs/ScriptedDialogs.h"
#include "support/Fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using sorvane::dialogs::ScriptedDialogs;
using sorvane::test::fixture;

namespace {

// Built on the first call and kept until the program ends, so the reference handed to a
// TConnectionInfo outlives the object.
const TSQLKeyWords& keywords()
{
    static const TSQLKeyWords table;
    return table;
}

// The constructor does the whole load, so a failure leaves here as an exception and the caller
// gets no half-loaded object.
std::unique_ptr<TConnectionInfo> load(const QString& path, ScriptedDialogs& dialogs)
{
    return std::make_unique<TConnectionInfo>(path, keywords(), dialogs);
}

QStringList tableNames(const TConnectionInfo& info)
{
    QStringList names;
    for (const TTableInfo& t : info.Tables)
        names << t.TableName;
    return names;
}

// The match is case-sensitive, so names must be given in upper case, as the load stores them. The
// result points into info.Tables and is valid only as long as info is; nullptr means no such
// table.
const TTableInfo* table(const TConnectionInfo& info, const QString& name)
{
    for (const TTableInfo& t : info.Tables)
        if (t.TableName == name)
            return &t;
    return nullptr;
}

QStringList fieldNames(const TTableInfo& t)
{
    QStringList names;
    for (const TFieldInfo& f : t.Fields)
        names << f.FieldName;
    return names;
}

// The invariants every finished load keeps.
void expectWellFormed(const TConnectionInfo& info)
{
    // Comparing neighbours is enough to prove the order of the whole list. Equal neighbours are
    // allowed, because a keyword that is also a name stands twice.
    for (int i = 1; i < info.WordList.size(); ++i)
        EXPECT_LE(compareNames(info.WordList[i - 1], info.WordList[i]), 0)
            << info.WordList[i - 1].toStdString() << " before " << info.WordList[i].toStdString();
    for (const TTableInfo& t : info.Tables) {
        EXPECT_TRUE(info.WordList.contains(t.TableName)) << t.TableName.toStdString();
        for (const TFieldInfo& f : t.Fields)
            EXPECT_TRUE(info.WordList.contains(f.FieldName)) << f.FieldName.toStdString();
    }
    // This finds a keyword even where the matching entry came from a column; the exact counts are
    // checked in the tests below.
    for (const QString& k : keywords().KeyWords)
        EXPECT_TRUE(info.WordList.contains(k)) << k.toStdString();
    EXPECT_TRUE(info.Connection->connected());
}

} // namespace

TEST(ConnectionInfo, SchemaEdgeNamesAreUpperCasedMergedAndSorted)
{
    ScriptedDialogs dialogs;
    const QString path = fixture("schema-edge.mdb");
    auto info = load(path, dialogs);
    EXPECT_EQ(info->FileName, path);
    expectWellFormed(*info);

    // The user tables keep the catalogue order, after the system tables.
    const QStringList names = tableNames(*info);
    const QStringList user = {"DATA", "ORDERS", "CUSTOMERS", "ORDER DETAILS", "ITEM", "客户", "MIXEDCASE"};
    int last = -1;
    for (const QString& n : user) {
        const int at = names.indexOf(n);
        ASSERT_GE(at, 0) << n.toStdString();
        EXPECT_GT(at, last) << n.toStdString();
        last = at;
    }
    EXPECT_LT(names.indexOf("MSYSOBJECTS"), names.indexOf("DATA"));
    EXPECT_TRUE(names.contains("CUSTOMERORDERS")) << "saved select queries are listed like tables";

    // A keyword that is also a name stands twice; names shared by tables or
    // by a table and a column stand once.
    const struct {
        const char* word;
        int count;
    } counts[] = {
        {"DATA", 2}, {"TEXT", 2},          {"DATE", 2},       {"ID", 1},   {"ITEM", 1}, {"MIXEDCASE", 1},
        {"CITY", 1}, {"ORDER DETAILS", 1}, {"UNIT PRICE", 1}, {"客户", 1}, {"编号", 1}, {"SELECT", 1},
    };
    for (const auto& c : counts)
        EXPECT_EQ(info->WordList.count(QString::fromUtf8(c.word)), c.count) << c.word;

    const TTableInfo* orders = table(*info, "ORDERS");
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(fieldNames(*orders), (QStringList{"ID", "CUSTOMER_ID", "AMOUNT", "ORDER_DATE", "NOTE", "PAID"}));
    const TTableInfo* customers = table(*info, "CUSTOMERS");
    ASSERT_NE(customers, nullptr);
    EXPECT_EQ(fieldNames(*customers).first(), "ID") << "each table keeps its own ID field";
    const TTableInfo* chinese = table(*info, "客户");
    ASSERT_NE(chinese, nullptr);
    EXPECT_EQ(fieldNames(*chinese), (QStringList{"编号", "姓名", "城市", "电话"}));
    const TTableInfo* item = table(*info, "ITEM");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(fieldNames(*item), (QStringList{"CODE", "ITEM", "STOCK"}));
    EXPECT_TRUE(dialogs.informations.isEmpty());
}

TEST(ConnectionInfo, DatabaseWithoutUserTablesListsItsSystemTablesAndTheKeywords)
{
    ScriptedDialogs dialogs;
    auto info = load(fixture("empty.mdb"), dialogs);
    expectWellFormed(*info);
    // The set merges names shared by several tables, as the word list does, so that the two sizes
    // can be compared at the end.
    QSet<QString> names;
    for (const TTableInfo& t : info->Tables) {
        EXPECT_TRUE(t.TableName.startsWith("MSYS")) << t.TableName.toStdString();
        names.insert(t.TableName);
        for (const TFieldInfo& f : t.Fields)
            names.insert(f.FieldName);
    }
    // Counts the names that are also keywords. At least one is needed, or the size check below
    // could not tell a list that keeps both entries from one that merges them.
    int keywordNames = 0;
    for (const QString& n : names)
        keywordNames += keywords().KeyWords.contains(n) ? 1 : 0;
    EXPECT_GT(keywordNames, 0) << "TYPE and DATABASE are system column names and keywords";
    // 232 is the number of keywords. With two names that are also keywords, a list that merged
    // them would come out two words short of this sum.
    EXPECT_EQ(info->WordList.size(), names.size() + 232);
}

TEST(ConnectionInfo, ReadsJet3FilesWithViews)
{
    ScriptedDialogs dialogs;
    auto info = load(fixture("real/nwind.mdb"), dialogs);
    expectWellFormed(*info);
    const QStringList names = tableNames(*info);
    for (const char* t : {"ORDER DETAILS", "ORDERS", "CUSTOMERS", "UMSÄTZE", "INVOICES"})
        EXPECT_TRUE(names.contains(QString::fromUtf8(t))) << t;
    const TTableInfo* shippers = table(*info, "SHIPPERS");
    ASSERT_NE(shippers, nullptr);
    EXPECT_EQ(fieldNames(*shippers), (QStringList{"SHIPPERID", "COMPANYNAME", "PHONE"}));
}

TEST(ConnectionInfo, ReadsJet4FilesOfLaterVersions)
{
    ScriptedDialogs dialogs;
    auto info = load(fixture("real/v2003-test.mdb"), dialogs);
    expectWellFormed(*info);
    const TTableInfo* wide = table(*info, "TABLE2");
    ASSERT_NE(wide, nullptr);
    // Stops the test on a wrong size, since front() and back() below need a non-empty list.
    ASSERT_EQ(wide->Fields.size(), 89u);
    EXPECT_EQ(wide->Fields.front().FieldName, "COLUMN1");
    EXPECT_EQ(wide->Fields.back().FieldName, "COLUMN89");
}

TEST(ConnectionInfo, FailedLoadShowsItsMessageThenRethrows)
{
    QTemporaryDir dir;
    // The directory is new and empty, so the path cannot exist.
    const QString missing = dir.filePath("missing.mdb");
    ScriptedDialogs dialogs;
    EXPECT_THROW(load(missing, dialogs), sorvane::data::DataError);
    // The message has to be shown before the exception leaves the constructor, as no object
    // remains afterwards to ask. The assertion also guards the index 0 used below.
    ASSERT_EQ(dialogs.informations.size(), 1);
    EXPECT_TRUE(dialogs.informations[0].startsWith(QStringLiteral("数据库连接失败\r\n")));
    // Longer than the heading alone, so a reason must follow it.
    EXPECT_GT(dialogs.informations[0].size(), QStringLiteral("数据库连接失败\r\n").size());
}

TEST(ConnectionInfo, ConnectionStringQuotesPathAndPassword)
{
    qunsetenv("SORVANE_DB_PASSWORD");
    EXPECT_EQ(
        TConnectionInfo::connectionStringFor("/data/db1.mdb"),
        QStringLiteral(
            "Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";Data Source=\"/data/db1.mdb\";Persist Security Info=True"));
    EXPECT_EQ(TConnectionInfo::connectionStringFor("/data/a;Password=x\".mdb"),
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";Data "
                             "Source=\"/data/a;Password=x\"\".mdb\";Persist Security Info=True"));
}

TEST(ConnectionInfo, ConnectionStringKeepsThePathOneValue)
{
    const QString paths[] = {"", "plain", "a;b=c", "say \"hi\"", "/数据/客户 资料.mdb", "\"\""};
    for (const QString& path : paths) {
        QString quoted = path;
        quoted.replace("\"", "\"\"");
        EXPECT_EQ(TConnectionInfo::connectionStringFor(path),
                  "Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";Data Source=\"" + quoted
                      + "\";Persist Security Info=True")
            << path.toStdString();
    }
}

TEST(ConnectionInfo, PasswordNeverEntersTheConnectionString)
{
    ScriptedDialogs dialogs;
    qputenv("SORVANE_DB_PASSWORD", "password");
    const QString path = fixture("real/v2000-with-password.mdb");
    auto info = load(path, dialogs);
    qunsetenv("SORVANE_DB_PASSWORD");
    EXPECT_EQ(info->Connection->connectionString(), TConnectionInfo::connectionStringFor(path));
    EXPECT_TRUE(info->Connection->connectionString().startsWith("Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";"));
    EXPECT_FALSE(info->Connection->connectionString().contains("Password=\"password\""));
}

TEST(ConnectionInfo, TablesKeepTheirStoredNames)
{
    ScriptedDialogs dialogs;
    auto info = load(fixture("schema-edge.mdb"), dialogs);
    const QStringList stored = info->Connection->getTableNames(true);
    ASSERT_EQ(info->Tables.size(), std::size_t(stored.size()));
    for (std::size_t i = 0; i < info->Tables.size(); ++i) {
        EXPECT_EQ(info->Tables[i].StoredName, stored[int(i)]);
        EXPECT_EQ(info->Tables[i].TableName, upperName(stored[int(i)]));
    }
    const TTableInfo* mixed = table(*info, "MIXEDCASE");
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed->StoredName, "mixedCase");
}

TEST(ConnectionInfo, PasswordComesFromTheSetting)
{
    ScriptedDialogs dialogs;
    // Must be set before the load, which reads it, and is removed straight after so that the
    // second load runs without a password.
    qputenv("SORVANE_DB_PASSWORD", "password");
    auto info = load(fixture("real/v2000-with-password.mdb"), dialogs);
    qunsetenv("SORVANE_DB_PASSWORD");
    EXPECT_NE(table(*info, "TABLE1"), nullptr);

    // A separate double, so that the count below belongs to the refused load alone.
    ScriptedDialogs refused;
    EXPECT_THROW(load(fixture("real/v2000-with-password.mdb"), refused), sorvane::data::DataError);
    EXPECT_EQ(refused.informations.size(), 1);
}
