// Currency and Decimal through the translator and the Jet functions: every
// digit kept from the stored value to the result, in comparisons, order,
// grouping, arithmetic and conversions, with Jet's overflow beyond a type's
// range. The table holds values as the data layer stores a file's:
// Currency as ten-thousandths, Decimal as keys.
#include "TestDb.h"

#include "data/core/DataError.h"
#include "data/core/ExactNumber.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>

using sorvane::test::Rows;
using sorvane::test::TestDb;

namespace {

QString joined(const Rows& rows)
{
    QStringList out;
    for (const QStringList& r : rows)
        out << r.join(u'|');
    return out.join(u';');
}

// Money: id, cur (Currency), dec (Numeric 18,4), dbl (Double), txt (Text).
void loadMoney(TestDb& db)
{
    db.exec(QStringLiteral("CREATE TABLE Money (id INTEGER, cur CURRENCY INTEGER, dec DECIMAL BLOB(18,4), dbl REAL, "
                           "txt TEXT COLLATE JETTEXT)"));
    db.exec(QStringLiteral("CREATE TABLE Other (id INTEGER, cur CURRENCY INTEGER, dbl REAL)"));
    const struct {
        int id;
        const char* cur; // exact text, nullptr for Null
        const char* dec;
        const char* dbl;
        const char* txt;
    } rows[] = {
        {1, "-922337203685477.5808", "-99999999999999.9999", "-1.5", "1.5"},
        {2, "922337203685477.5807", "99999999999999.9999", "2.5", "abc"},
        {3, "1234.5678", "12345.6789", "1234.5678", "1234.5678"},
        {4, "0", "0", "0", "0"},
        {5, "-0.0001", "-0.0001", "0.1", "-0.0001"},
        {6, nullptr, nullptr, nullptr, nullptr},
        {7, "0.1", "0.1", "0.1", "0.10"},
    };
    sqlite3_stmt* raw = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.handle(), "INSERT INTO Money VALUES (?, ?, ?, ?, ?)", -1, &raw, nullptr),
              SQLITE_OK);
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> st(raw, &sqlite3_finalize);
    for (const auto& r : rows) {
        sqlite3_bind_int(raw, 1, r.id);
        if (r.cur)
            sqlite3_bind_int64(raw, 2, *sorvane::data::currencyOfDecimal(*sorvane::data::parseDecimal(r.cur)));
        else
            sqlite3_bind_null(raw, 2);
        const std::string key = r.dec ? sorvane::data::decimalKey(*sorvane::data::parseDecimal(r.dec)) : std::string();
        if (r.dec)
            sqlite3_bind_blob(raw, 3, key.data(), int(key.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(raw, 3);
        double dbl = 0;
        if (r.dbl)
            std::from_chars(r.dbl, r.dbl + std::strlen(r.dbl), dbl); // not the machine's locale
        if (r.dbl)
            sqlite3_bind_double(raw, 4, dbl);
        else
            sqlite3_bind_null(raw, 4);
        if (r.txt)
            sqlite3_bind_text(raw, 5, r.txt, -1, SQLITE_TRANSIENT);
        else
            sqlite3_bind_null(raw, 5);
        ASSERT_EQ(sqlite3_step(raw), SQLITE_DONE);
        sqlite3_reset(raw);
    }
    db.exec(QStringLiteral("INSERT INTO Other VALUES (1, 12345678, 1234.5678), (2, 1000, 0.1), (3, 5, 7.5)"));
}

struct Case {
    const char* jet;
    const char* rows; // rows joined by ';', cells by '|'; "!message" for an error that contains it
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.jet; }

class ExactRows : public ::testing::TestWithParam<Case> {};

TEST_P(ExactRows, KeepEveryDigit)
{
    TestDb db;
    loadMoney(db);
    const Case c = GetParam();
    const QString expected = QString::fromUtf8(c.rows);
    if (expected.startsWith(u'!')) {
        const QString message = db.error(QString::fromUtf8(c.jet));
        EXPECT_TRUE(message.contains(expected.mid(1))) << c.jet << " -> " << message.toStdString();
        return;
    }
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

const Case kComparisons[] = {
    // A literal compares with its exact value, whatever its digits.
    {"SELECT id FROM Money WHERE cur = 0.1", "7"},
    {"SELECT id FROM Money WHERE cur = 0.10001", ""},
    {"SELECT id FROM Money WHERE cur <> 0.10001 ORDER BY id", "1;2;3;4;5;7"},
    {"SELECT id FROM Money WHERE cur > 1234.56775 AND cur < 1234.56785", "3"},
    {"SELECT id FROM Money WHERE cur >= 1234.56775 AND cur <= 1234.5678", "3"},
    {"SELECT id FROM Money WHERE cur = 922337203685477.5807", "2"},
    {"SELECT id FROM Money WHERE cur = -922337203685477.5808", "1"},
    {"SELECT id FROM Money WHERE cur > 922337203685477.5806", "2"},
    {"SELECT id FROM Money WHERE cur > 922337203685477.5807", ""},
    {"SELECT id FROM Money WHERE cur < 1E20 ORDER BY id", "1;2;3;4;5;7"},
    {"SELECT id FROM Money WHERE cur > -1E20 AND cur < 0 ORDER BY id", "1;5"},
    {"SELECT id FROM Money WHERE -0.0001 = cur", "5"},
    {"SELECT id FROM Money WHERE dec = 99999999999999.9999", "2"},
    {"SELECT id FROM Money WHERE dec > 99999999999999.99985", "2"},
    {"SELECT id FROM Money WHERE dec = 0.1", "7"},
    {"SELECT id FROM Money WHERE dec < 0 ORDER BY id", "1;5"},
    {"SELECT id FROM Money WHERE dec > 1E40 OR dec < -1E40", ""},
    // A double compares as the number it shows; text as its digits.
    {"SELECT id FROM Money WHERE cur = dbl ORDER BY id", "3;4;7"},
    {"SELECT id FROM Money WHERE dec = dbl ORDER BY id", "4;7"},
    {"SELECT id FROM Money WHERE cur < dbl ORDER BY id", "1;5"},
    {"SELECT id FROM Money WHERE cur = IIf(id = 2, Null, txt) ORDER BY id", "3;4;5;7"},
    {"SELECT id FROM Money WHERE cur = dec ORDER BY id", "4;5;7"},
    {"SELECT id FROM Money WHERE cur = 'abc'", "!类型不匹配"},
    {"SELECT id FROM Money WHERE cur IN (0.1, 1234.5678, 5, 0.00001) ORDER BY id", "3;7"},
    {"SELECT id FROM Money WHERE dec IN (0.1, -0.0001) ORDER BY id", "5;7"},
    {"SELECT id FROM Money WHERE cur NOT IN (0.1, 1234.5678) ORDER BY id", "1;2;4;5"},
    {"SELECT id FROM Money WHERE cur IN (SELECT cur FROM Other) ORDER BY id", "3;7"},
    {"SELECT id FROM Money WHERE cur IN (SELECT dbl FROM Other) ORDER BY id", "3;7"},
    {"SELECT id FROM Money WHERE dbl IN (SELECT cur FROM Other) ORDER BY id", "3;5;7"},
    {"SELECT id FROM Money WHERE cur BETWEEN 0.1 AND -0.0001 ORDER BY id", "4;5;7"},
    {"SELECT id FROM Money WHERE dec NOT BETWEEN -1 AND 1 ORDER BY id", "1;2;3"},
    {"SELECT id FROM Money WHERE cur > ALL (SELECT cur FROM Other) ORDER BY id", "2"},
    {"SELECT id FROM Money WHERE cur = ANY (SELECT dbl FROM Other) ORDER BY id", "3;7"},
    {"SELECT id FROM Money WHERE cur = (SELECT Max(cur) FROM Money)", "2"},
    {"SELECT id, cur > 0, dec = 0 FROM Money WHERE id IN (4, 6) ORDER BY id", "4|0|-1;6|<null>|<null>"},
    {"SELECT id FROM Money WHERE cur LIKE '1234.%'", "3"},
};
INSTANTIATE_TEST_SUITE_P(Comparisons, ExactRows, ::testing::ValuesIn(kComparisons));

const Case kOrder[] = {
    {"SELECT id FROM Money ORDER BY cur, id", "6;1;5;4;7;3;2"},
    {"SELECT id FROM Money ORDER BY dec DESC", "2;3;7;4;5;1;6"},
    {"SELECT DISTINCT cur FROM Money WHERE id <> 7 ORDER BY cur",
     "<null>;-922337203685477.5808;-0.0001;0;1234.5678;922337203685477.5807"},
    {"SELECT dec, Count(*) FROM Money GROUP BY dec HAVING dec > -1 ORDER BY dec",
     "-0.0001|1;0|1;0.1|1;12345.6789|1;99999999999999.9999|1"},
    {"SELECT Min(cur), Max(cur), Min(dec), Max(dec), Count(cur) FROM Money",
     "-922337203685477.5808|922337203685477.5807|-99999999999999.9999|99999999999999.9999|6"},
    {"SELECT Sum(cur), Sum(dec), Avg(cur), Avg(dec) FROM Money", "1234.6676|12345.7788|205.7779|2057.6298"},
    {"SELECT Avg(cur), Avg(dec) FROM Money WHERE id IN (3, 5, 7)", "411.5559|4115.2596"},
    {"SELECT Sum(cur) FROM Money WHERE cur > 0", "!溢出"},
    {"SELECT First(cur), Last(dec) FROM Money WHERE id IN (2, 3)", "922337203685477.5807|12345.6789"},
    {"SELECT m.id FROM Money m INNER JOIN Other o ON m.cur = o.cur ORDER BY m.id", "3;7"},
    {"SELECT m.id, o.id FROM Money m INNER JOIN Other o ON m.cur = o.dbl ORDER BY m.id", "3|1;7|2"},
    {"SELECT cur FROM Money WHERE id = 3 UNION SELECT cur FROM Other ORDER BY 1", "0.0005;0.1;1234.5678"},
    {"SELECT cur FROM Money WHERE id IN (3, 7) UNION SELECT dec FROM Money WHERE id IN (3, 2) ORDER BY 1",
     "0.1;1234.5678;12345.6789;99999999999999.9999"},
    // Currency meeting a Double in one column: as doubles
    {"SELECT cur FROM Money WHERE id = 3 UNION ALL SELECT dbl FROM Other WHERE id = 3", "1234.5678;7.5"},
};
INSTANTIATE_TEST_SUITE_P(OrderAndGroups, ExactRows, ::testing::ValuesIn(kOrder));

const Case kArithmetic[] = {
    {"SELECT cur + 1, cur + 0.0001 FROM Money WHERE id = 1", "-922337203685476.5808|-922337203685477.5807"},
    {"SELECT cur - 1 FROM Money WHERE id = 2", "922337203685476.5807"},
    {"SELECT cur + 0.0001 FROM Money WHERE id = 2", "!Currency 溢出"},
    {"SELECT cur - 0.0001 FROM Money WHERE id = 1", "!Currency 溢出"},
    {"SELECT -cur FROM Money WHERE id = 1", "!Currency 溢出"},
    {"SELECT -cur FROM Money WHERE id = 2", "-922337203685477.5807"},
    {"SELECT cur * 2 FROM Money WHERE id = 2", "!Currency 溢出"},
    {"SELECT cur * 1, cur * 0.5, cur / 2 FROM Money WHERE id = 2",
     "922337203685477.5807|461168601842738.7904|461168601842739"}, // the Double shown with 15 digits
    {"SELECT cur * cur, cur * dbl, cur + dbl FROM Money WHERE id = 3", "1524157.6528|1524157.6528|2469.1356"},
    {"SELECT cur * 3.3, cur * 0.15 FROM Money WHERE id = 7", "0.33|0.015"},
    {"SELECT cur + dec, cur * dec FROM Money WHERE id = 3", "13580.2467|15241577.63907942"},
    {"SELECT dec - 0.00005, dec * dec, dec / 3 FROM Money WHERE id = 2",
     "99999999999999.99985|9999999999999999980000000000|33333333333333.3333"},
    {"SELECT dec + 1, dec * 1.5, dec / 8 FROM Money WHERE id = 3", "12346.6789|18518.51835|1543.2098625"},
    {"SELECT dec * dec * dec FROM Money WHERE id = 2", "!Decimal 溢出"},
    {"SELECT dec / 0 FROM Money WHERE id = 3", "!被零除"},
    {"SELECT cur \\ 1, cur Mod 1000, cur ^ 2 FROM Money WHERE id = 3", "1235|235|1524157.65279684"},
    {"SELECT cur + Null, Null * dec FROM Money WHERE id = 3", "<null>|<null>"},
    {"SELECT cur + '1.5', cur & '', dec & 'x' FROM Money WHERE id = 3", "1236.0678|1234.5678|12345.6789x"},
    {"SELECT cur + #2024-01-01# FROM Money WHERE id = 7", "45292.1"},
    // A long chain and a deep nesting keep the type
    {"SELECT cur+cur+cur+cur+cur+cur+cur+cur+cur+cur+cur FROM Money WHERE id = 7", "1.1"},
    {"SELECT ((((((((((cur+1)*2)-1)*2)-1)*2)-1)*2)-1)*2) FROM Money WHERE id = 4", "2"},
    // a literal a double cannot hold keeps its digits; a shorter one is a Double
    {"SELECT 922337203685477.5807, -12345678901234567890.5, 0.1 * 3",
     "922337203685477.5807|-12345678901234567890.5|0.3"},
};
INSTANTIATE_TEST_SUITE_P(Arithmetic, ExactRows, ::testing::ValuesIn(kArithmetic));

const Case kFunctions[] = {
    {"SELECT CCur(dec), CDec(cur), CCur(txt), CDec(txt) FROM Money WHERE id = 3",
     "12345.6789|1234.5678|1234.5678|1234.5678"},
    {"SELECT CCur('922337203685477.5807'), CDec('79228162514264337593543950335')",
     "922337203685477.5807|79228162514264337593543950335"},
    {"SELECT CCur(dec) FROM Money WHERE id = 2", "99999999999999.9999"},
    {"SELECT CCur('922337203685477.5808')", "!CCur 溢出"},
    {"SELECT CDec('79228162514264337593543950336')", "!CDec 溢出"},
    {"SELECT CDec(0.1) + CDec(0.2), CDec(1) / 3, CDec(2.5) * CCur(2)", "0.3|0.3333333333333333333333333333|5"},
    {"SELECT Round(cur, 2), Round(cur), Int(cur), Fix(cur), Abs(cur) FROM Money WHERE id = 3",
     "1234.57|1235|1234|1234|1234.5678"},
    {"SELECT Int(cur), Fix(cur), Round(dec, 3), Abs(dec) FROM Money WHERE id = 5", "-1|0|0|0.0001"},
    {"SELECT Round(CCur(2.5)), Round(CCur(3.5)), Round(CDec(0.125), 2), Int(CDec(-2.5))", "2|4|0.12|-3"},
    {"SELECT Abs(cur) FROM Money WHERE id = 1", "!Abs 溢出"},
    {"SELECT Int(cur) FROM Money WHERE id = 2", "922337203685477"},
    {"SELECT Format(cur, '#,##0.0000'), Format(dec, '0.00'), Format(cur, 'Currency'), Format(dec, 'Standard') "
     "FROM Money WHERE id = 2",
     "922,337,203,685,477.5807|100000000000000.00|¥922,337,203,685,477.58|100,000,000,000,000.00"},
    {"SELECT Format(cur, '0.00%'), Format(dec, '#,##0,'), Format(cur), Format(cur, 'General Number') FROM Money "
     "WHERE id = 3",
     "123456.78%|12|1234.5678|1234.5678"},
    {"SELECT CStr(cur), Str(dec), Val(cur), Len(cur), IsNumeric(dec), Sgn(cur) FROM Money WHERE id = 1",
     "-922337203685477.5808|-99999999999999.9999|-922337203685478|21|-1|-1"}, // Val is a Double
    {"SELECT CLng(cur), CDbl(dec), CInt(CCur(2.5)), CBool(cur) FROM Money WHERE id = 3", "1235|12345.6789|2|-1"},
    {"SELECT Nz(cur, 0), Nz(dec, 5), IIf(id = 6, 0, cur) FROM Money WHERE id IN (3, 6) ORDER BY id",
     "1234.5678|12345.6789|1234.5678;0|5|0"},
    {"SELECT IIf(id = 3, cur, 'none'), IIf(id = 3, cur, dec) FROM Money WHERE id IN (3, 7) ORDER BY id",
     "1234.5678|1234.5678;none|0.1"},
    {"SELECT Switch(id = 3, cur, id = 7, dec), Choose(1, cur, 0) FROM Money WHERE id = 3", "1234.5678|1234.5678"},
    {"SELECT StDev(cur), Var(dec), Sqr(Sum(cur)) FROM Money WHERE id IN (3, 4, 7)",
     "712.749185903157|50804850.9813384|35.1378400019125"},
    // Currency as a count of days: DateAdd rounds it, Year reads the date number
    {"SELECT DateAdd('d', cur, #2024-01-01#), Year(cur), Year(cur * 100000) FROM Money WHERE id = 7",
     "2024-01-01 00:00:00|1899|1927"},
};
INSTANTIATE_TEST_SUITE_P(Functions, ExactRows, ::testing::ValuesIn(kFunctions));

TEST(ExactNumbers, ResultColumnsSayTheirType)
{
    TestDb db;
    loadMoney(db);
    using sorvane::data::jetsql::NumberType;
    const auto t = db.translate(QStringLiteral("SELECT m.*, cur * 2 AS twice, dec / 3, cur / 2, CCur(dbl), CDec(1), "
                                               "Sum(cur) AS s FROM Money m GROUP BY id, cur, dec, dbl, txt"));
    std::vector<NumberType> types;
    for (const auto& c : t.columns)
        types.push_back(c.type);
    EXPECT_EQ(types,
              (std::vector<NumberType>{NumberType::Plain, NumberType::Currency, NumberType::Decimal, NumberType::Plain,
                                       NumberType::Plain, NumberType::Currency, NumberType::Decimal, NumberType::Plain,
                                       NumberType::Currency, NumberType::Decimal, NumberType::Currency}));
    EXPECT_EQ(t.columns[5].name, "twice");
}

TEST(ExactNumbers, ScopesFindEachColumnsOwnType)
{
    // The same name is Currency in one table and a Double in another: each
    // reference takes the type of the table it names, a derived table's
    // columns theirs, a subquery's the outer one's where it refers to it.
    TestDb db;
    loadMoney(db);
    db.exec(QStringLiteral("CREATE TABLE Plain (id INTEGER, cur REAL)"));
    db.exec(QStringLiteral("INSERT INTO Plain VALUES (3, 1234.5678), (7, 0.1)"));
    const struct {
        const char* jet;
        const char* rows;
    } cases[] = {
        {"SELECT p.cur * 2, m.cur * 2 FROM Plain p INNER JOIN Money m ON p.id = m.id ORDER BY p.id",
         "2469.1356|2469.1356;0.2|0.2"},
        {"SELECT x.c + 1 FROM (SELECT cur AS c FROM Money WHERE id = 3) AS x", "1235.5678"},
        {"SELECT x.c FROM (SELECT cur * 2 AS c FROM Plain WHERE id = 7) AS x", "0.2"},
        {"SELECT id FROM Plain p WHERE cur = (SELECT m.cur FROM Money m WHERE m.id = p.id) ORDER BY id", "3;7"},
        {"SELECT id FROM Money WHERE EXISTS (SELECT * FROM Plain WHERE Plain.cur = Money.cur) ORDER BY id", "3;7"},
        {"SELECT cur AS c FROM Money WHERE id = 5 ORDER BY c", "-0.0001"},
    };
    for (const auto& c : cases) {
        Rows rows;
        try {
            rows = db.jet(QString::fromUtf8(c.jet));
        } catch (const sorvane::data::DataError& e) {
            ADD_FAILURE() << c.jet << ": " << e.message().toStdString();
            continue;
        }
        EXPECT_EQ(joined(rows).toStdString(), c.rows) << c.jet;
    }
}

TEST(ExactNumbers, JoinsOnExactColumnsKeepTheirAutomaticIndexes)
{
    TestDb db;
    loadMoney(db);
    for (const char* jet : {"SELECT m.id FROM Money m INNER JOIN Other o ON m.cur = o.cur",
                            "SELECT m.id FROM Other o INNER JOIN Money m ON m.cur = o.dbl",
                            "SELECT m.id FROM Money m INNER JOIN Money n ON m.dec = n.dec"}) {
        const auto t = db.translate(QString::fromUtf8(jet));
        QStringList plan;
        for (const QStringList& row : db.sqlite(QStringLiteral("EXPLAIN QUERY PLAN ") + t.sql))
            plan << row.last();
        EXPECT_TRUE(plan.join(u'\n').contains(QStringLiteral("AUTOMATIC"))) << jet << "\n"
                                                                            << plan.join(u'\n').toStdString();
    }
}

TEST(ExactNumbers, CrosstabsPivotOnExactValues)
{
    TestDb db;
    loadMoney(db);
    QStringList columns;
    const Rows rows = db.jet(
        QStringLiteral("TRANSFORM Count(*) SELECT dbl > 0 AS up FROM Money WHERE id IN (3, 5, 7) GROUP BY dbl > 0 "
                       "PIVOT cur"),
        &columns);
    EXPECT_EQ(columns, (QStringList{"up", "-0.0001", "0.1", "1234.5678"}));
    EXPECT_EQ(joined(rows), QStringLiteral("-1|1|1|1"));
    const Rows listed = db.jet(
        QStringLiteral("TRANSFORM Sum(dec) SELECT 1 AS one FROM Money GROUP BY 1 PIVOT cur IN (0.1, 1234.5678, 9)"),
        &columns);
    EXPECT_EQ(columns, (QStringList{"one", "0.1", "1234.5678", "9"}));
    EXPECT_EQ(joined(listed), QStringLiteral("1|0.1|12345.6789|<null>"));
}

} // namespace
