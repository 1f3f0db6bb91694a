// INSERT, UPDATE and DELETE taken apart into their Jet text pieces.
#include "data/jetsql/DataChange.h"
#include "data/core/DataError.h"

#include <gtest/gtest.h>

using namespace sorvane::data;
using jetsql::DataChange;

namespace {

struct Piece {
    const char* sql;
    const char* expected; // the pieces, as below
};

void PrintTo(const Piece& p, std::ostream* os) { *os << p.sql; }

// kind | target or from | columns or assignments | values or select or deleteFrom | where | sources
std::string pieces(const DataChange& d)
{
    QStringList out;
    QStringList sources;
    for (const auto& s : d.sources)
        sources << (s.alias.isEmpty() ? s.table : s.table + u'=' + s.alias);
    switch (d.kind) {
    case DataChange::Kind::Insert:
        out << QStringLiteral("INSERT") << d.target << d.columns.join(u',')
            << (d.hasValues ? QStringLiteral("VALUES ") + d.values.join(QStringLiteral(" ; ")) : d.select);
        break;
    case DataChange::Kind::Update: {
        QStringList sets;
        for (const auto& a : d.assignments)
            sets << (a.qualifier.isEmpty() ? QString() : a.qualifier + u'.') + a.column + u'=' + a.expression;
        out << (d.distinctRow ? QStringLiteral("UPDATE DISTINCTROW") : QStringLiteral("UPDATE")) << d.from
            << sets.join(QStringLiteral(" ; ")) << d.where << sources.join(u',');
        break;
    }
    case DataChange::Kind::Delete:
        out << (d.distinctRow ? QStringLiteral("DELETE DISTINCTROW") : QStringLiteral("DELETE")) << d.from
            << d.deleteFrom.join(u',') << d.where << sources.join(u',');
        break;
    }
    return out.join(QStringLiteral(" | ")).toStdString();
}

class Parse : public ::testing::TestWithParam<Piece> {};

TEST_P(Parse, CutsTheStatementWhereJetDoes)
{
    EXPECT_EQ(pieces(jetsql::parseDataChange(QString::fromUtf8(GetParam().sql))), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, Parse,
    ::testing::Values(
        Piece{"INSERT INTO T (a, [b c]) VALUES (1, 'x, y')", "INSERT | T | a,b c | VALUES 1 ; 'x, y'"},
        Piece{"insert into [Order Details] values (Mid('abc', 2, 1), #1/2/2003#, Null);",
              "INSERT | Order Details |  | VALUES Mid('abc', 2, 1) ; #1/2/2003# ; Null"},
        Piece{"INSERT INTO T SELECT * FROM S WHERE x IN (1, 2)", "INSERT | T |  | SELECT * FROM S WHERE x IN (1, 2)"},
        Piece{"INSERT INTO T (a) (SELECT b FROM S)", "INSERT | T | a | (SELECT b FROM S)"},
        Piece{"UPDATE Orders SET amount = amount * 2, note = Null WHERE paid = False",
              "UPDATE | Orders | amount=amount * 2 ; note=Null | paid = False | Orders"},
        Piece{"UPDATE DISTINCTROW o INNER JOIN Customers AS c ON o.cid = c.id SET o.note = c.city, [c]![x] = "
              "IIf(a, 1, 2) WHERE c.city Like 'S%'",
              "UPDATE DISTINCTROW | o INNER JOIN Customers AS c ON o.cid = c.id | o.note=c.city ; c.x=IIf(a, 1, 2) "
              "| c.city Like 'S%' | o,Customers=c"},
        Piece{
            "UPDATE (A LEFT JOIN B ON A.k = B.k) INNER JOIN C ON C.k = A.k SET A.v = (SELECT Max(v) FROM D)",
            "UPDATE | (A LEFT JOIN B ON A.k = B.k) INNER JOIN C ON C.k = A.k | A.v=(SELECT Max(v) FROM D) |  | A,B,C"},
        Piece{"DELETE FROM T WHERE id = 1", "DELETE | T |  | id = 1 | T"},
        Piece{"DELETE * FROM [My Table]", "DELETE | [My Table] |  |  | My Table"},
        Piece{"DELETE DISTINCTROW a.*, b.x FROM a INNER JOIN b ON a.id = b.id WHERE b.y > (SELECT 1 FROM c)",
              "DELETE DISTINCTROW | a INNER JOIN b ON a.id = b.id | a,b | b.y > (SELECT 1 FROM c) | a,b"}));

struct Refusal {
    const char* sql;
    const char* message;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.sql; }

class Refuse : public ::testing::TestWithParam<Refusal> {};

TEST_P(Refuse, WithAClearMessage)
{
    try {
        jetsql::parseDataChange(QString::fromUtf8(GetParam().sql));
        ADD_FAILURE() << "taken";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(GetParam().message))) << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Statements, Refuse,
                         ::testing::Values(Refusal{"INSERT T VALUES (1)", "INTO"},
                                           Refusal{"INSERT INTO T (a) VALUES (1", ")"},
                                           Refusal{"INSERT INTO T IN 'other.mdb' SELECT * FROM S", "其他数据库"},
                                           Refusal{"UPDATE T a = 1", "SET"}, Refusal{"UPDATE T SET a 1", "="},
                                           Refusal{"UPDATE T SET a = 1 WHERE", "缺少"},
                                           Refusal{"DELETE T WHERE a = 1", "FROM"},
                                           Refusal{"DELETE FROM T; DELETE FROM S", "一次只能执行一条"},
                                           Refusal{"UPDATE T SET f(a) = 1", "不是列名"}));

TEST(DataChangeStatement, IsTheFirstWord)
{
    EXPECT_TRUE(jetsql::isDataChange(QStringLiteral("  insert into t values (1)")));
    EXPECT_TRUE(jetsql::isDataChange(QStringLiteral("Update t set a = 1")));
    EXPECT_TRUE(jetsql::isDataChange(QStringLiteral("DELETE FROM t")));
    EXPECT_FALSE(jetsql::isDataChange(QStringLiteral("select * from [update]")));
    EXPECT_FALSE(jetsql::isDataChange(QStringLiteral("[delete]")));
    EXPECT_FALSE(jetsql::isDataChange(QStringLiteral("")));
}

} // namespace
