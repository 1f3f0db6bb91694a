// Currency and Decimal as Jet computes them: exact to the last digit of
// their ranges, a double converted from its binary value (Currency) or its
// 15 digits (Decimal), and keys that sort as the values do.
#include "data/core/ExactNumber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace sorvane::data;

namespace {

std::string text(const std::optional<Decimal>& d) { return d ? decimalText(*d) : "overflow"; }
std::string text(const std::optional<std::int64_t>& c) { return c ? currencyText(*c) : "overflow"; }
Decimal dec(const char* s)
{
    const auto d = parseDecimal(s);
    EXPECT_TRUE(d) << s;
    return d.value_or(Decimal{});
}
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

} // namespace

TEST(ExactNumber, DecimalTextReadsAndWritesEveryDigit)
{
    const struct {
        const char* in;
        const char* out; // decimalText, or "overflow"
    } cases[] = {
        {"0", "0"},
        {"-0.000", "0"},
        {" 12.50 ", "12.5"},
        {"+3", "3"},
        {"1E3", "1000"},
        {"1.5e-3", "0.0015"},
        {"-99999999999999.9999", "-99999999999999.9999"},
        {"79228162514264337593543950335", "79228162514264337593543950335"},
        {"79228162514264337593543950336", "overflow"},
        {"7.9228162514264337593543950335", "7.9228162514264337593543950335"},
        // 29 digits with 28 decimals and more: half to even at the 28th decimal
        {"0.00000000000000000000000000015", "0.0000000000000000000000000002"},
        {"0.00000000000000000000000000025", "0.0000000000000000000000000002"},
        {"0.000000000000000000000000000250000001", "0.0000000000000000000000000003"},
        {"0.00000000000000000000000000004", "0"},
        // more digits than fit: decimals dropped, half to even
        {"1.23456789012345678901234567895", "1.234567890123456789012345679"},
        {"12345678901234567890123456789.5", "12345678901234567890123456790"},
        {"1E29", "overflow"},
        {"", "overflow"},
        {"1.2.3", "overflow"},
        {"abc", "overflow"},
        {"1e", "overflow"},
        {".5", "0.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(parseDecimal(c.in)), c.out) << c.in;
    EXPECT_EQ(fixedDecimalText(dec("12.5"), 4), "12.5000");
    EXPECT_EQ(fixedDecimalText(dec("-0.00005"), 4), "0.0000");
    EXPECT_EQ(fixedDecimalText(dec("0.125"), 2), "0.12");
    EXPECT_EQ(fixedDecimalText(dec("0.125"), 2, Rounding::HalfAway), "0.13");
    EXPECT_EQ(fixedDecimalText(dec("-7"), 0), "-7");
}

TEST(ExactNumber, CurrencyFromADoubleRoundsItsBinaryValue)
{
    const struct {
        double in;
        const char* out;
    } cases[] = {
        {1.23456, "1.2346"},
        {1.00005, "1.0001"}, // a little above the half as a double
        {9.21374999999999, "9.2137"},
        {0.03125, "0.0312"}, // exactly a half: to even
        {0.03135, "0.0314"},
        {-2.00015, "-2.0002"},
        {222.29999999999998, "222.3000"},
        {922337203685477.5, "922337203685477.5000"},
        {-922337203685477.5, "-922337203685477.5000"},
        {-922337203685477.6, "overflow"}, // the double is -922337203685477.625
        {922337203685478.0, "overflow"},
        {1e300, "overflow"},
        {std::nan(""), "overflow"},
        {5e-324, "0.0000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text(currencyOfDouble(c.in)), c.out) << c.in;
    EXPECT_EQ(scaledDouble(2.00005, 4, Rounding::Floor), 20000);
    EXPECT_EQ(scaledDouble(2.00005, 4, Rounding::Ceiling), 20001);
    EXPECT_EQ(scaledDouble(-2.00005, 4, Rounding::Floor), -20001);
    EXPECT_EQ(scaledDouble(2.0, 4, Rounding::Ceiling), 20000);
}

TEST(ExactNumber, CurrencyArithmeticIsExactToItsLimits)
{
    EXPECT_EQ(text(currencySubtract(kMax, 10000)), "922337203685476.5807");
    EXPECT_EQ(text(currencyAdd(kMax, 1)), "overflow");
    EXPECT_EQ(text(currencySubtract(kMin, 1)), "overflow");
    EXPECT_EQ(text(currencyAdd(kMin, kMax)), "-0.0001");
    EXPECT_EQ(text(currencyTimesInteger(4611686018427387903, 2)), "922337203685477.5806");
    EXPECT_EQ(text(currencyTimesInteger(kMax, 2)), "overflow");
    EXPECT_EQ(text(currencyTimesInteger(kMin, -1)), "overflow");
    // 1.5 × 2.5 = 3.75; 0.0001 × 0.5 = 0.00005, half to even 0.0000; 0.0003 × 0.5 → 0.0002
    EXPECT_EQ(text(currencyTimesCurrency(15000, 25000)), "3.7500");
    EXPECT_EQ(text(currencyTimesCurrency(1, 5000)), "0.0000");
    EXPECT_EQ(text(currencyTimesCurrency(3, 5000)), "0.0002");
    EXPECT_EQ(text(currencyTimesCurrency(kMax, 10000)), "922337203685477.5807");
    EXPECT_EQ(text(currencyTimesCurrency(kMax, 20000)), "overflow");
    // The exact product with the double: 14 × 12 × (1 - 0.15 as a Single)
    EXPECT_EQ(text(currencyTimesDouble(1680000, 1.0 - double(0.15f))), "142.8000");
    EXPECT_EQ(text(currencyTimesDouble(kMax, 1.0)), "922337203685477.5807");
    EXPECT_EQ(text(currencyTimesDouble(kMax, 0.5)), "461168601842738.7904"); // …7903.5 to even
    EXPECT_EQ(text(currencyTimesDouble(10000, 0.1)), "0.1000");
    EXPECT_EQ(text(currencyTimesDouble(1, -0.5)), "0.0000");
    EXPECT_EQ(text(currencyTimesDouble(kMax, 2.0)), "overflow");
    EXPECT_EQ(text(currencyRounded(25000, 0, Rounding::HalfEven)), "2.0000");
    EXPECT_EQ(text(currencyRounded(35000, 0, Rounding::HalfEven)), "4.0000");
    EXPECT_EQ(text(currencyRounded(-25001, 0, Rounding::Floor)), "-3.0000");
    EXPECT_EQ(text(currencyRounded(-25001, 0, Rounding::Truncate)), "-2.0000");
    EXPECT_EQ(text(currencyRounded(kMax, 0, Rounding::HalfEven)), "overflow");
    EXPECT_EQ(text(currencyRounded(kMax, 0, Rounding::Floor)), "922337203685477.0000");
    EXPECT_EQ(currencyText(kMin), "-922337203685477.5808");
    EXPECT_EQ(currencyText(50, 2, Rounding::HalfAway), "0.01");
    EXPECT_EQ(currencyText(-150, 2, Rounding::HalfAway), "-0.02");
    EXPECT_EQ(currencyText(-49, 2, Rounding::HalfAway), "0.00");
}

TEST(ExactNumber, DecimalArithmetic)
{
    const struct {
        const char *a, *op, *b, *out;
    } cases[] = {
        {"0.1", "+", "0.2", "0.3"},
        {"99999999999999.9999", "+", "0.0001", "100000000000000"},
        {"-99999999999999.9999", "-", "0.0001", "-100000000000000"},
        {"79228162514264337593543950335", "+", "1", "overflow"},
        {"79228162514264337593543950335", "-", "1", "79228162514264337593543950334"},
        {"7922816251426433759354395033.5", "+", "0.25", "7922816251426433759354395034"}, // no room for a decimal
        {"1.5", "*", "2.5", "3.75"},
        {"0.0000000000000001", "*", "0.000000000000001", "0"},
        {"0.0000000000000005", "*", "0.0000000000000003", "0"},
        {"12345678901234.5678", "*", "98765432109876.5432", "1219326311370217943225118122.2"},
        {"79228162514264337593543950335", "*", "2", "overflow"},
        {"1", "/", "3", "0.3333333333333333333333333333"},
        {"2", "/", "3", "0.6666666666666666666666666667"},
        {"10", "/", "4", "2.5"},
        {"-1", "/", "8", "-0.125"},
        {"79228162514264337593543950335", "/", "0.5", "overflow"},
        {"1", "/", "79228162514264337593543950335", "0"},
        {"100000", "/", "3", "33333.333333333333333333333333"},
    };
    for (const auto& c : cases) {
        const Decimal a = dec(c.a), b = dec(c.b);
        const std::string op = c.op;
        const auto r = op == "+" ? addDecimals(a, b)
            : op == "-"          ? subtractDecimals(a, b)
            : op == "*"          ? multiplyDecimals(a, b)
                                 : divideDecimals(a, b);
        EXPECT_EQ(text(r), c.out) << c.a << ' ' << c.op << ' ' << c.b;
    }
    EXPECT_EQ(text(roundedDecimal(dec("2.5"), 0, Rounding::HalfEven)), "2");
    EXPECT_EQ(text(roundedDecimal(dec("-2.5"), 0, Rounding::Floor)), "-3");
    EXPECT_EQ(text(roundedDecimal(dec("2.345"), 2, Rounding::HalfEven)), "2.34");
    EXPECT_EQ(text(currencyOfDecimal(dec("-99999999999999.99995"))), "-100000000000000.0000");
    EXPECT_EQ(text(currencyOfDecimal(dec("922337203685477.58075"))), "overflow");
    EXPECT_EQ(text(decimalOfDouble(0.1)), "0.1");
    EXPECT_EQ(text(decimalOfDouble(1.0 / 3.0)), "0.333333333333333");
    EXPECT_EQ(text(decimalOfDouble(1e30)), "overflow");
    EXPECT_EQ(decimalToDouble(dec("-99999999999999.9999")), -99999999999999.9999);
    EXPECT_LT(compareDecimals(dec("-0.5"), dec("0.25")), 0);
    EXPECT_EQ(compareDecimals(dec("2.50"), dec("2.5")), 0);
    EXPECT_GT(compareDecimals(dec("-0.001"), dec("-0.01")), 0);
}

TEST(ExactNumber, KeysSortAsTheValues)
{
    std::vector<std::string> texts = {"-79228162514264337593543950335",
                                      "-99999999999999.9999",
                                      "-100",
                                      "-12.5",
                                      "-12.25",
                                      "-12",
                                      "-1.5",
                                      "-0.123",
                                      "-0.12",
                                      "-0.0001",
                                      "0",
                                      "0.0000000000000000000000000001",
                                      "0.0001",
                                      "0.12",
                                      "0.123",
                                      "1",
                                      "1.05",
                                      "1.5",
                                      "9",
                                      "10",
                                      "12.25",
                                      "12.5",
                                      "100",
                                      "99999999999999.9999",
                                      "79228162514264337593543950335"};
    std::vector<std::string> keys;
    for (const std::string& t : texts) {
        keys.push_back(decimalKey(dec(t.c_str())));
        EXPECT_EQ(text(decimalOfKey(keys.back())), text(parseDecimal(t))) << t;
    }
    for (std::size_t i = 1; i < keys.size(); ++i)
        EXPECT_LT(keys[i - 1], keys[i]) << texts[i - 1] << " < " << texts[i];
    // One value, one key, whatever its scale; a literal beyond the range
    // still sorts beyond every value.
    EXPECT_EQ(decimalKey(dec("12.50")), decimalKey(dec("12.5")));
    EXPECT_EQ(numberTextKey("12.5000"), decimalKey(dec("12.5")));
    EXPECT_GT(*numberTextKey("1e40"), keys.back());
    EXPECT_LT(*numberTextKey("-1e40"), keys.front());
    EXPECT_FALSE(numberTextKey("x"));

    // Random values sort as their keys do.
    std::mt19937_64 random(7);
    std::vector<Decimal> values;
    for (int i = 0; i < 2000; ++i) {
        Decimal d;
        d.coefficient = UInt128(random()) % (UInt128(1) << 90);
        d.scale = int(random() % 29);
        d.negative = random() & 1;
        values.push_back(d);
    }
    std::sort(values.begin(), values.end(),
              [](const Decimal& a, const Decimal& b) { return compareDecimals(a, b) < 0; });
    for (std::size_t i = 1; i < values.size(); ++i) {
        const int c = compareDecimals(values[i - 1], values[i]);
        const std::string a = decimalKey(values[i - 1]), b = decimalKey(values[i]);
        EXPECT_EQ(c == 0, a == b);
        EXPECT_TRUE(c == 0 || a < b) << decimalText(values[i - 1]) << " " << decimalText(values[i]);
    }
}
