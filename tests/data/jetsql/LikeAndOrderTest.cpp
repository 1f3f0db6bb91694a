// LIKE with Jet's wildcards, and the one text order.
#include "TestDb.h"

#include "data/core/TextOrder.h"
#include "data/jetsql/JetSql.h"

#include <gtest/gtest.h>

using sorvane::test::TestDb;

namespace {

struct LikeCase {
    const char* value;
    const char* pattern;
    bool matches;
};

void PrintTo(const LikeCase& c, std::ostream* os) { *os << c.value << " LIKE " << c.pattern; }

class Like : public ::testing::TestWithParam<LikeCase> {};

TEST_P(Like, MatchesAsJetDoes)
{
    TestDb db;
    db.exec(QStringLiteral("CREATE TABLE t (v TEXT COLLATE JETTEXT, p TEXT)"));
    const LikeCase c = GetParam();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db.handle(), "INSERT INTO t VALUES (?, ?)", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, c.value, -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 2, c.pattern, -1, SQLITE_STATIC);
    sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    const char* expected = c.matches ? "-1" : "0";
    // a constant pattern, a pattern from a column, and SQLite's own LIKE
    QString literal = QString::fromUtf8(c.pattern);
    literal.replace(u'\'', QStringLiteral("''"));
    EXPECT_EQ(db.jet(QStringLiteral("SELECT v LIKE '%1' FROM t").arg(literal)).at(0).at(0).toStdString(), expected);
    EXPECT_EQ(db.jet(QStringLiteral("SELECT v LIKE p FROM t")).at(0).at(0).toStdString(), expected);
    EXPECT_EQ(db.sqlite(QStringLiteral("SELECT -(v LIKE p) FROM t")).at(0).at(0).toStdString(), c.matches ? "1" : "0");
    EXPECT_EQ(db.jet(QStringLiteral("SELECT v NOT LIKE p FROM t")).at(0).at(0).toStdString(), c.matches ? "0" : "-1");
}

const LikeCase kLike[] = {
    {"abc", "abc", true},     {"abc", "ABC", true},      {"Abc", "a%", true},
    {"abc", "%c", true},      {"abc", "%b%", true},      {"abc", "%x%", false},
    {"abc", "a_c", true},     {"abc", "a_", false},      {"", "%", true},
    {"", "_", false},         {"a%c", "a[%]c", true},    {"abc", "a[%]c", false},
    {"a_c", "a[_]c", true},   {"b1", "[abc]1", true},    {"d1", "[abc]1", false},
    {"D1", "[a-f]1", true},   {"g1", "[a-f]1", false},   {"g1", "[!a-f]1", true},
    {"b1", "[!a-f]1", false}, {"a*c", "a*c", true}, // * and ? stand for themselves
    {"abc", "a*c", false},    {"a?c", "a?c", true},      {"a#c", "a#c", true},
    {"张三丰", "张%", true},  {"张三丰", "_三_", true},  {"ÄBC", "äbc", true},
    {"aaa", "%a%a%a%", true}, {"aab", "%a%a%a%", false}, {"mississippi", "%iss%ipp%", true},
    {"it's", "it's", true},
};
INSTANTIATE_TEST_SUITE_P(Patterns, Like, ::testing::ValuesIn(kLike));

TEST(LikeNull, GivesNull)
{
    TestDb db;
    EXPECT_EQ(db.value(QStringLiteral("Null LIKE 'a'")), QStringLiteral("<null>"));
    EXPECT_EQ(db.value(QStringLiteral("'a' LIKE Null")), QStringLiteral("<null>"));
}

TEST(LikeMalformed, NamesThePattern)
{
    TestDb db;
    EXPECT_TRUE(db.error(QStringLiteral("SELECT 'a' LIKE 'a[bc'")).contains(QStringLiteral("“a[bc”")));
}

struct OrderCase {
    const char* a;
    const char* b;
    int order;
};

TEST(TextOrder, FollowsTheGeneralSortOrder)
{
    const OrderCase cases[] = {
        {"abc", "ABC", 0},
        {"abc", "abd", -1},
        {"ABD", "abc", 1},
        {"ab", "abc", -1},
        {"", "a", -1},
        {"_", "a", -1},
        {"Z", "a", 1},
        {"10", "9", -1},
        {"ä", "Ä", 0},
        {"z", "ä", 1}, // ä with the a's
        {"Pâté chinois", "Pavlova", -1},
        {"Aarhus", "Århus", -1}, // Å with the A's
        {"Århus", "Berlin", -1},
        {"Bräcke", "Bruxelles", -1},
        {"pate", "pâté", -1}, // accents count after the letters
        {"pâté", "pates", -1},
        {"Pâté", "PÂTÉ", 0},
        {"Straße", "STRASSE", 1}, // ß sorts as ss, just after it
        {"北京", "上海", 1},      // Chinese in code-point order: 北 U+5317 > 上 U+4E0A
        {"a", "𠮷", -1},          // after Latin
        {"Zoe", "中", -1},
    };
    TestDb db;
    for (const OrderCase& c : cases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        const int got = sorvane::data::compareText(a, b);
        EXPECT_EQ((got > 0) - (got < 0), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(-sorvane::data::compareText(b, a) > 0, c.order > 0) << c.b << " vs " << c.a;
        // the collation gives the same order
        QString qa = a, qb = b;
        qa.replace(u'\'', QStringLiteral("''"));
        qb.replace(u'\'', QStringLiteral("''"));
        const auto rows = db.sqlite(
            QStringLiteral("SELECT ('%1' COLLATE JETTEXT) < '%2', ('%1' COLLATE JETTEXT) = '%2'").arg(qa, qb));
        EXPECT_EQ(rows.at(0).at(0), c.order < 0 ? QStringLiteral("1") : QStringLiteral("0")) << c.a << " vs " << c.b;
        EXPECT_EQ(rows.at(0).at(1), c.order == 0 ? QStringLiteral("1") : QStringLiteral("0")) << c.a << " vs " << c.b;
    }
}

TEST(TextOrder, GroupsAndSortsTextColumnsWithoutRegardToCase)
{
    TestDb db;
    db.exec(QStringLiteral("CREATE TABLE t (s TEXT COLLATE JETTEXT);"
                           "INSERT INTO t VALUES ('b'), ('B'), ('a'), ('C'), ('A')"));
    // Five rows fall into three groups: a with A, b with B, and C. Only the count of a mixed group
    // is checked, not which spelling stands for it; C has one spelling, so its text can be.
    const auto rows = db.jet(QStringLiteral("SELECT s, Count(*) FROM t GROUP BY s ORDER BY s"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].at(1), QStringLiteral("2"));
    EXPECT_EQ(rows[1].at(1), QStringLiteral("2"));
    EXPECT_EQ(rows[2].at(0), QStringLiteral("C"));
}

} // namespace
