// The reader's decoders on bytes made here: long-value chains over a small
// map of rows.
#include "mdbreader/decode/Decode.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

using namespace sorvane;
using namespace sorvane::mdbreader;

namespace {

std::string le32(std::uint32_t v)
{
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

// Long-value rows by pointer.
struct Rows {
    std::map<std::uint32_t, std::string> rows;
    LongValueRows fetch() const
    {
        return [this](std::uint32_t pgRow, std::size_t& size) -> const unsigned char* {
            const auto it = rows.find(pgRow);
            if (it == rows.end())
                return nullptr;
            size = it->second.size();
            return reinterpret_cast<const unsigned char*>(it->second.data());
        };
    }
};

std::string header(std::uint32_t lengthAndFlags, std::uint32_t pointer)
{
    return le32(lengthAndFlags) + le32(pointer) + le32(0);
}

std::string read(const std::string& field, const Rows& rows)
{
    std::string out;
    readLongValue(reinterpret_cast<const unsigned char*>(field.data()), field.size(), rows.fetch(), out);
    return out;
}

std::string reasonOf(const std::string& field, const Rows& rows)
{
    try {
        read(field, rows);
    } catch (const DamagedValue& e) {
        return e.reason();
    }
    return "read";
}

TEST(LongValue, InlineSingleAndChainedForms)
{
    Rows rows;
    rows.rows[0x0500] = "whole value";
    rows.rows[0x0601] = le32(0x0702) + "first ";
    rows.rows[0x0702] = le32(0) + "second";
    EXPECT_EQ(read(header(0x80000000u | 5, 0) + "hello", rows), "hello");
    EXPECT_EQ(read(header(0x40000000u | 11, 0x0500), rows), "whole value");
    EXPECT_EQ(read(header(12, 0x0601), rows), "first second");
    EXPECT_EQ(read("", rows), "");
    EXPECT_EQ(read(header(0, 0x0601), rows), "") << "a chain of no length reads no row";
}

TEST(LongValue, DamagedChainsAreRefusedWithTheirReason)
{
    Rows rows;
    rows.rows[0x0601] = le32(0x0702) + "first ";
    rows.rows[0x0702] = le32(0x0601) + "second"; // back to the first
    rows.rows[0x0801] = le32(0x0902) + "abc";
    rows.rows[0x0902] = le32(0) + "def";
    rows.rows[0x0a00] = "short";
    const struct {
        std::string field;
        std::string_view reason;
    } cases[] = {
        {header(0x3fffffff, 0x0601), wire::kChainLoops}, // would grow to 1 GiB from two rows
        {header(4, 0x0801), wire::kChainTooLong},        // "abc" then "def" past 4 bytes
        {header(3, 0x0801), wire::kChainTooLong},        // exactly "abc", and the chain goes on
        {header(9, 0x0801), wire::kChainTooShort},       // ends after 6 bytes
        {header(6, 0x0b00), wire::kChainMissing},        // no such row
        {header(0x40000000u | 9, 0x0a00), wire::kChainTooShort},
        {header(0x80000000u | 9, 0) + "abc", wire::kChainTooShort}, // inline, cut off
        {std::string("\x05\x00\x00", 3), wire::kChainTooShort},     // less than a header
    };
    for (const auto& c : cases)
        EXPECT_EQ(reasonOf(c.field, rows), c.reason) << c.reason;
}

} // namespace
