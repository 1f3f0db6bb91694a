// The Jet functions, one family at a time: each case is an expression and
// the value Jet gives for it (NULL shown as <null>).
#include "TestDb.h"

#include "data/core/DataError.h"

#include <gtest/gtest.h>

using sorvane::test::TestDb;

namespace {

// Runs Jet expressions and queries through TestDb and compares the results, as text, with what Jet
// gives. The value tables feed one parameterised test, which evaluates a bare expression; the
// error table feeds a second one, which wraps the expression in a SELECT and looks for part of the
// message. The aggregate tests first fill a table with SQLite statements through exec, then query
// it in Jet's dialect through jet. Each test makes its own TestDb, so cases don't depend on the
// order they run in.
struct Case {
    const char* expression;
    const char* value;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.expression; }

// Holds no state; it only ties the Case parameter to the test, so that several tables can be
// instantiated against the same body.
class FunctionValue : public ::testing::TestWithParam<Case> {};

TEST_P(FunctionValue, IsJetsValue)
{
    TestDb db;
    const Case c = GetParam();
    QString v;
    try {
        v = db.value(QString::fromUtf8(c.expression));
    } catch (const sorvane::data::DataError& e) {
        // FAIL returns from the test body, so the comparison below never sees an empty v after an
        // error. Catching DataError here puts the expression and its message in the report.
        FAIL() << c.expression << ": " << e.message().toStdString();
    }
    EXPECT_EQ(v.toStdString(), c.value) << c.expression;
}

// True is -1 and False is 0. IsDate wants a date or a text that reads as one: the number 5 gives
// 0, and so does 29 February in 2023, which is no leap year.
const Case kInspection[] = {
    {"IIf(1 > 2, 'a', 'b')", "b"},
    {"IIf(Null, 'a', 'b')", "b"},
    {"Nz(Null, 5)", "5"},
    {"Nz(3, 5)", "3"},
    {"IsNull(Null)", "-1"},
    {"IsNull('')", "0"},
    {"IsNumeric('12.5')", "-1"},
    {"IsNumeric(' 3 ')", "-1"},
    {"IsNumeric('12a')", "0"},
    {"IsNumeric(Null)", "0"},
    {"IsNumeric('')", "0"},
    {"IsDate('2024-02-29')", "-1"},
    {"IsDate('2023-02-29')", "0"},
    {"IsDate('3/1/2024 10:00 PM')", "-1"},
    {"IsDate(#1/1/2000#)", "-1"},
    {"IsDate(Null)", "0"},
    {"IsDate(5)", "0"},
};
// Tests are named by row index, as in Inspection/FunctionValue.IsJetsValue/0, so inserting a row
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Inspection, FunctionValue, ::testing::ValuesIn(kInspection));

const Case kText[] = {
    {"Len('abc')", "3"},
    {"Len('')", "0"},
    {"Len(Null)", "<null>"},
    {"Len(12345)", "5"},
    {"Len('𠮷')", "2"}, // UTF-16 units, as Jet counts
    {"Left('abcdef', 2)", "ab"},
    {"Left('ab', 5)", "ab"},
    {"Left(Null, 2)", "<null>"},
    {"Right('abcdef', 2)", "ef"},
    {"Mid('abcdef', 2, 3)", "bcd"},
    {"Mid('abcdef', 4)", "def"},
    {"Mid('abc', 10)", ""},
    {"InStr('abcabc', 'c')", "3"},
    {"InStr(4, 'abcabc', 'c')", "6"},
    {"InStr('abc', 'B')", "0"},       // binary compare without a compare argument
    {"InStr(1, 'abc', 'B', 0)", "0"}, // binary compare
    {"InStr(1, 'abc', 'B', 1)", "2"}, // vbTextCompare
    {"InStr('abc', 'x')", "0"},
    {"InStr('abc', '')", "1"},
    {"InStr(Null, 'a')", "<null>"},
    {"InStrRev('abcabc', 'b')", "5"},
    {"InStrRev('abcabc', 'b', 4)", "2"},
    {"InStrRev('ABCabc', 'B')", "2"},
    {"InStrRev('ABCabc', 'B', -1, 1)", "5"},
    {"Replace('a-b-c', '-', '+')", "a+b+c"},
    {"Replace('aXbxc', 'x', '')", "aXbc"},
    {"Replace('aXbxc', 'x', '', 1, -1, 1)", "abc"},
    {"Replace('a-b-c', '-', '+', 1, 1)", "a+b-c"},
    {"Replace('a-b-c', '-', '+', 3)", "b+c"},
    {"Trim('  a b  ')", "a b"},
    {"LTrim('  a ')", "a "},
    {"RTrim('  a ')", "  a"},
    {"UCase('abcä')", "ABCÄ"},
    {"LCase('ABC')", "abc"},
    {"UCase(Null)", "<null>"},
    {"Space(3) & '|'", "   |"},
    {"String(3, 'xy')", "xxx"},
    {"String(2, 65)", "AA"},
    {"StrComp('abc', 'ABC')", "1"},
    {"StrComp('abc', 'ABC', 1)", "0"},
    {"StrComp('abc', 'ABC', 0)", "1"},
    {"StrComp('a', 'b')", "-1"},
    {"StrComp(Null, 'b')", "<null>"},
    {"StrReverse('abc')", "cba"},
    {"StrReverse('a𠮷b')", "b𠮷a"},
    {"Asc('A')", "65"},
    {"Asc('中')", "20013"},
    {"Chr(65)", "A"},
    {"Chr(20013)", "中"},
};
// The functions of Jet's expression service added later: StrConv, ChrW,
// AscW, Hex, Oct, Atn, Sin, Cos, Tan, TimeValue, CVDate, CVar.
const Case kMore[] = {
    {"StrConv('hello wORLD', 1)", "HELLO WORLD"},
    {"StrConv('Hello WORLD', 2)", "hello world"},
    {"StrConv('hello wORLD  again', 3)", "Hello World  Again"},
    {"StrConv('ab 12', 4)", "ａｂ　１２"},
    {"StrConv('ａｂ　１２中', 8)", "ab 12中"},
    {"StrConv('ab', 5)", "ＡＢ"},
    {"StrConv('ab', 1, 2052)", "AB"},
    {"StrConv(Null, 1)", "<null>"},
    {"ChrW(20013)", "中"},
    {"ChrW(-1) = ChrW(65535)", "-1"},
    {"AscW('中文')", "20013"},
    {"AscW(ChrW(65535))", "-1"},
    {"Hex(255)", "FF"},
    {"Hex(-1)", "FFFF"},
    {"Hex(-40000)", "FFFF63C0"},
    {"Hex(10.5)", "A"},
    {"Oct(8)", "10"},
    {"Oct(-1)", "177777"},
    {"Hex(Null)", "<null>"},
    {"Round(Atn(1) * 4, 10)", "3.1415926536"},
    {"Round(Sin(0) + Cos(0) + Tan(0), 10)", "1"},
    {"TimeValue(#3/1/2024 13:45:10#)", "1899-12-30 13:45:10"},
    {"TimeValue('8:05 PM')", "1899-12-30 20:05:00"},
    {"CVDate('2024-03-01')", "2024-03-01 00:00:00"},
    {"CVar(12)", "12"},
};
INSTANTIATE_TEST_SUITE_P(More, FunctionValue, ::testing::ValuesIn(kMore));

INSTANTIATE_TEST_SUITE_P(Text, FunctionValue, ::testing::ValuesIn(kText));

const Case kConversion[] = {
    {"Val('12abc')", "12"},
    {"Val('  1 2 3')", "123"},
    {"Val('-1.5e2x')", "-150"},
    {"Val('&HFF')", "255"},
    {"Val('&HFFFF')", "-1"}, // an Integer, sign-extended
    {"Val('&H8000')", "-32768"},
    {"Val('&H10000')", "65536"}, // a Long
    {"Val('&HFFFFFFFF')", "-1"},
    {"Val('&O177777')", "-1"},
    {"Val('&O17')", "15"},
    {"Val('abc')", "0"},
    {"Val('')", "0"},
    {"Str(12)", " 12"},
    {"Str(-1.5)", "-1.5"},
    {"Str(Null)", "<null>"},
    {"CStr(1.5)", "1.5"},
    {"CStr(0.1 + 0.2)", "0.3"},
    {"CInt(2.5)", "2"},
    {"CInt(3.5)", "4"},
    {"CInt(-2.5)", "-2"},
    {"CInt('12')", "12"},
    {"CLng(100000.5)", "100000"},
    {"CByte(255)", "255"},
    {"CDbl('1.25')", "1.25"},
    {"CSng(0.1)", "0.1"},
    {"CCur(1.23456)", "1.2346"},
    // CCur rounds the double's exact binary value, half to even: 1.00005
    // is just above the half, 9.21374999999999 below it, 0.03125 exactly on it
    {"CCur(1.00005)", "1.0001"},
    {"CCur(9.21374999999999)", "9.2137"},
    {"CCur(0.03125)", "0.0312"},
    {"CCur(0.03135)", "0.0314"},
    {"CCur(-2.00015)", "-2.0002"},
    {"CCur(1) * 3.3", "3.3"},
    {"CCur(0.1) + CCur(0.2) = 0.3", "-1"},
    {"CDec(5)", "5"},
    {"CDate('3/1/2024')", "2024-03-01 00:00:00"},
    {"CDate(45352)", "2024-03-01 00:00:00"},
    {"CDate(45352.5)", "2024-03-01 12:00:00"},
    {"CBool(5)", "-1"},
    {"CBool(0)", "0"},
    {"CBool('True')", "-1"},
};
INSTANTIATE_TEST_SUITE_P(Conversion, FunctionValue, ::testing::ValuesIn(kConversion));

const Case kMath[] = {
    {"Abs(-3)", "3"},
    {"Abs(-2.5)", "2.5"},
    {"Abs(Null)", "<null>"},
    {"Int(-2.5)", "-3"},
    {"Fix(-2.5)", "-2"},
    {"Int(2.7)", "2"},
    // a date stays a date, at midnight
    {"Int(#3/1/2024 13:45#)", "2024-03-01 00:00:00"},
    {"Fix(#3/1/2024 13:45#)", "2024-03-01 00:00:00"},
    {"Int(#3/1/2024 13:45#) = #3/1/2024#", "-1"},
    {"Round(2.5)", "2"},
    {"Round(3.5)", "4"},
    {"Round(-2.5)", "-2"},
    {"Round(0.125, 2)", "0.12"},
    {"Round(0.135, 2)", "0.14"},
    {"Round(2.675, 2)", "2.68"},
    {"Round(1.005, 2)", "1"},
    {"Round(1234.5678, 2)", "1234.57"},
    {"Round(7)", "7"},
    {"Round(Null)", "<null>"},
    {"Sgn(-4)", "-1"},
    {"Sgn(0)", "0"},
    {"Sgn(0.1)", "1"},
    {"Sqr(16)", "4"},
    {"Exp(0)", "1"},
    {"Log(1)", "0"},
    {"Rnd() >= 0 AND Rnd() < 1", "-1"},
};
INSTANTIATE_TEST_SUITE_P(Math, FunctionValue, ::testing::ValuesIn(kMath));

const Case kDate[] = {
    {"Year(#3/1/2024#)", "2024"},
    {"Month('2024-03-01 10:20:30')", "3"},
    {"Day(#3/1/2024#)", "1"},
    {"Hour(#3/1/2024 10:20:30 PM#)", "22"},
    {"Minute(#10:20:30#)", "20"},
    {"Second(#10:20:30#)", "30"},
    {"Year(Null)", "<null>"},
    {"Weekday(#3/1/2024#)", "6"},    // a Friday, Sunday = 1
    {"Weekday(#3/1/2024#, 2)", "5"}, // Monday = 1
    {"Weekday(#12/30/1899#)", "7"},
    {"MonthName(3)", "三月"},
    {"WeekdayName(1)", "星期日"},
    {"WeekdayName(1, True, 2)", "周一"},
    {"DateAdd('d', 1, #2/28/2024#)", "2024-02-29 00:00:00"},
    {"DateAdd('m', 1, #1/31/2024#)", "2024-02-29 00:00:00"},
    {"DateAdd('yyyy', 1, #2/29/2024#)", "2025-02-28 00:00:00"},
    {"DateAdd('q', -1, #5/31/2024#)", "2024-02-29 00:00:00"},
    {"DateAdd('ww', 2, #3/1/2024#)", "2024-03-15 00:00:00"},
    {"DateAdd('h', 25, #3/1/2024#)", "2024-03-02 01:00:00"},
    {"DateAdd('n', -1, #3/1/2024#)", "2024-02-29 23:59:00"},
    {"DateAdd('s', 61, #3/1/2024#)", "2024-03-01 00:01:01"},
    {"DateAdd('d', 1, Null)", "<null>"},
    {"DateAdd('d', 1.5, #3/1/2024#)", "2024-03-03 00:00:00"}, // the count is rounded
    {"DateAdd('d', 2.5, #3/1/2024#)", "2024-03-03 00:00:00"}, // half to even
    {"DateAdd('h', -0.6, #3/1/2024#)", "2024-02-29 23:00:00"},
    {"DateDiff('d', #3/1/2024#, #3/5/2024#)", "4"},
    {"DateDiff('d', #3/1/2024 23:00#, #3/2/2024 01:00#)", "1"},
    {"DateDiff('yyyy', #12/31/2023#, #1/1/2024#)", "1"},
    {"DateDiff('m', #1/31/2024#, #2/1/2024#)", "1"},
    {"DateDiff('q', #3/31/2024#, #4/1/2024#)", "1"},
    {"DateDiff('w', #3/1/2024#, #3/14/2024#)", "1"},
    {"DateDiff('ww', #3/2/2024#, #3/3/2024#)", "1"}, // Saturday to Sunday crosses a week
    {"DateDiff('h', #3/1/2024 10:59#, #3/1/2024 11:00#)", "1"},
    {"DateDiff('n', #3/1/2024 10:00:59#, #3/1/2024 10:01:00#)", "1"},
    {"DateDiff('s', #3/1/2024#, #3/1/2024 00:01#)", "60"},
    {"DateDiff('d', #3/5/2024#, #3/1/2024#)", "-4"},
    {"DatePart('yyyy', #3/1/2024#)", "2024"},
    {"DatePart('q', #8/1/2024#)", "3"},
    {"DatePart('y', #3/1/2024#)", "61"},
    {"DatePart('w', #3/1/2024#)", "6"},
    {"DatePart('ww', #1/7/2024#)", "2"},
    {"DatePart('h', #3/1/2024 13:00#)", "13"},
    {"DateSerial(2024, 2, 29)", "2024-02-29 00:00:00"},
    {"DateSerial(2024, 13, 1)", "2025-01-01 00:00:00"},
    {"DateSerial(2024, 3, 0)", "2024-02-29 00:00:00"},
    {"DateSerial(24, 1, 1)", "2024-01-01 00:00:00"},
    {"DateSerial(2024, 0, 1)", "2023-12-01 00:00:00"},
    {"DateValue('3/1/2024 10:00')", "2024-03-01 00:00:00"},
    {"TimeSerial(10, 30, 0)", "1899-12-30 10:30:00"},
    {"TimeSerial(0, 90, 0)", "1899-12-30 01:30:00"},
    {"Len(Now()) = 19 AND Right(Date(), 8) = '00:00:00' AND Left(Time(), 10) = '1899-12-30'", "-1"},
};
INSTANTIATE_TEST_SUITE_P(Date, FunctionValue, ::testing::ValuesIn(kDate));

const Case kFormat[] = {
    {"Format(1234.5, 'General Number')", "1234.5"},
    {"Format(1234.5, 'Currency')", "¥1,234.50"},
    {"Format(-1234.5, 'Currency')", "-¥1,234.50"},
    {"Format(1234.5, 'Fixed')", "1234.50"},
    {"Format(0.5, 'Fixed')", "0.50"},
    {"Format(1234567.891, 'Standard')", "1,234,567.89"},
    {"Format(0.1234, 'Percent')", "12.34%"},
    {"Format(1, 'Yes/No')", "是"},
    {"Format(0, 'Yes/No')", "否"},
    {"Format(-1, 'True/False')", "True"},
    {"Format(0, 'True/False')", "False"},
    {"Format(#3/1/2024 14:05:09#, 'General Date')", "2024/3/1 14:05:09"},
    {"Format(#3/1/2024#, 'General Date')", "2024/3/1"},
    {"Format(#3/1/2024#, 'Long Date')", "2024年3月1日"},
    {"Format(#3/1/2024#, 'Short Date')", "2024/3/1"},
    {"Format(#3/1/2024 14:05:09#, 'Long Time')", "14:05:09"},
    {"Format(#3/1/2024 14:05:09#, 'Short Time')", "14:05"},
    {"Format(#3/1/2024 14:05:09#, 'yyyy-mm-dd hh:nn:ss')", "2024-03-01 14:05:09"},
    {"Format(#3/1/2024 14:05:09#, 'yyyymmdd')", "20240301"},
    {"Format(#3/1/2024 14:05:09#, 'yy/m/d h:mm')", "24/3/1 14:05"},
    {"Format(#3/1/2024 14:05:09#, 'hh:nn AM/PM')", "02:05 PM"},
    {"Format(#3/1/2024#, 'yyyy\"年\"m\"月\"')", "2024年3月"},
    {"Format(1234.567, '0.00')", "1234.57"},
    {"Format(2.675, '0.00')", "2.68"},
    {"Format(2.5, '0')", "3"},
    {"Format(1234567.5, '#,##0.00')", "1,234,567.50"},
    {"Format(0.5, '#.##')", ".5"},
    {"Format(5, '000')", "005"},
    {"Format(-5, '0.0')", "-5.0"},
    {"Format(-5, '0;(0)')", "(5)"},
    {"Format(0, '0;(0);\"zero\"')", "zero"},
    {"Format(0.256, '0.0%')", "25.6%"},
    {"Format(Null, '0')", "<null>"},
    // the scaling comma: a thousand for each comma after the last digit
    {"Format(1234567890, '##0,,')", "1235"},
    {"Format(1234567890, '#,##0,,')", "1,235"},
    {"Format(1234567, '0,.0')", "1234.6"},
    {"Format(1234567, '#,##0')", "1,234,567"},
    {"Format(2500, '0,\"K\"')", "3K"},
    // scientific: E+ shows the exponent's sign always, E- only when negative;
    // several integer placeholders keep the exponent a multiple of them
    {"Format(2.71828, '0.00E+00')", "2.72E+00"},
    {"Format(12345.678, '0.00E+00')", "1.23E+04"},
    {"Format(-0.000123, '0.00E+00')", "-1.23E-04"},
    {"Format(0, '0.00E+00')", "0.00E+00"},
    {"Format(9.999, '0.00E+00')", "1.00E+01"},
    {"Format(12345.678, '0.00e-00')", "1.23e04"},
    {"Format(12345.678, '##0.0E+0')", "12.3E+3"},
    {"Format(-0.000123, '##0.0E+0')", "-123.0E-6"},
    {"Format(12345.678, '0E+00')", "1E+04"},
    {"Format(-0.000123, '0.00E+00;(0.00E+00)')", "(1.23E-04)"},
    {"Format(CCur(92233720368547.5807), '0.00E+00')", "9.22E+13"},
    // text placeholders: @ a character or a blank, & a character or nothing,
    // filled from the right, or from the left after !; < and > change case
    {"Format('abc', '@@@@@')", "  abc"},
    {"Format('abc', '&&&&&')", "abc"},
    {"Format('abc', '!@@@@@') & '|'", "abc  |"},
    {"Format('5551234', '@@@-@@@@')", "555-1234"},
    {"Format('12', '@@@-@@@@')", "   -  12"},
    {"Format('12', '&&&-&&&&')", "-12"},
    {"Format('abcdef', '@@@')", "abcdef"},
    {"Format('abcdef', '!@@-@')", "ab-cdef"},
    {"Format('Hello', '>')", "HELLO"},
    {"Format('Hello', '<')", "hello"},
    {"Format('Hello', '>@@@@@@@')", "  HELLO"},
    {"Format('', '@;\"(none)\"')", "(none)"},
    {"Format(42, '@@@@')", "  42"},
    {"Format('abc', '0.00')", "abc"},
    {"Format(12.5)", "12.5"},
    {"Format('2024-03-01 00:00:00')", "2024/3/1"},
};
INSTANTIATE_TEST_SUITE_P(Format, FunctionValue, ::testing::ValuesIn(kFormat));

struct ErrorCase {
    const char* expression;
    const char* messagePart;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.expression; }

class FunctionError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(FunctionError, FailsWithAMessage)
{
    TestDb db;
    const QString m = db.error(QStringLiteral("SELECT ") + QString::fromUtf8(GetParam().expression));
    EXPECT_TRUE(m.contains(QString::fromUtf8(GetParam().messagePart)))
        << GetParam().expression << ": " << m.toStdString();
}

const ErrorCase kErrors[] = {
    {"StrConv('a', 64)", "StrConv"},
    {"StrConv('a', 12)", "StrConv"},
    {"ChrW(70000)", "ChrW"},
    {"AscW('')", "AscW"},
    {"1 / 0", "被零除"},
    {"5 \\ 0", "被零除"},
    {"5 Mod 0", "被零除"},
    {"'abc' * 1 + 'x' - 1", "类型不匹配"},
    {"CInt(40000)", "CInt 溢出"},
    {"CByte(-1)", "CByte 溢出"},
    {"CInt(Null)", "无效使用了 Null"},
    {"CInt('abc')", "类型不匹配"},
    {"Val(Null)", "无效使用了 Null"},
    {"Left('abc', -1)", "Left 的参数无效"},
    {"Mid('abc', 0)", "Mid 的参数无效"},
    {"Sqr(-1)", "Sqr 的参数无效"},
    {"Log(0)", "Log 的参数无效"},
    {"DateAdd('x', 1, #1/1/2024#)", "DateAdd 的参数无效"},
    {"DateAdd('yyyy', 9000, #1/1/2024#)", "日期超出范围"},
    {"Year('abc')", "类型不匹配"},
    {"CDate('abc')", "类型不匹配"},
    {"Asc('')", "Asc 的参数无效"},
    // longer than any SQLite value: refused before it is built
    {"Len(Space(2000000000))", "too big"},
    {"Len(String(2000000000, '好'))", "too big"},
};
INSTANTIATE_TEST_SUITE_P(Jet, FunctionError, ::testing::ValuesIn(kErrors));

TEST(Aggregates, FollowJet)
{
    TestDb db;
    db.exec(QStringLiteral("CREATE TABLE t (g INTEGER, v REAL, s TEXT COLLATE JETTEXT);"
                           "INSERT INTO t VALUES (1, 2, 'b'), (1, 4, 'A'), (1, NULL, NULL), (1, 9, 'c'),"
                           " (2, NULL, 'x');"));
    const auto rows = db.jet(
        QStringLiteral("SELECT Count(*), Count(v), Sum(v), Avg(v), Min(v), Max(v), Min(s), Max(s), First(s), Last(s), "
                       "Var(v), VarP(v), StDev(v), StDevP(v) FROM t WHERE g = 1"));
    const QStringList expected{"4",
                               "3",
                               "15",
                               "5",
                               "2",
                               "9",
                               "A",
                               "c",
                               "b",
                               "c",
                               "13",
                               "8.66666666666667",
                               "3.60555127546399",
                               "2.94392028877595"};
    EXPECT_EQ(rows.at(0), expected);
    const auto empty = db.jet(QStringLiteral("SELECT Sum(v), Avg(v), Var(v), StDevP(v), First(v) FROM t WHERE g = 2"));
    EXPECT_EQ(empty.at(0), (QStringList{"<null>", "<null>", "<null>", "<null>", "<null>"}));
}

TEST(Aggregates, CurrencySumsStayExact)
{
    // 200,000 prices with cents and hundredths of cents; a plain double sum
    // drifts in the fourth decimal. As doubles (a Double column's values)
    // they add up exactly all the same, and as Currency (ten-thousandths)
    // Sum and Avg are Currency, the mean rounded half to even.
    TestDb db;
    db.exec(QStringLiteral("CREATE TABLE q (price REAL)"));
    db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
                           "INSERT INTO q SELECT (i % 100000) / 10000.0 + 0.1 FROM n"));
    // sum over i of (i mod 100000) is 2 * (0 + ... + 99999) = 9999900000 ten-thousandths
    // plus 200000 * 0.1
    const auto rows = db.jet(
        QStringLiteral("SELECT Format(Sum(price), '0.0000'), Format(Avg(price), '0.000000') FROM q"));
    EXPECT_EQ(rows.at(0).at(0), QStringLiteral("1019990.0000"));
    EXPECT_EQ(rows.at(0).at(1), QStringLiteral("5.099950"));

    db.exec(QStringLiteral("CREATE TABLE p (price CURRENCY INTEGER)"));
    db.exec(QStringLiteral("INSERT INTO p SELECT CAST(round(price * 10000) AS INTEGER) FROM q"));
    const auto exact = db.jet(QStringLiteral("SELECT Format(Sum(price), '0.0000'), Format(Avg(price), '0.000000'), "
                                             "Sum(price) * 10000 - 10199900000 FROM p"));
    EXPECT_EQ(exact.at(0), (QStringList{"1019990.0000", "5.100000", "0"}));
}

} // namespace
