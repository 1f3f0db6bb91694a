// FROM names the SQLite table the data layer gives, under the statement's
// alias or else the catalogue name, so that everything else keeps the Jet
// names.
#include "data/jetsql/JetSql.h"

#include <gtest/gtest.h>

using namespace sorvane::data::jetsql;

namespace {

std::optional<TableRef> lookup(const QString& written)
{
    if (written.compare(QStringLiteral("orders"), Qt::CaseInsensitive) == 0)
        return TableRef{QStringLiteral("Orders"), QStringLiteral("t7")};
    if (written.compare(QStringLiteral("sqlite_stat1"), Qt::CaseInsensitive) == 0)
        return TableRef{QStringLiteral("sqlite_stat1"), QStringLiteral("t2")};
    return std::nullopt;
}

TEST(TableRef, FromNamesTheSqliteTableUnderTheJetName)
{
    const struct {
        const char* jet;
        const char* from; // what FROM must hold
    } cases[] = {
        {"select id from orders", R"(FROM "t7" AS "Orders")"},
        {"select o.id from Orders o", R"(FROM "t7" AS "o")"},
        {"select x.id from Orders as x", R"(FROM "t7" AS "x")"},
        {"select * from [sqlite_stat1]", R"(FROM "t2" AS "sqlite_stat1")"},
    };
    for (const auto& c : cases) {
        const Translation t = translate(QString::fromUtf8(c.jet), lookup);
        EXPECT_TRUE(t.sql.contains(QString::fromUtf8(c.from))) << c.jet << " -> " << t.sql.toStdString();
        ASSERT_EQ(t.tables.size(), 1) << c.jet;
        EXPECT_FALSE(t.sql.contains(QStringLiteral("\"Orders\" AS"))) << "never the Jet name as a table";
    }
    EXPECT_EQ(translate(QStringLiteral("select * from orders"), lookup).tables, QStringList{QStringLiteral("Orders")});
}

} // namespace
