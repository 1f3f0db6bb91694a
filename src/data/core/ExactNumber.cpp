#include "data/core/ExactNumber.h"

#include "data/core/NumberText.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Intermediate results (an aligned sum, a product of two coefficients, a
// dividend scaled up for the quotient's digits) take up to 256 bits: a small
// unsigned integer of four 64-bit words holds them.

namespace sorvane::data {

namespace {

constexpr std::uint64_t kPow10[20] = {1ull,
                                      10ull,
                                      100ull,
                                      1000ull,
                                      10000ull,
                                      100000ull,
                                      1000000ull,
                                      10000000ull,
                                      100000000ull,
                                      1000000000ull,
                                      10000000000ull,
                                      100000000000ull,
                                      1000000000000ull,
                                      10000000000000ull,
                                      100000000000000ull,
                                      1000000000000000ull,
                                      10000000000000000ull,
                                      100000000000000000ull,
                                      1000000000000000000ull,
                                      10000000000000000000ull};

struct U256 {
    std::uint64_t w[4] = {0, 0, 0, 0}; // least significant first

    static U256 of(UInt128 v)
    {
        U256 r;
        r.w[0] = std::uint64_t(v);
        r.w[1] = std::uint64_t(v >> 64);
        return r;
    }
    bool isZero() const { return !(w[0] | w[1] | w[2] | w[3]); }
    bool fits128() const { return !(w[2] | w[3]); }
    UInt128 low128() const { return UInt128(w[1]) << 64 | w[0]; }
    bool odd() const { return w[0] & 1; }
    int bits() const
    {
        for (int i = 3; i >= 0; --i)
            if (w[i])
                return i * 64 + 64 - __builtin_clzll(w[i]);
        return 0;
    }
    bool bit(int n) const { return (w[n / 64] >> (n % 64)) & 1; }
    // False when the product does not fit.
    bool times(std::uint64_t m)
    {
        UInt128 carry = 0;
        for (std::uint64_t& x : w) {
            const UInt128 p = UInt128(x) * m + carry;
            x = std::uint64_t(p);
            carry = p >> 64;
        }
        return carry == 0;
    }
    bool timesPow10(int k)
    {
        for (; k > 0; k -= 19)
            if (!times(kPow10[std::min(k, 19)]))
                return false;
        return true;
    }
    void plusOne()
    {
        for (std::uint64_t& x : w)
            if (++x != 0)
                return;
    }
    // Divides in place; returns the remainder.
    std::uint64_t divide(std::uint64_t d)
    {
        UInt128 rem = 0;
        for (int i = 3; i >= 0; --i) {
            const UInt128 cur = rem << 64 | w[i];
            w[i] = std::uint64_t(cur / d);
            rem = cur % d;
        }
        return std::uint64_t(rem);
    }
    void shiftLeft1()
    {
        for (int i = 3; i > 0; --i)
            w[i] = w[i] << 1 | w[i - 1] >> 63;
        w[0] <<= 1;
    }
};

int compare(const U256& a, const U256& b)
{
    for (int i = 3; i >= 0; --i)
        if (a.w[i] != b.w[i])
            return a.w[i] < b.w[i] ? -1 : 1;
    return 0;
}

U256 add(const U256& a, const U256& b)
{
    U256 r;
    UInt128 carry = 0;
    for (int i = 0; i < 4; ++i) {
        const UInt128 s = UInt128(a.w[i]) + b.w[i] + carry;
        r.w[i] = std::uint64_t(s);
        carry = s >> 64;
    }
    return r;
}

U256 subtract(const U256& a, const U256& b) // a >= b
{
    U256 r;
    std::uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint64_t x = a.w[i], y = b.w[i];
        const std::uint64_t d = x - y - borrow;
        borrow = (x < y || (x == y && borrow)) ? 1 : 0;
        r.w[i] = d;
    }
    return r;
}

U256 multiply(UInt128 a, UInt128 b)
{
    const std::uint64_t a0 = std::uint64_t(a), a1 = std::uint64_t(a >> 64);
    const std::uint64_t b0 = std::uint64_t(b), b1 = std::uint64_t(b >> 64);
    U256 r;
    const UInt128 p00 = UInt128(a0) * b0, p01 = UInt128(a0) * b1, p10 = UInt128(a1) * b0, p11 = UInt128(a1) * b1;
    r.w[0] = std::uint64_t(p00);
    UInt128 mid = (p00 >> 64) + std::uint64_t(p01) + std::uint64_t(p10);
    r.w[1] = std::uint64_t(mid);
    UInt128 high = (mid >> 64) + (p01 >> 64) + (p10 >> 64) + std::uint64_t(p11);
    r.w[2] = std::uint64_t(high);
    r.w[3] = std::uint64_t((high >> 64) + (p11 >> 64));
    return r;
}

// n / d by long division; the remainder is said to be zero or not.
U256 divide(const U256& n, const U256& d, bool& remainder)
{
    U256 q, r;
    for (int i = n.bits() - 1; i >= 0; --i) {
        r.shiftLeft1();
        r.w[0] |= n.bit(i) ? 1 : 0;
        if (compare(r, d) >= 0) {
            r = subtract(r, d);
            q.w[i / 64] |= std::uint64_t(1) << (i % 64);
        }
    }
    remainder = !r.isZero();
    return q;
}

bool roundsUp(Rounding mode, unsigned digit, bool sticky, bool odd, bool negative)
{
    switch (mode) {
    case Rounding::HalfEven: return digit > 5 || (digit == 5 && (sticky || odd));
    case Rounding::HalfAway: return digit >= 5;
    case Rounding::Floor: return negative && (digit || sticky);
    case Rounding::Ceiling: return !negative && (digit || sticky);
    case Rounding::Truncate: return false;
    }
    return false;
}

// v / 10^k, rounded; `sticky` says digits below v were lost already.
U256 dropDigits(U256 v, int k, Rounding mode, bool negative, bool sticky)
{
    if (k <= 0)
        return v;
    for (int rest = k - 1; rest > 0;) {
        const int n = std::min(rest, 19);
        sticky = v.divide(kPow10[n]) != 0 || sticky;
        rest -= n;
    }
    const auto digit = unsigned(v.divide(10));
    if (roundsUp(mode, digit, sticky, v.odd(), negative))
        v.plusOne();
    return v;
}

int digitCount(U256 v)
{
    int n = 0;
    while (!v.isZero()) {
        v.divide(10);
        ++n;
    }
    return n;
}

bool fitsDecimal(const U256& v) { return v.fits128() && v.low128() <= Decimal::kMaxCoefficient; }

// A coefficient of any size at a scale of any size as a Decimal: digits
// dropped (half to even) until it fits; nullopt when even a whole number
// does not.
std::optional<Decimal> fit(const U256& v, int scale, bool negative, bool sticky = false)
{
    int drop = std::max({0, scale - Decimal::kMaxScale, digitCount(v) - 29});
    for (;; ++drop) {
        if (drop > scale)
            return std::nullopt;
        const U256 r = dropDigits(v, drop, Rounding::HalfEven, negative, sticky);
        if (fitsDecimal(r)) {
            Decimal d;
            d.coefficient = r.low128();
            d.scale = scale - drop;
            d.negative = negative && d.coefficient != 0;
            return d;
        }
    }
}

std::string digitsOf(UInt128 v)
{
    if (v == 0)
        return "0";
    std::string s;
    while (v != 0) {
        s.push_back(char('0' + int(v % 10)));
        v /= 10;
    }
    std::reverse(s.begin(), s.end());
    return s;
}

U256 aligned(const Decimal& d, int scale)
{
    U256 v = U256::of(d.coefficient);
    v.timesPow10(scale - d.scale); // at most 2^96 × 10^28: fits
    return v;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Sign, digits, count of digits after the point and exponent of number text.
struct NumberParts {
    bool negative = false;
    std::string digits; // leading zeros dropped
    long long fraction = 0;
    long long exponent = 0;
};

std::optional<NumberParts> numberParts(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    NumberParts p;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        p.negative = s[i++] == '-';
    bool any = false, point = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            any = true;
            if (point)
                ++p.fraction;
            if (!p.digits.empty() || c != '0')
                p.digits.push_back(c);
            else if (point)
                continue; // a leading zero after the point still counts in fraction
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!any)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        bool minus = false;
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            minus = s[j++] == '-';
        if (j >= s.size() || s[j] < '0' || s[j] > '9')
            return std::nullopt;
        long long e = 0;
        for (; j < s.size() && s[j] >= '0' && s[j] <= '9'; ++j)
            e = std::min(e * 10 + (s[j] - '0'), 100000LL);
        p.exponent = minus ? -e : e;
        i = j;
    }
    if (i != s.size())
        return std::nullopt;
    return p;
}

// Int128 magnitude as a signed 64-bit value, or nullopt beyond.
std::optional<std::int64_t> signed64(UInt128 magnitude, bool negative)
{
    const UInt128 limit = UInt128(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    if (magnitude > limit)
        return std::nullopt;
    return negative ? std::int64_t(0 - std::uint64_t(magnitude)) : std::int64_t(magnitude);
}

std::optional<std::int64_t> signed64(const U256& v, bool negative)
{
    if (!v.fits128())
        return std::nullopt;
    return signed64(v.low128(), negative);
}

UInt128 magnitude(std::int64_t v) { return v < 0 ? UInt128(0 - std::uint64_t(v)) : UInt128(std::uint64_t(v)); }

// v / 2^n rounded as told.
U256 shiftRight(const U256& v, int n, Rounding mode, bool negative)
{
    if (n <= 0)
        return v;
    U256 q;
    bool half = false, sticky = false;
    if (n > 256) {
        sticky = !v.isZero();
    } else {
        half = v.bit(n - 1);
        for (int i = 0; i < n - 1 && !sticky; ++i)
            sticky = v.bit(i);
        for (int i = n; i < 256; ++i)
            if (v.bit(i))
                q.w[(i - n) / 64] |= std::uint64_t(1) << ((i - n) % 64);
    }
    // As a digit of the dropped part: 5 for exactly a half, 6 above, 1 below.
    const unsigned digit = half ? (sticky ? 6 : 5) : (sticky ? 1 : 0);
    if (roundsUp(mode, digit, false, q.odd(), negative))
        q.plusOne();
    return q;
}

// m × 2^exponent = |value| exactly.
void binaryParts(double value, std::uint64_t& m, int& exponent)
{
    int e = 0;
    const double f = std::frexp(std::fabs(value), &e);
    m = std::uint64_t(std::ldexp(f, 53));
    exponent = e - 53;
}

// v × 2^shift, rounded; nullopt when it leaves 256 bits.
std::optional<U256> timesPowerOfTwo(U256 v, int shift, Rounding mode, bool negative)
{
    if (shift < 0)
        return shiftRight(v, -shift, mode, negative);
    if (v.isZero())
        return v;
    if (v.bits() + shift > 255)
        return std::nullopt;
    for (int i = 0; i < shift; ++i)
        v.shiftLeft1();
    return v;
}

} // namespace

Decimal Decimal::ofInteger(std::int64_t value)
{
    Decimal d;
    d.coefficient = magnitude(value);
    d.negative = value < 0;
    return d;
}

Decimal Decimal::ofCurrency(std::int64_t tenThousandths)
{
    Decimal d = ofInteger(tenThousandths);
    d.scale = 4;
    return d;
}

std::optional<Decimal> parseDecimal(std::string_view text)
{
    const auto p = numberParts(text);
    if (!p)
        return std::nullopt;
    if (p->digits.empty())
        return Decimal{};
    std::string digits = p->digits;
    long long scale = p->fraction - p->exponent;
    bool sticky = false;
    // Beyond 60 digits only whether the rest is zero matters.
    if (digits.size() > 60) {
        sticky = digits.find_first_not_of('0', 60) != std::string::npos;
        scale -= static_cast<long long>(digits.size() - 60);
        digits.resize(60);
    }
    const long long whole = static_cast<long long>(digits.size()) - scale; // digits before the point
    if (whole > 29)
        return std::nullopt;
    if (whole < -Decimal::kMaxScale - 1)
        return Decimal{}; // below half the least Decimal: zero
    U256 v;
    for (char c : digits) {
        v.times(10);
        U256 d = U256::of(UInt128(c - '0'));
        v = add(v, d);
    }
    if (scale < 0) {
        if (!v.timesPow10(int(-scale)))
            return std::nullopt;
        scale = 0;
    }
    return fit(v, int(scale), p->negative, sticky);
}

std::string decimalText(const Decimal& value)
{
    const Decimal n = normalized(value);
    return fixedDecimalText(n, n.scale);
}

std::string fixedDecimalText(const Decimal& value, int decimals, Rounding rounding)
{
    decimals = std::max(0, decimals);
    Decimal d = value;
    if (d.scale > decimals)
        d = roundedDecimal(value, decimals, rounding).value_or(value);
    std::string digits = digitsOf(d.coefficient);
    digits.append(std::size_t(decimals - d.scale), '0');
    if (digits.size() <= std::size_t(decimals))
        digits.insert(0, std::size_t(decimals) + 1 - digits.size(), '0');
    if (decimals > 0)
        digits.insert(digits.size() - std::size_t(decimals), 1, '.');
    if (d.negative && d.coefficient != 0)
        digits.insert(0, 1, '-');
    return digits;
}

std::string currencyText(std::int64_t tenThousandths, int decimals, Rounding rounding)
{
    return fixedDecimalText(Decimal::ofCurrency(tenThousandths), decimals, rounding);
}

Decimal normalized(Decimal value)
{
    while (value.scale > 0 && value.coefficient % 10 == 0) {
        value.coefficient /= 10;
        --value.scale;
    }
    if (value.coefficient == 0) {
        value.scale = 0;
        value.negative = false;
    }
    return value;
}

std::optional<Decimal> roundedDecimal(const Decimal& value, int decimals, Rounding rounding)
{
    if (value.scale <= decimals)
        return value;
    const U256 r = dropDigits(U256::of(value.coefficient), value.scale - std::max(0, decimals), rounding,
                              value.negative, false);
    if (!fitsDecimal(r))
        return std::nullopt;
    Decimal d;
    d.coefficient = r.low128();
    d.scale = std::max(0, decimals);
    d.negative = value.negative && d.coefficient != 0;
    return d;
}

std::optional<std::int64_t> currencyOfDecimal(const Decimal& value)
{
    const auto r = roundedDecimal(value, 4, Rounding::HalfEven);
    if (!r)
        return std::nullopt;
    U256 v = U256::of(r->coefficient);
    v.timesPow10(4 - r->scale);
    return signed64(v, r->negative);
}

std::optional<std::int64_t> scaledDouble(double value, int scale, Rounding rounding)
{
    if (!std::isfinite(value))
        return std::nullopt;
    if (value == 0)
        return 0;
    std::uint64_t m = 0;
    int exponent = 0;
    binaryParts(value, m, exponent);
    U256 v = U256::of(m);
    v.timesPow10(scale);
    const bool negative = value < 0;
    const auto r = timesPowerOfTwo(v, exponent, rounding, negative);
    if (!r)
        return std::nullopt;
    return signed64(*r, negative);
}

std::optional<Decimal> decimalOfDouble(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    if (value == 0)
        return Decimal{};
    return parseDecimal(cNumber(value, std::chars_format::scientific, 14));
}

double decimalToDouble(const Decimal& value) { return parseCNumber(decimalText(value)).value_or(0.0); }

std::optional<std::int64_t> currencyAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

std::optional<std::int64_t> currencySubtract(std::int64_t a, std::int64_t b)
{
    std::int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r))
        return std::nullopt;
    return r;
}

std::optional<std::int64_t> currencyTimesInteger(std::int64_t a, std::int64_t n)
{
    std::int64_t r = 0;
    if (__builtin_mul_overflow(a, n, &r))
        return std::nullopt;
    return r;
}

std::optional<std::int64_t> currencyTimesCurrency(std::int64_t a, std::int64_t b)
{
    const bool negative = (a < 0) != (b < 0);
    const U256 p = multiply(magnitude(a), magnitude(b));
    return signed64(dropDigits(p, 4, Rounding::HalfEven, negative, false), negative);
}

std::optional<std::int64_t> currencyTimesDouble(std::int64_t a, double d)
{
    if (!std::isfinite(d))
        return std::nullopt;
    if (a == 0 || d == 0)
        return 0;
    std::uint64_t m = 0;
    int exponent = 0;
    binaryParts(d, m, exponent);
    const bool negative = (a < 0) != (d < 0);
    const auto r = timesPowerOfTwo(multiply(magnitude(a), m), exponent, Rounding::HalfEven, negative);
    if (!r)
        return std::nullopt;
    return signed64(*r, negative);
}

std::optional<std::int64_t> currencyRounded(std::int64_t a, int decimals, Rounding rounding)
{
    if (decimals >= 4)
        return a;
    const int drop = 4 - std::max(0, decimals);
    U256 v = dropDigits(U256::of(magnitude(a)), drop, rounding, a < 0, false);
    v.timesPow10(drop);
    return signed64(v, a < 0);
}

std::optional<Decimal> addDecimals(const Decimal& a, const Decimal& b)
{
    const int scale = std::max(a.scale, b.scale);
    const U256 x = aligned(a, scale), y = aligned(b, scale);
    if (a.negative == b.negative)
        return fit(add(x, y), scale, a.negative);
    if (compare(x, y) >= 0)
        return fit(subtract(x, y), scale, a.negative);
    return fit(subtract(y, x), scale, b.negative);
}

std::optional<Decimal> subtractDecimals(const Decimal& a, const Decimal& b)
{
    Decimal minus = b;
    minus.negative = !b.negative && b.coefficient != 0;
    return addDecimals(a, minus);
}

std::optional<Decimal> multiplyDecimals(const Decimal& a, const Decimal& b)
{
    return fit(multiply(a.coefficient, b.coefficient), a.scale + b.scale, a.negative != b.negative);
}

std::optional<Decimal> divideDecimals(const Decimal& a, const Decimal& b)
{
    if (b.coefficient == 0)
        return std::nullopt;
    if (a.coefficient == 0)
        return Decimal{};
    // The quotient at one decimal beyond the most, so that the last digit
    // is rounded; fewer when the dividend would not fit (then the quotient
    // has digits to spare anyway).
    int scale = Decimal::kMaxScale + 1;
    int k = scale - a.scale + b.scale;
    const int bits = U256::of(a.coefficient).bits();
    while (k > 0 && bits + (k * 3322 + 999) / 1000 > 255) {
        --k;
        --scale;
    }
    U256 n = U256::of(a.coefficient);
    n.timesPow10(k);
    bool remainder = false;
    const U256 q = divide(n, U256::of(b.coefficient), remainder);
    const auto r = fit(q, scale, a.negative != b.negative, remainder);
    if (!r)
        return std::nullopt;
    return normalized(*r);
}

int compareDecimals(const Decimal& a, const Decimal& b)
{
    const bool na = a.negative && a.coefficient != 0, nb = b.negative && b.coefficient != 0;
    if (na != nb)
        return na ? -1 : 1;
    const int scale = std::max(a.scale, b.scale);
    const int c = compare(aligned(a, scale), aligned(b, scale));
    return na ? -c : c;
}

std::string numberKey(bool negative, std::string_view digits, int exponent)
{
    while (!digits.empty() && digits.front() == '0')
        digits.remove_prefix(1);
    while (!digits.empty() && digits.back() == '0')
        digits.remove_suffix(1);
    if (digits.empty())
        return std::string(1, char(0x80));
    std::string out;
    out.push_back(char(negative ? 0x40 : 0xC0));
    const int e = std::clamp(exponent + 128, 1, 254);
    out.push_back(char(negative ? 255 - e : e));
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        const int pair = (digits[i] - '0') * 10 + (i + 1 < digits.size() ? digits[i + 1] - '0' : 0);
        const int byte = pair + 1;
        out.push_back(char(negative ? 255 - byte : byte));
    }
    if (negative)
        out.push_back(char(0xFF)); // a shorter negative is the greater: after every digit byte
    return out;
}

std::string decimalKey(const Decimal& value)
{
    const std::string digits = digitsOf(value.coefficient);
    if (value.coefficient == 0)
        return numberKey(false, {}, 0);
    return numberKey(value.negative, digits, int(digits.size()) - value.scale);
}

std::optional<std::string> numberTextKey(std::string_view text)
{
    const auto p = numberParts(text);
    if (!p)
        return std::nullopt;
    const long long e = static_cast<long long>(p->digits.size()) - p->fraction + p->exponent;
    return numberKey(p->negative, p->digits, int(std::clamp(e, -100000LL, 100000LL)));
}

std::optional<Decimal> decimalOfKey(std::string_view key)
{
    if (key.empty())
        return std::nullopt;
    const auto first = static_cast<unsigned char>(key[0]);
    if (first == 0x80)
        return key.size() == 1 ? std::optional<Decimal>(Decimal{}) : std::nullopt;
    if ((first != 0x40 && first != 0xC0) || key.size() < 3)
        return std::nullopt;
    const bool negative = first == 0x40;
    const auto at = [&](std::size_t i) {
        const auto b = static_cast<unsigned char>(key[i]);
        return negative ? 255 - b : b;
    };
    const int exponent = int(at(1)) - 128;
    std::string digits;
    const std::size_t end = negative ? key.size() - 1 : key.size();
    if (negative && static_cast<unsigned char>(key.back()) != 0xFF)
        return std::nullopt;
    for (std::size_t i = 2; i < end; ++i) {
        const int pair = int(at(i)) - 1;
        if (pair < 0 || pair > 99)
            return std::nullopt;
        digits.push_back(char('0' + pair / 10));
        digits.push_back(char('0' + pair % 10));
    }
    std::string text = negative ? "-0." : "0.";
    text += digits;
    text += 'e';
    text += std::to_string(exponent);
    return parseDecimal(text);
}

} // namespace sorvane::data
