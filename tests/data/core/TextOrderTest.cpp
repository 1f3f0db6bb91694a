// The JETTEXT collation on UTF-8 bytes against the text order it stands for:
// shared leading bytes, case differences inside a multi-byte sequence,
// malformed bytes, and every BMP code point against its neighbour.
#include "data/core/TextOrder.h"

#include <QChar>
#include <QString>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using sorvane::data::compareText;
using sorvane::data::compareUtf8;

int sign(int v) { return (v > 0) - (v < 0); }

int utf8Order(const std::string& a, const std::string& b)
{
    return sign(compareUtf8(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size())));
}

// By hand: Qt's conversions from UCS-4 drop a leading U+FEFF.
std::string utf8(char32_t c)
{
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3F));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

struct Utf8Case {
    const char* a;
    const char* b;
    int order;
    bool valid; // well-formed UTF-8, so compareText must agree
};

TEST(TextOrderUtf8, AgreesWithTheTextOrder)
{
    const Utf8Case cases[] = {
        {"", "", 0, true},
        {"蓝牙耳机 型号01", "蓝牙耳机 型号01", 0, true},
        {"蓝牙耳机 型号01", "蓝牙耳机 型号05", -1, true},
        {"蓝牙耳机 型号10", "蓝牙耳机 型号1", 1, true},
        {"型号A", "型号a", 0, true},
        {"xxÄb", "xxäc", -1, true},
        {"aä", "aÄ", 0, true},                             // C3 A4 / C3 84: equal lead byte, equal after folding
        {"Ä", "ã", 1, true},                               // ä U+00E4 > ã U+00E3, though byte 84 < A3
        {"北", "\xE5\x8C\x98", -1, true},                  // U+5317 / U+5318 share two bytes
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", 0, true}, // Deseret capital and small letter
        {"\xE2\x84\xAA", "k", 0, true},                    // Kelvin sign folds to k
        {"\xE2\x84\xAA", "l", -1, true},
        {"\xE2\x84\xA6", "ω", 0, true}, // Ohm sign folds to omega
        {"ǅ", "ǆ", 0, true},
        {"ab", "abc", -1, true},
        {"abc", "AB", 1, true},
        {"\xE5\x8C", "\xE5\x8C\x97", 1, false}, // a cut sequence is its bytes, above U+DC00
        {"\xE5\x8C"
         "A",
         "\xE5\x8C\x97", 1, false},
        {"\x80", "\x81", -1, false},
        {"a\x80", "a\xC2\x80", 1, false}, // U+DC80 > U+0080
        {"\xC3", "\xC3\xA4", 1, false},
        {"\xF0\x90\x90", "\xF0\x90\x90\x80", -1, false}, // U+DCF0 < U+10428
        {"\xE5"
         "A\x8C",
         "\xE5\x8C\x97", 1, false},
    };
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(utf8Order(c.a, c.b), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(utf8Order(c.b, c.a), -c.order) << c.b << " vs " << c.a;
        if (c.valid) {
            const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
            EXPECT_EQ(sign(compareText(a, b)), c.order) << c.a << " vs " << c.b;
            EXPECT_EQ(sign(compareText(b, a)), -c.order) << c.b << " vs " << c.a;
        }
    }
}

TEST(TextOrderUtf8, OrdersEveryCodePointByItsFolding)
{
    // Neighbours share leading bytes, so this also covers the resumption in
    // the middle of a sequence; a common prefix and a tail keep both paths busy.
    int wrong = 0;
    for (char32_t c = 1; c < 0x10FFFF && wrong < 10; c = (c == 0xD7FF ? 0xE000 : c + 1)) {
        const char32_t d = c + 1 == 0xD800 ? 0xE000 : c + 1;
        const int expected = sign(static_cast<int>(QChar::toCaseFolded(c)) - static_cast<int>(QChar::toCaseFolded(d)));
        const std::string a = "型号 " + utf8(c) + "x", b = "型号 " + utf8(d) + "x";
        if (utf8Order(a, b) != expected) {
            ++wrong;
            ADD_FAILURE() << "U+" << std::hex << std::uint32_t(c) << " vs U+" << std::uint32_t(d);
        }
        const QString qa = QString::fromStdString(a), qb = QString::fromStdString(b);
        if (sign(compareText(qa, qb)) != expected) {
            ++wrong;
            ADD_FAILURE() << "QString U+" << std::hex << std::uint32_t(c) << " vs U+" << std::uint32_t(d);
        }
        if (utf8Order(a, "型号 " + utf8(QChar::toCaseFolded(c)) + "x") != 0) {
            ++wrong;
            ADD_FAILURE() << "U+" << std::hex << std::uint32_t(c) << " vs its folding";
        }
    }
}

} // namespace
