// GUID and Numeric values from their stored bytes to their text, on bytes
// made here.
#include "wire/StoredValue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using namespace sorvane::wire;

namespace {

TEST(StoredValue, NumericAndGuidText)
{
    unsigned char numeric[17] = {};
    numeric[13] = 0x39; // 12345 in the least significant word
    numeric[14] = 0x30;
    EXPECT_EQ(numericText(numeric, 2), "123.45");
    EXPECT_EQ(numericText(numeric, 0), "12345");
    EXPECT_EQ(numericText(numeric, 7), "0.0012345");
    numeric[0] = 0x80;
    EXPECT_EQ(numericText(numeric, 2), "-123.45");
    std::memset(numeric + 1, 0, 16);
    EXPECT_EQ(numericText(numeric, 4), "0.0000") << "no negative zero";
    EXPECT_EQ(numericText(numeric, 99), "0") << "a scale no column has is taken as 0";
    const unsigned char guid[16] = {0x67, 0x45, 0x23, 0x01, 0xab, 0x89, 0xef, 0xcd,
                                    0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    EXPECT_EQ(guidText(guid), "{01234567-89AB-CDEF-0123-456789ABCDEF}");
}

TEST(StoredValue, FixedSizeTypesByTheirJetCodes)
{
    struct Case {
        int type;
        std::vector<unsigned char> bytes;
        Kind kind;
        std::int64_t i;
        double d;
    };
    const double half = 0.5;
    std::vector<unsigned char> halfBytes(8);
    std::memcpy(halfBytes.data(), &half, 8);
    const float quarter = 0.25F;
    std::vector<unsigned char> quarterBytes(4);
    std::memcpy(quarterBytes.data(), &quarter, 4);
    const std::vector<Case> cases = {
        {2, {0xff}, Kind::Int, 255, 0},                                // Byte: unsigned
        {3, {0xfe, 0xff}, Kind::Int, -2, 0},                           // Integer: signed
        {4, {0x00, 0x00, 0x00, 0x80}, Kind::Int, -2147483647 - 1, 0},  // Long
        {5, {0x10, 0x27, 0, 0, 0, 0, 0, 0}, Kind::Currency, 10000, 0}, // Currency: x 10000
        {6, quarterBytes, Kind::Single, 0, 0.25},
        {7, halfBytes, Kind::Double, 0, 0.5},
        {8, halfBytes, Kind::DateTime, 0, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(fixedValueLength(c.type), c.bytes.size());
        Value v;
        ASSERT_TRUE(decodeFixedValue(c.type, c.bytes.data(), 0, v));
        EXPECT_EQ(v.kind, c.kind);
        EXPECT_EQ(v.i, c.i);
        EXPECT_EQ(v.d, c.d);
    }
    EXPECT_EQ(fixedValueLength(15), 16u);
    EXPECT_EQ(fixedValueLength(16), 17u);
    for (int other : {1, 9, 10, 11, 12, 17}) { // Boolean, binary, text, OLE, memo, large binary
        EXPECT_EQ(fixedValueLength(other), 0u) << other;
        Value v;
        EXPECT_FALSE(decodeFixedValue(other, nullptr, 0, v)) << other;
        EXPECT_EQ(v.kind, Kind::Null);
    }
}

} // namespace
