// The JETTEXT collation on UTF-8 bytes against the text order it stands for:
// shared leading bytes, case differences inside a multi-byte sequence,
// malformed bytes, and every BMP code point against its neighbour.
#include "data/core/TextOrder.h"

#include <QChar>
#include <QString>

#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <QStringList>

#include <algorithm>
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
        {"aä", "aÄ", 0, true},                             // C3 A4 / C3 84: equal lead byte, equal but for case
        {"ä", "b", -1, true},                              // though C3 > 62
        {"北", "\xE5\x8C\x98", -1, true},                  // U+5317 / U+5318 share two bytes
        {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", 0, true}, // Deseret capital and small letter
        {"\xE2\x84\xAA", "k", 0, true},                    // Kelvin sign is K
        {"\xE2\x84\xAA", "l", -1, true},
        {"\xE2\x84\xA6", "ω", 0, true}, // Ohm sign is omega
        {"ǅ", "ǆ", 0, true},
        {"ab", "abc", -1, true},
        {"abc", "AB", 1, true},
        {"a\tb", "a b", -1, true},
        {"a-b", "ab", -1, true},
        // Malformed bytes (never from a file: the reader writes UTF-8) read
        // as U+FFFD, which sorts after every letter.
        {"\xE5\x8C", "\xE5\x8C\x97", 1, false},
        {"\xE5\x8C"
         "A",
         "\xE5\x8C\x97", 1, false},
        {"a\x80", "a", 1, false},
        {"\xC3", "\xC3\xA4", 1, false},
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

TEST(TextOrderUtf8, AgreesWithTheUtf16PathOnEveryCodePoint)
{
    // Neighbours share leading bytes, so this also covers the start of the
    // comparison in the middle of a sequence; a common prefix and a tail
    // keep both paths busy.
    int wrong = 0;
    for (char32_t c = 1; c < 0x10FFFF && wrong < 10; c = (c == 0xD7FF ? 0xE000 : c + (c < 0x30000 ? 1 : 97))) {
        const char32_t d = c + 1 == 0xD800 ? 0xE000 : c + 1;
        const std::string a = "型号 " + utf8(c) + "x", b = "型号 " + utf8(d) + "x";
        const QString qa = QString::fromStdString(a), qb = QString::fromStdString(b);
        if (utf8Order(a, b) != sign(compareText(qa, qb))) {
            ++wrong;
            ADD_FAILURE() << "U+" << std::hex << std::uint32_t(c) << " vs U+" << std::uint32_t(d);
        }
    }
}

TEST(TextOrderUtf8, TheFastPathTakesTheCollationsOwnOrder)
{
    // Texts of ASCII and Chinese take a table of weights; an ignorable
    // control U+0081 at the end of both sends the same comparison through
    // the collation itself.
    std::uint32_t seed = 12345;
    const auto random = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    int wrong = 0;
    for (int i = 0; i < 20000 && wrong < 10; ++i) {
        // ASCII and Chinese of the main block, which General orders by
        // code point after Latin: both take the table.
        static const char* const han[] = {"一", "丁", "中", "型", "号", "龥", "鿿"};
        const auto character = [&]() -> std::string {
            if (random() % 4 == 0)
                return han[random() % std::size(han)];
            return std::string(1, static_cast<char>(1 + random() % 127));
        };
        std::string a, b;
        const int len = static_cast<int>(random() % 6);
        for (int k = 0; k < len; ++k)
            a += character();
        b = a;
        if (!b.empty() && random() % 2)
            b.insert(random() % b.size(), character());
        else
            b += character();
        const int fast = utf8Order(a, b);
        const int full = utf8Order(a + "\xC2\x81", b + "\xC2\x81");
        if (fast != full) {
            ++wrong;
            ADD_FAILURE() << "\"" << a << "\" vs \"" << b << "\": " << fast << " / " << full;
        }
        if (sign(compareText(QString::fromStdString(a), QString::fromStdString(b))) != fast) {
            ++wrong;
            ADD_FAILURE() << "QString \"" << a << "\" vs \"" << b << "\"";
        }
    }
}

TEST(TextOrder, ChineseSortOrdersOfAFile)
{
    using sorvane::data::SortOrder;
    const auto sorted = [](SortOrder order) {
        QStringList names =
            QString::fromUtf8("张 阿 王 啊 李 赵 爱 钱 亓 孙 覃 周 安 吴 蔡 郑 曹 陈 丁 刘 中国 中文 北京").split(u' ');
        std::stable_sort(names.begin(), names.end(),
                         [order](const QString& a, const QString& b) { return compareText(a, b, order) < 0; });
        return names.join(u' ').toStdString();
    };
    EXPECT_EQ(sorted(SortOrder::ChinesePinyin),
              "阿 啊 爱 安 北京 蔡 曹 陈 丁 李 刘 亓 钱 孙 覃 王 吴 张 赵 郑 中国 中文 周");
    // By strokes: 丁 2, 王 4, 中 4, 北 5, 刘 6 ... 赵 9.
    const std::string byStrokes = sorted(SortOrder::ChineseStroke);
    EXPECT_LT(byStrokes.find("丁"), byStrokes.find("王"));
    EXPECT_LT(byStrokes.find("王"), byStrokes.find("刘"));
    EXPECT_LT(byStrokes.find("北京"), byStrokes.find("刘"));
    EXPECT_LT(byStrokes.find("刘"), byStrokes.find("赵"));
    // General keeps code-point order for Chinese.
    EXPECT_EQ(sorted(SortOrder::General).substr(0, 3), "丁");
    EXPECT_EQ(sorvane::data::sortOrderOfLocale(2052), SortOrder::ChinesePinyin);
    EXPECT_EQ(sorvane::data::sortOrderOfLocale(1033), SortOrder::General);
}

TEST(TextOrder, AgreesWithTheCollationOnMixedText)
{
    // ICU's own collation for General, as the program sets it up, against
    // the program's comparison on texts that mix ASCII, Chinese, accented
    // and combining letters, other scripts and controls.
    UErrorCode status = U_ZERO_ERROR;
    UCollator* coll = ucol_open("en_US", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    ucol_setStrength(coll, UCOL_SECONDARY);
    std::uint32_t seed = 777;
    const auto random = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    static const char16_t pool[] = {u'a',   u'B',   u'z',   u'0',   u'9',   u' ',   u'-',   u'_',
                                    u'\'',  0x01,   0x7F,   0xE4,   0xC5,   0xDF,   0x301,  0x308,
                                    0x4E00, 0x4E2D, 0x9FA5, 0x9FA6, 0x3400, 0xFF21, 0x3042, 0x3099,
                                    0x0418, 0x0306, 0x0E40, 0x0E01, 0xAC00, 0x1100, 0x00B7, u'l'};
    const auto text = [&] {
        QString s;
        const int len = static_cast<int>(random() % 7);
        for (int k = 0; k < len; ++k)
            s += QChar(random() % 3 == 0 ? pool[random() % std::size(pool)] : char16_t(u'a' + random() % 4));
        return s;
    };
    int wrong = 0;
    for (int i = 0; i < 50000 && wrong < 10; ++i) {
        const QString a = text(), b = text();
        const UCollationResult r = ucol_strcoll(
            coll, reinterpret_cast<const UChar*>(a.utf16()), static_cast<int32_t>(a.size()),
            reinterpret_cast<const UChar*>(b.utf16()), static_cast<int32_t>(b.size()));
        const int expected = r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
        const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
        if (sign(compareText(a, b)) != expected
            || sign(compareUtf8(ua.constData(), static_cast<int>(ua.size()), ub.constData(),
                                static_cast<int>(ub.size())))
                != expected) {
            ++wrong;
            ADD_FAILURE() << ua.toHex().toStdString() << " vs " << ub.toHex().toStdString() << ": " << expected;
        }
    }
    ucol_close(coll);
}

} // namespace
