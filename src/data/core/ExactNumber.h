#pragma once
// Jet's two exact number types, as plain C++.
//
// Currency is a 64-bit count of ten-thousandths (-922337203685477.5808 to
// 922337203685477.5807). Decimal is a 96-bit coefficient with a scale of 0
// to 28 decimals and a sign (up to ±79228162514264337593543950335).
//
// Conversions follow Jet: a double becomes Currency from its exact binary
// value, rounded half to even to four decimals (9.21374999999999… is
// 9.2137), and Decimal from its 15 significant digits (CDec(0.1) is 0.1).
// Decimal arithmetic keeps every digit that fits; a result with more is
// rounded half to even to as many decimals as fit. A result beyond a type's
// range is nullopt here; the callers report Jet's overflow.
//
// decimalKey() writes a value as bytes whose byte order is the order of the
// values: the connection's SQLite copy keeps Decimal columns as such keys,
// so that SQLite compares, sorts, groups and joins them as they are.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvane::data {

__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

inline constexpr std::int64_t kCurrencyUnit = 10000; // ten-thousandths in one

struct Decimal {
    UInt128 coefficient = 0;
    int scale = 0; // digits after the point
    bool negative = false;

    static constexpr int kMaxScale = 28;
    static constexpr UInt128 kMaxCoefficient = (UInt128(1) << 96) - 1;

    bool isZero() const { return coefficient == 0; }
    static Decimal ofInteger(std::int64_t value);
    static Decimal ofCurrency(std::int64_t tenThousandths);
};

enum class Rounding { HalfEven, HalfAway, Floor, Ceiling, Truncate };

// Number text in the C locale's form: blanks around, a sign, digits with one
// point, an exponent. More than 28 decimals are rounded half to even.
// nullopt for text that is no number or a value beyond Decimal's range.
std::optional<Decimal> parseDecimal(std::string_view text);

// The shortest exact text: "12.5", "-0.0001", "0".
std::string decimalText(const Decimal& value);
// Exactly `decimals` digits after the point (none for 0), rounded as told.
std::string fixedDecimalText(const Decimal& value, int decimals, Rounding rounding = Rounding::HalfEven);
// A Currency value with exactly `decimals` digits after the point.
std::string currencyText(std::int64_t tenThousandths, int decimals = 4, Rounding rounding = Rounding::HalfEven);

// Trailing zeros of the fraction dropped.
Decimal normalized(Decimal value);
// At most `decimals` digits after the point; nullopt when rounding up
// leaves the range.
std::optional<Decimal> roundedDecimal(const Decimal& value, int decimals, Rounding rounding);

std::optional<std::int64_t> currencyOfDecimal(const Decimal& value); // half to even to four decimals
// value × 10^scale from the double's exact binary value, rounded as told;
// nullopt for NaN, infinities and results beyond a 64-bit integer.
std::optional<std::int64_t> scaledDouble(double value, int scale, Rounding rounding);
inline std::optional<std::int64_t> currencyOfDouble(double value) { return scaledDouble(value, 4, Rounding::HalfEven); }
std::optional<Decimal> decimalOfDouble(double value); // its 15 significant digits
double decimalToDouble(const Decimal& value);         // the nearest double
inline double currencyToDouble(std::int64_t tenThousandths) { return double(tenThousandths) / 10000.0; }

// Currency arithmetic, exact; nullopt beyond Currency's range.
std::optional<std::int64_t> currencyAdd(std::int64_t a, std::int64_t b);
std::optional<std::int64_t> currencySubtract(std::int64_t a, std::int64_t b);
std::optional<std::int64_t> currencyTimesInteger(std::int64_t a, std::int64_t n);
std::optional<std::int64_t> currencyTimesCurrency(std::int64_t a, std::int64_t b); // half to even
// The exact product with the double's binary value, half to even.
std::optional<std::int64_t> currencyTimesDouble(std::int64_t a, double d);
std::optional<std::int64_t> currencyRounded(std::int64_t a, int decimals, Rounding rounding);

// Decimal arithmetic; nullopt beyond Decimal's range. divide() needs a
// divisor other than zero.
std::optional<Decimal> addDecimals(const Decimal& a, const Decimal& b);
std::optional<Decimal> subtractDecimals(const Decimal& a, const Decimal& b);
std::optional<Decimal> multiplyDecimals(const Decimal& a, const Decimal& b);
std::optional<Decimal> divideDecimals(const Decimal& a, const Decimal& b);
int compareDecimals(const Decimal& a, const Decimal& b); // <0, 0, >0

// The order-preserving key of a value: equal values, equal keys; keys
// compare byte by byte as the values compare.
std::string decimalKey(const Decimal& value);
// The key of any decimal number, also one beyond Decimal's range (a literal
// compared with a Decimal column): value = 0.digits × 10^exponent, digits
// without leading zeros (empty for zero).
std::string numberKey(bool negative, std::string_view digits, int exponent);
// The key of number text of any size; nullopt for text that is no number.
std::optional<std::string> numberTextKey(std::string_view text);
std::optional<Decimal> decimalOfKey(std::string_view key);

} // namespace sorvane::data
