#include "ReaderSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <limits>

using namespace sorvane;
using namespace sorvane::test;
using wire::Kind;

namespace {

double jetDate(double days, int h, int m, int s) { return days + (h * 3600 + m * 60 + s) / 86400.0; }
std::string bytes(std::initializer_list<int> b)
{
    std::string s;
    for (int c : b)
        s.push_back(char(c));
    return s;
}

void expectInt(const wire::Value& v, std::int64_t i, Kind k = Kind::Int)
{
    EXPECT_EQ(v.kind, k);
    EXPECT_EQ(v.i, i);
}
void expectReal(const wire::Value& v, double d, Kind k)
{
    EXPECT_EQ(v.kind, k);
    EXPECT_EQ(v.d, d); // bit-exact: nothing is printed and parsed on the way
}
void expectBytes(const wire::Value& v, const std::string& b, Kind k)
{
    EXPECT_EQ(v.kind, k);
    EXPECT_EQ(v.bytes, b);
}
void expectNull(const wire::Value& v) { EXPECT_EQ(v.kind, Kind::Null); }

class AllTypes : public ::testing::Test {
protected:
    static void SetUpTestSuite() { rows_ = new std::vector<wire::Row>(readTable("types.mdb", "AllTypes")); }
    static void TearDownTestSuite() { delete rows_; }
    const wire::Row& row(int n) { return rows_->at(std::size_t(n - 1)); }
    static std::vector<wire::Row>* rows_;
};
std::vector<wire::Row>* AllTypes::rows_ = nullptr;

TEST_F(AllTypes, SixRowsOfSixteenValues)
{
    ASSERT_EQ(rows_->size(), 6u);
    for (const auto& r : *rows_)
        EXPECT_EQ(r.size(), 16u);
    for (int n = 1; n <= 6; ++n)
        expectInt(row(n)[0], n);
}

TEST_F(AllTypes, MinimumRow)
{
    const wire::Row& r = row(1);
    expectInt(r[1], 0);
    expectInt(r[2], -32768);
    expectInt(r[3], std::numeric_limits<std::int32_t>::min());
    expectReal(r[4], double(-FLT_MAX), Kind::Single);
    expectReal(r[5], -DBL_MAX, Kind::Double);
    expectInt(r[6], std::numeric_limits<std::int64_t>::min(), Kind::Currency);
    expectReal(r[7], -657434.0, Kind::DateTime); // 0100-01-01
    expectInt(r[8], 0, Kind::Bool);
    expectBytes(r[9], "min", Kind::Text);
    for (int c : {10, 11, 12, 13, 14})
        expectNull(r[std::size_t(c)]);
    expectBytes(r[15], "-99999999999999.9999", Kind::Decimal);
}

TEST_F(AllTypes, MaximumRowWithLongValuesComplete)
{
    const wire::Row& r = row(2);
    expectInt(r[1], 255); // unsigned
    expectInt(r[2], 32767);
    expectInt(r[3], 2147483647);
    expectReal(r[4], double(FLT_MAX), Kind::Single);
    expectReal(r[5], DBL_MAX, Kind::Double);
    expectInt(r[6], std::numeric_limits<std::int64_t>::max(), Kind::Currency);
    EXPECT_EQ(r[7].kind, Kind::DateTime);
    EXPECT_DOUBLE_EQ(r[7].d, jetDate(2958465, 23, 59, 59)); // 9999-12-31 23:59:59
    expectInt(r[8], 1, Kind::Bool);
    expectBytes(
        r[9],
        u8(u8"天地玄黄宇宙洪荒日月盈昃辰宿列张寒来暑往秋收冬藏闰余成岁律吕调阳云腾致雨露结为霜金生丽水玉出昆冈剑号"),
        Kind::Text);
    expectBytes(r[10], "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWX", Kind::Text);
    std::string memo;
    for (int off = 0; memo.size() < 100000; off += 7) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%06d ", off);
        memo += buf;
    }
    memo.resize(100000);
    expectBytes(r[11], memo, Kind::Text);
    std::string ole;
    for (int b = 0; b < 256; ++b)
        ole.push_back(char(b));
    expectBytes(r[12], ole, Kind::Binary);
    expectBytes(r[13], std::string(16, '\xFF'), Kind::Binary);
    expectBytes(r[14], "{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}", Kind::Guid);
    expectBytes(r[15], "99999999999999.9999", Kind::Decimal);
}

TEST_F(AllTypes, OrdinaryRow)
{
    const wire::Row& r = row(3);
    expectInt(r[1], 42);
    expectInt(r[2], 1234);
    expectInt(r[3], 123456789);
    expectReal(r[4], double(3.14f), Kind::Single);
    expectReal(r[5], 2.718281828459045, Kind::Double);
    expectInt(r[6], 12345678, Kind::Currency);
    EXPECT_DOUBLE_EQ(r[7].d, jetDate(50424, 3, 14, 8)); // 2038-01-19 03:14:08
    expectInt(r[8], 1, Kind::Bool);
    expectBytes(r[9], u8(u8"hello 你好"), Kind::Text);
    expectBytes(r[10], "", Kind::Text); // empty, not NULL
    expectBytes(r[11], u8(u8"第一行\r\n第二行"), Kind::Text);
    expectBytes(r[12],
                bytes({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52}),
                Kind::Binary);
    expectBytes(r[13], bytes({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}), Kind::Binary);
    expectBytes(r[14], "{6F9619FF-8B86-D011-B42D-00C04FC964FF}", Kind::Guid);
    expectBytes(r[15], "12345.6789", Kind::Decimal);
}

TEST_F(AllTypes, ZeroRowKeepsEmptyStringsAndScale)
{
    const wire::Row& r = row(4);
    for (int c : {1, 2, 3})
        expectInt(r[std::size_t(c)], 0);
    expectReal(r[4], 0.0, Kind::Single);
    expectReal(r[5], 0.0, Kind::Double);
    expectInt(r[6], 0, Kind::Currency);
    expectReal(r[7], 0.0, Kind::DateTime);
    expectInt(r[8], 0, Kind::Bool);
    expectBytes(r[9], "", Kind::Text);
    expectBytes(r[10], "NULL", Kind::Text);
    expectBytes(r[11], "", Kind::Text); // empty memo
    expectNull(r[12]);
    expectNull(r[13]);
    expectBytes(r[14], "{00000000-0000-0000-0000-000000000000}", Kind::Guid);
    expectBytes(r[15], "0.0000", Kind::Decimal);
}

TEST_F(AllTypes, SmallAndOddRow)
{
    const wire::Row& r = row(5);
    expectInt(r[1], 1);
    expectInt(r[2], -1);
    expectInt(r[3], -1);
    expectReal(r[4], double(std::numeric_limits<float>::denorm_min()), Kind::Single);
    expectReal(r[5], std::numeric_limits<double>::denorm_min(), Kind::Double);
    expectInt(r[6], -1, Kind::Currency);
    EXPECT_DOUBLE_EQ(r[7].d, -jetDate(18095, 18, 30, 0)); // 1850-06-15 18:30, Access's negative form
    expectInt(r[8], 1, Kind::Bool);
    expectBytes(r[9], "O'Neil \"quoted\"", Kind::Text);
    expectBytes(r[10], "tab\there", Kind::Text);
    expectBytes(r[11], "short memo", Kind::Text);
    expectBytes(r[12], std::string(1, '\0'), Kind::Binary);
    expectBytes(r[13], std::string(1, '\0'), Kind::Binary);
    expectBytes(r[14], "{01234567-89AB-CDEF-0123-456789ABCDEF}", Kind::Guid);
    expectBytes(r[15], "-0.0001", Kind::Decimal);
}

TEST_F(AllTypes, NullRowButBooleanIsFalse)
{
    const wire::Row& r = row(6);
    for (int c = 1; c < 16; ++c) {
        if (c == 8)
            expectInt(r[8], 0, Kind::Bool);
        else if (c == 9)
            expectBytes(r[9], "all null", Kind::Text);
        else
            expectNull(r[std::size_t(c)]);
    }
}

TEST(Values, EmptyStringIsNotNull)
{
    auto rows = readTable("schema-edge.mdb", "Data");
    ASSERT_EQ(rows.size(), 8u);
    expectNull(rows[4][1]);
    expectBytes(rows[5][1], "", Kind::Text);
    expectBytes(rows[3][1], "  padded  ", Kind::Text);
    expectBytes(rows[2][1], "line one\r\nline two", Kind::Text);
    auto orders = readTable("schema-edge.mdb", "Orders");
    ASSERT_EQ(orders.size(), 12u);
    expectBytes(orders[4][4], "", Kind::Text);
    expectNull(orders[0][4]);
    expectInt(orders[5][2], 999999900, Kind::Currency);
}

TEST(Values, SingleStaysSinglePrecision)
{
    auto rows = readTable("schema-edge.mdb", "Order Details");
    ASSERT_EQ(rows.size(), 13u);
    expectReal(rows[1][4], double(0.05f), Kind::Single);
    EXPECT_EQ(rows[1][4].d, 0.0500000007450580596923828125);
    expectNull(rows[8][4]);
}

TEST(Values, LongMemoAndCharactersOutsideTheBmp)
{
    auto staff = readTable("chinese.mdb", QString::fromUtf8("员工"));
    ASSERT_EQ(staff.size(), 300u);
    const wire::Value& memo = staff[0][8];
    EXPECT_EQ(memo.kind, Kind::Text);
    EXPECT_EQ(memo.bytes.size(), 18005u);
    EXPECT_EQ(QString::fromStdString(memo.bytes).size(), 6005);
    EXPECT_EQ(memo.bytes.rfind(u8(u8"No.1 本员工自入职以来，工作认真负责"), 0), 0u);
    expectBytes(staff[4][8], u8(u8"2023年调岗"), Kind::Text);
    expectNull(staff[1][8]);

    auto shops = readTable("chinese.mdb", QString::fromUtf8("臺灣分店"));
    ASSERT_EQ(shops.size(), 5u);
    expectBytes(shops[2][3], u8(u8"GBK 以外的字元：𠮷野家 😀 ä"), Kind::Text);
    expectBytes(shops[0][3], u8(u8"誠信經營，運輸便利"), Kind::Text);
    expectNull(shops[3][2]);
}

TEST(Values, Jet3TextInWindows1252)
{
    auto customers = readTable("real/nwind.mdb", "Customers");
    ASSERT_EQ(customers.size(), 91u);
    bool found = false;
    for (const auto& r : customers)
        found = found || r[4].bytes == u8(u8"Berguvsvägen  8");
    EXPECT_TRUE(found);
    EXPECT_EQ(readTable("real/nwind.mdb", QString::fromUtf8("Umsätze")).size(), 830u);
}

TEST(Values, FarDatesAreTheStoredDoubles)
{
    auto rows = readTable("real/DateTestDatabase.mdb", "DateTest");
    ASSERT_EQ(rows.size(), 6u);
    // 9999-01-01 and 0632-01-01: outside what libmdb's own date text handles.
    EXPECT_EQ(rows[1][1].kind, Kind::DateTime);
    EXPECT_DOUBLE_EQ(rows[1][1].d, 2958101.0);
    EXPECT_DOUBLE_EQ(rows[3][1].d, -463126.0);
    expectBytes(rows[4][4], "Escaped new line \\r\\n in field", Kind::Text);
}

TEST(Values, NumericWithScaleZero)
{
    auto rows = readTable("real/v2000-numeric.mdb", "test");
    ASSERT_EQ(rows.size(), 1u);
    const char* expected[] = {"1", "0", "0", "4", "-1", "1"};
    for (int c = 0; c < 6; ++c)
        expectBytes(rows[0][std::size_t(c + 1)], expected[c], Kind::Decimal);
}

TEST(Values, AllRowsOfALargeTableArriveInOrder)
{
    auto rows = readTable("sales-200k.mdb", "Sales");
    ASSERT_EQ(rows.size(), 200000u);
    expectInt(rows.front()[0], 1);
    expectBytes(rows.front()[1], u8(u8"西南"), Kind::Text);
    expectInt(rows.front()[4], 87711600, Kind::Currency);
    expectInt(rows.back()[0], 200000);
    expectBytes(rows.back()[2], u8(u8"Java 编程 型号05"), Kind::Text);
    expectBytes(rows.back()[6], u8(u8"需要发票"), Kind::Text);
}

} // namespace
