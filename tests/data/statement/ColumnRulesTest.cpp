// Values going into columns, as Jet converts and refuses them, and the
// column validation rules written out as conditions.
#include "data/core/DataError.h"
#include "data/statement/ColumnValues.h"
#include "data/statement/ValidationRules.h"

#include <gtest/gtest.h>

#include <charconv>

using namespace sorvane;
using namespace sorvane::data;

namespace {

SqlValue integer(std::int64_t i) { return {SqlValue::Type::Integer, i, 0, {}}; }
SqlValue real(double d) { return {SqlValue::Type::Real, 0, d, {}}; }
SqlValue text(const char* s) { return {SqlValue::Type::Text, 0, 0, QByteArray(s)}; }

ColumnSchema column(JetType type, int size = 0, int precision = 0, int scale = 0)
{
    ColumnSchema c;
    c.name = QStringLiteral("c");
    c.jetType = int(type);
    c.size = size;
    c.precision = precision;
    c.scale = scale;
    return c;
}

std::string shown(const wire::Value& v)
{
    switch (v.kind) {
    case wire::Kind::Null: return "null";
    case wire::Kind::Bool: return v.i ? "yes" : "no";
    case wire::Kind::Int: return "int " + std::to_string(v.i);
    case wire::Kind::Currency: return "cur " + std::to_string(v.i);
    case wire::Kind::Single:
    case wire::Kind::Double:
    case wire::Kind::DateTime: {
        char buf[64];
        const auto r = std::to_chars(buf, buf + sizeof buf, v.d, std::chars_format::general, 10);
        return std::string(v.kind == wire::Kind::DateTime ? "date " : "real ") + std::string(buf, r.ptr);
    }
    default: return "'" + v.bytes + "'";
    }
}

struct Conversion {
    const char* what;
    ColumnSchema column;
    SqlValue value;
    const char* expected; // the stored value, or "!" and part of the refusal
};

void PrintTo(const Conversion& c, std::ostream* os) { *os << c.what; }

class IntoColumn : public ::testing::TestWithParam<Conversion> {};

TEST_P(IntoColumn, ConvertsAsJetDoes)
{
    const Conversion& c = GetParam();
    try {
        const wire::Value v = columnValue(c.column, c.value, QStringLiteral("T"), 4);
        EXPECT_EQ(shown(v), c.expected);
    } catch (const DataError& e) {
        ASSERT_EQ(c.expected[0], '!') << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected + 1))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("“T”"))) << e.message().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Values, IntoColumn,
    ::testing::Values(
        Conversion{"byte from text", column(JetType::Byte), text(" 42 "), "int 42"},
        Conversion{"byte past 255", column(JetType::Byte), integer(256), "!超出"},
        Conversion{"integer rounds half to even", column(JetType::Integer), real(2.5), "int 2"},
        Conversion{"integer rounds -7.5 to -8", column(JetType::Integer), real(-7.5), "int -8"},
        Conversion{"long from a number too big", column(JetType::LongInteger), real(3e9), "!超出"},
        Conversion{"long from words", column(JetType::LongInteger), text("abc"), "!无法转换"},
        Conversion{"currency to four places", column(JetType::Currency), real(12.34565), "cur 123456"},
        Conversion{"currency from exact text", column(JetType::Currency), text("-922337203685477.5808"),
                   "cur -9223372036854775808"},
        Conversion{"currency past its range", column(JetType::Currency), text("922337203685477.5808"), "!超出"},
        Conversion{"single past its range", column(JetType::Single), real(1e39), "!超出"},
        // The largest Single as it is shown, 3.4028235E38, is a little more
        // than the Single itself and rounds to it; just past half a step it
        // would round to infinity.
        Conversion{"single at its largest as shown", column(JetType::Single), real(-3.4028235e38),
                   "real -3.402823466e+38"},
        Conversion{"single past its largest", column(JetType::Single), real(3.4028236e38), "!超出"},
        Conversion{"double from a date text", column(JetType::Double), text("1900-01-01 12:00:00"), "real 2.5"},
        Conversion{"date from ISO text", column(JetType::DateTime), text("2024-03-01 06:00:00"), "date 45352.25"},
        Conversion{"date from Jet's text", column(JetType::DateTime), text("3/1/2024"), "date 45352"},
        Conversion{"date from a number", column(JetType::DateTime), real(1.5), "date 1.5"},
        Conversion{"date past 9999", column(JetType::DateTime), text("10000-01-01"), "!无法转换"},
        Conversion{"no date", column(JetType::DateTime), text("soon"), "!无法转换"},
        Conversion{"yes from text", column(JetType::Boolean), text("True"), "yes"},
        Conversion{"no from zero", column(JetType::Boolean), integer(0), "no"},
        Conversion{"a Yes/No column has no Null", column(JetType::Boolean), SqlValue{}, "no"},
        Conversion{"text from a number", column(JetType::Text, 10), real(0.5), "'0.5'"},
        Conversion{"text within its size", column(JetType::Text, 4), text("四个汉字"), "'四个汉字'"},
        Conversion{"text past its size", column(JetType::Text, 3), text("四个汉字"), "!字段大小 3"},
        Conversion{"memo of any length", column(JetType::Memo), text("a long memo text"), "'a long memo text'"},
        Conversion{"guid without braces", column(JetType::RepID), text("6f9619ff-8b86-d011-b42d-00c04fc964ff"),
                   "'{6F9619FF-8B86-D011-B42D-00C04FC964FF}'"},
        Conversion{"no guid", column(JetType::RepID), text("{6f9619ff}"), "!无法转换"},
        Conversion{"decimal to its scale", column(JetType::Numeric, 0, 18, 4), real(3.14159), "'3.1416'"},
        Conversion{"decimal past its precision", column(JetType::Numeric, 0, 5, 2), integer(12345), "!超出"},
        Conversion{"decimal from exact text", column(JetType::Numeric, 0, 28, 10), text("-0.00000000015"),
                   "'-0.0000000002'"},
        Conversion{"binary past its size", column(JetType::Binary, 2), SqlValue{SqlValue::Type::Blob, 0, 0, "abc"},
                   "!字段大小 2"}));

TEST(ColumnRules, RequiredAndZeroLength)
{
    ColumnSchema c = column(JetType::Text, 10);
    c.required = true;
    EXPECT_THROW(checkColumnRules(c, wire::Value{}, QStringLiteral("T")), DataError);
    c.autoNumber = true; // the writer assigns it
    EXPECT_NO_THROW(checkColumnRules(c, wire::Value{}, QStringLiteral("T")));
    ColumnSchema z = column(JetType::Memo);
    z.allowZeroLength = false;
    EXPECT_THROW(checkColumnRules(z, wire::Value{wire::Kind::Text, 0, 0, ""}, QStringLiteral("T")), DataError);
    EXPECT_NO_THROW(checkColumnRules(z, wire::Value{wire::Kind::Text, 0, 0, " "}, QStringLiteral("T")));
    EXPECT_NO_THROW(checkColumnRules(z, wire::Value{}, QStringLiteral("T")));
}

TEST(ColumnRules, ValidationRuleAsACondition)
{
    const struct {
        const char* rule;
        const char* condition;
    } cases[] = {
        {">=0", "[c] >=0"},
        {"Between 0 And 1", "[c] Between 0 And 1"},
        {"Is Null Or >=#1/1/2000#", "[c] Is Null Or [c] >=#1/1/2000#"},
        {"Like \"A*\" Or Like \"B*\"", "[c] Like \"A*\" Or [c] Like \"B*\""},
        {"\"M\" Or \"F\"", "[c] = \"M\" Or [c] = \"F\""},
        {"Not 0", "Not [c] = 0"},
        {"Not In (1, 2)", "[c] Not In (1, 2)"},
        {"<Date()", "[c] <Date()"},
        {"Len([c]) > 2", "Len([c]) > 2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(columnCondition(QStringLiteral("c"), QString::fromUtf8(c.rule)).toStdString(), c.condition) << c.rule;
}

} // namespace
