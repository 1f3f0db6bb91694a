// Values kept when ALTER COLUMN changes a column's type, and those refused
// because they would be lost.
#include "jetfile/schema/Convert.h"
#include "jetfile/TableDef.h"

#include <gtest/gtest.h>

using namespace sorvane;
using namespace sorvane::jetfile;
using wire::Kind;

namespace {

wire::Value v(Kind k, std::int64_t i = 0, double d = 0, std::string b = {}) { return {k, i, d, std::move(b)}; }

schema::ColumnDesign to(int type, int size = 0)
{
    schema::ColumnDesign c;
    c.type = type;
    c.size = size;
    return c;
}

} // namespace

TEST(Convert, ValuesTakeTheirNewTypeOrAreRefused)
{
    struct Case {
        wire::Value from;
        schema::ColumnDesign to;
        std::optional<wire::Value> want; // nullopt: refused
    };
    const Case cases[] = {
        {v(Kind::Int, 333333333), to(coltype::Text, 20), v(Kind::Text, 0, 0, "333333333")},
        {v(Kind::Int, 333333333), to(coltype::Text, 5), std::nullopt},
        {v(Kind::Text, 0, 0, " 42 "), to(coltype::Long), v(Kind::Int, 42)},
        {v(Kind::Text, 0, 0, "2.5"), to(coltype::Long), v(Kind::Int, 2)}, // halves to even, as Jet rounds
        {v(Kind::Text, 0, 0, "3.5"), to(coltype::Int), v(Kind::Int, 4)},
        {v(Kind::Text, 0, 0, "abc"), to(coltype::Long), std::nullopt},
        {v(Kind::Text, 0, 0, ""), to(coltype::Double), v(Kind::Null)},
        {v(Kind::Int, 300), to(coltype::Byte), std::nullopt},
        {v(Kind::Int, 40000), to(coltype::Int), std::nullopt},
        {v(Kind::Currency, 12345678), to(coltype::Double), v(Kind::Double, 0, 1234.5678)},
        {v(Kind::Currency, 12345678), to(coltype::Text, 20), v(Kind::Text, 0, 0, "1234.5678")},
        {v(Kind::Double, 0, 0.5), to(coltype::Currency), v(Kind::Currency, 5000)},
        // Decimal and text to Currency to the last digit, half to even beyond four decimals
        {v(Kind::Decimal, 0, 0, "99999999999999.9999"), to(coltype::Currency), v(Kind::Currency, 999999999999999999)},
        {v(Kind::Text, 0, 0, " -922337203685477.5808 "), to(coltype::Currency),
         v(Kind::Currency, -9223372036854775807 - 1)},
        {v(Kind::Decimal, 0, 0, "1.00005"), to(coltype::Currency), v(Kind::Currency, 10000)},
        {v(Kind::Decimal, 0, 0, "1.000150"), to(coltype::Currency), v(Kind::Currency, 10002)},
        {v(Kind::Decimal, 0, 0, "-0.000051"), to(coltype::Currency), v(Kind::Currency, -1)},
        {v(Kind::Text, 0, 0, "922337203685477.5808"), to(coltype::Currency), std::nullopt},
        {v(Kind::Text, 0, 0, "1.5E3"), to(coltype::Currency), v(Kind::Currency, 15000000)},
        {v(Kind::Double, 0, 1e300), to(coltype::Single), std::nullopt},
        {v(Kind::Bool, 1), to(coltype::Int), v(Kind::Int, -1)},
        {v(Kind::Int, 0), to(coltype::Bool), v(Kind::Bool, 0)},
        {v(Kind::DateTime, 0, 45292.5), to(coltype::Text, 30), v(Kind::Text, 0, 0, "2024-01-01 12:00:00")},
        {v(Kind::DateTime, 0, 45292), to(coltype::Text, 30), v(Kind::Text, 0, 0, "2024-01-01")},
        {v(Kind::Text, 0, 0, "2024-02-29 06:30:00"), to(coltype::DateTime), v(Kind::DateTime, 0, 45351.0 + 6.5 / 24)},
        {v(Kind::Text, 0, 0, "2023-02-30"), to(coltype::DateTime), std::nullopt},
        {v(Kind::Text, 0, 0, "12.3400"), to(coltype::Numeric), v(Kind::Decimal, 0, 0, "12.3400")},
        {v(Kind::Double, 0, 0.25), to(coltype::Numeric), v(Kind::Decimal, 0, 0, "0.25")},
        {v(Kind::Guid, 0, 0, "{01234567-89AB-CDEF-0123-456789ABCDEF}"), to(coltype::Text, 40),
         v(Kind::Text, 0, 0, "{01234567-89AB-CDEF-0123-456789ABCDEF}")},
        {v(Kind::Binary, 0, 0, "abc"), to(coltype::Ole), v(Kind::Binary, 0, 0, "abc")},
        {v(Kind::Binary, 0, 0, "abc"), to(coltype::Text, 10), std::nullopt},
        {v(Kind::Text, 0, 0, "多字节"), to(coltype::Text, 3), v(Kind::Text, 0, 0, "多字节")},
        {v(Kind::Null), to(coltype::Long), v(Kind::Null)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(schema::valueText(c.from) + " -> type " + std::to_string(c.to.type));
        const std::optional<wire::Value> got = schema::convertValue(c.from, c.to);
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (!got)
            continue;
        EXPECT_EQ(int(got->kind), int(c.want->kind));
        EXPECT_EQ(got->i, c.want->i);
        EXPECT_DOUBLE_EQ(got->d, c.want->d);
        EXPECT_EQ(got->bytes, c.want->bytes);
    }
}
