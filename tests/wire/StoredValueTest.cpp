// GUID and Numeric values from their stored bytes to their text, on bytes
// made here.
#include "wire/StoredValue.h"

#include <gtest/gtest.h>

#include <cstring>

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

} // namespace
