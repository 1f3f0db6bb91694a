#include "jetfile/Bytes.h"

#include <gtest/gtest.h>

#include <array>

using namespace sorvane::jetfile;

TEST(Bytes, ReadsLittleEndianAndRefusesPastTheEnd)
{
    const std::array<std::uint8_t, 4> raw{0x01, 0x02, 0x03, 0x04};
    const ConstBytes b(raw);
    EXPECT_EQ(u16(b, 0), 0x0201);
    EXPECT_EQ(u32(b, 0), 0x04030201u);
    EXPECT_THROW(u16(b, 3), Damaged);
    EXPECT_THROW(u32(b, 1), Damaged);
    EXPECT_THROW(u8(b, std::size_t(-1)), Damaged);
}
