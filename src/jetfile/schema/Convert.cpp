#include "jetfile/schema/Convert.h"

#include "jetfile/TableDef.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string_view>

namespace sorvane::jetfile::schema {

using wire::Kind;
using wire::Value;

namespace {

Value make(Kind k, std::int64_t i = 0, double d = 0, std::string bytes = {})
{
    return Value{k, i, d, std::move(bytes)};
}

std::string trimmed(const std::string& s)
{
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos)
        return {};
    const std::size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

std::optional<double> parseNumber(const std::string& text)
{
    const std::string t = trimmed(text);
    if (t.empty())
        return std::nullopt;
    double d = 0;
    const char* first = t.data() + (t[0] == '+' ? 1 : 0);
    const auto r = std::from_chars(first, t.data() + t.size(), d);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(d))
        return std::nullopt;
    return d;
}

std::string doubleText(double d, bool single)
{
    char buf[64];
    const auto r = single ? std::to_chars(buf, buf + sizeof buf, float(d)) : std::to_chars(buf, buf + sizeof buf, d);
    std::string s(buf, r.ptr);
    for (char& c : s)
        if (c == 'e')
            c = 'E';
    return s;
}

std::string currencyText(std::int64_t v)
{
    const bool negative = v < 0;
    const std::uint64_t m = negative ? std::uint64_t(0) - std::uint64_t(v) : std::uint64_t(v);
    std::string s = std::to_string(m / 10000);
    std::string frac = std::to_string(m % 10000);
    frac.insert(0, 4 - frac.size(), '0');
    while (!frac.empty() && frac.back() == '0')
        frac.pop_back();
    if (!frac.empty())
        s += "." + frac;
    return negative ? "-" + s : s;
}

// Days since 1899-12-30 and back, for dates as text.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468 + 25569; // 1970-01-01 is day 25569
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    z -= 25569;
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = std::int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp + (mp < 10 ? 3 : -9);
    y += m <= 2;
}

std::string dateText(double jet)
{
    // The whole part counts days (negative before 1899-12-30), the fraction
    // is always the time of that day.
    const double day = std::trunc(jet);
    const double fraction = std::fabs(jet - day);
    std::int64_t seconds = std::llround(fraction * 86400.0);
    std::int64_t days = std::int64_t(day);
    if (seconds >= 86400) {
        seconds -= 86400;
        days += jet < 0 ? -1 : 1;
    }
    std::int64_t y;
    unsigned m, d;
    civilFromDays(days, y, m, d);
    char buf[48];
    if (seconds == 0)
        std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
    else
        std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02lld:%02lld:%02lld", static_cast<long long>(y), m, d,
                      static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                      static_cast<long long>(seconds % 60));
    return buf;
}

std::optional<double> parseDate(const std::string& text)
{
    const std::string t = trimmed(text);
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    const int n = std::sscanf(t.c_str(), "%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &s, &tail);
    if (n != 3 && n != 5 && n != 6)
        return std::nullopt;
    if (y < 100 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0
        || s < 0)
        return std::nullopt;
    const std::int64_t days = daysFromCivil(y, unsigned(mo), unsigned(d));
    std::int64_t cy;
    unsigned cm, cd;
    civilFromDays(days, cy, cm, cd);
    if (cm != unsigned(mo) || cd != unsigned(d))
        return std::nullopt; // 2023-02-30
    const double time = (h * 3600 + mi * 60 + s) / 86400.0;
    return days < 0 ? double(days) - time : double(days) + time;
}

// Jet rounds to the nearest whole number, halves to even.
std::optional<std::int64_t> whole(double d)
{
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
        return std::nullopt;
    return std::int64_t(std::nearbyint(d));
}

// The value as a number, for conversions between numbers.
std::optional<double> number(const Value& v)
{
    switch (v.kind) {
    case Kind::Bool: return v.i ? -1.0 : 0.0;
    case Kind::Int: return double(v.i);
    case Kind::Currency: return double(v.i) / 10000.0;
    case Kind::Single:
    case Kind::Double:
    case Kind::DateTime: return v.d;
    case Kind::Text:
    case Kind::Decimal: return parseNumber(v.bytes);
    default: return std::nullopt;
    }
}

std::optional<Value> toInteger(const Value& v, std::int64_t lo, std::int64_t hi)
{
    std::optional<std::int64_t> i;
    if (v.kind == Kind::Bool)
        i = v.i ? -1 : 0;
    else if (v.kind == Kind::Int)
        i = v.i;
    else if (v.kind == Kind::Currency) {
        if (v.i % 10000 != 0)
            i = whole(double(v.i) / 10000.0);
        else
            i = v.i / 10000;
    } else if (v.kind == Kind::Text && trimmed(v.bytes).empty())
        return make(Kind::Null);
    else if (std::optional<double> d = number(v))
        i = whole(*d);
    if (!i || *i < lo || *i > hi)
        return std::nullopt;
    return make(Kind::Int, *i);
}

std::optional<Value> toText(const Value& v, const ColumnDesign& to)
{
    std::string s;
    switch (v.kind) {
    case Kind::Text:
    case Kind::Decimal:
    case Kind::Guid: s = v.bytes; break;
    case Kind::Bool: s = v.i ? "True" : "False"; break;
    case Kind::Int: s = std::to_string(v.i); break;
    case Kind::Currency: s = currencyText(v.i); break;
    case Kind::Single: s = doubleText(v.d, true); break;
    case Kind::Double: s = doubleText(v.d, false); break;
    case Kind::DateTime: s = dateText(v.d); break;
    default: return std::nullopt;
    }
    if (to.type == coltype::Text) {
        std::size_t characters = 0;
        for (unsigned char c : s)
            characters += (c & 0xc0) != 0x80;
        if (characters > std::size_t(to.size == 0 ? 255 : to.size))
            return std::nullopt;
    }
    return make(Kind::Text, 0, 0, s);
}

std::optional<Value> toBool(const Value& v)
{
    if (v.kind == Kind::Bool)
        return v;
    const std::optional<double> d = number(v);
    if (!d)
        return std::nullopt;
    return make(Kind::Bool, *d != 0);
}

bool blankText(const Value& v) { return v.kind == Kind::Text && trimmed(v.bytes).empty(); }

// Plain number text ("-12.34567") in ten-thousandths, exact, further
// decimals rounded half to even; nullopt for other text (an exponent, say)
// or a value beyond Currency's range.
std::optional<std::int64_t> exactTenThousandths(std::string_view text)
{
    const std::string t = trimmed(std::string(text));
    std::size_t i = 0;
    const bool negative = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '-' || t[i] == '+'))
        ++i;
    __extension__ __int128 units = 0;
    int decimals = -1; // digits after the point so far; -1 before it
    int digits = 0;
    char next = 0;       // the first digit beyond four decimals
    bool beyond = false; // any other digit beyond that is not 0
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9')
            return std::nullopt;
        ++digits;
        if (decimals >= 4) {
            if (decimals == 4)
                next = c;
            else if (c != '0')
                beyond = true;
            ++decimals;
            continue;
        }
        units = units * 10 + (c - '0');
        if (units > (__int128(1) << 64))
            return std::nullopt;
        if (decimals >= 0)
            ++decimals;
    }
    if (digits == 0)
        return std::nullopt;
    for (int k = std::max(decimals, 0); k < 4; ++k)
        units *= 10;
    if (next > '5' || (next == '5' && (beyond || units % 2 == 1)))
        ++units;
    if (negative)
        units = -units;
    if (units > INT64_MAX || units < INT64_MIN)
        return std::nullopt;
    return std::int64_t(units);
}

std::optional<Value> toCurrency(const Value& v)
{
    if (v.kind == Kind::Currency)
        return v;
    if (v.kind == Kind::Int || v.kind == Kind::Bool) {
        const std::int64_t i = v.kind == Kind::Bool ? (v.i ? -1 : 0) : v.i;
        if (i > 922337203685477 || i < -922337203685477)
            return std::nullopt;
        return make(Kind::Currency, i * 10000);
    }
    if (blankText(v))
        return make(Kind::Null);
    // Decimal and number text to their last digit.
    if (v.kind == Kind::Decimal || v.kind == Kind::Text)
        if (const std::optional<std::int64_t> units = exactTenThousandths(v.bytes))
            return make(Kind::Currency, *units);
    const std::optional<double> d = number(v);
    if (!d || std::fabs(*d) >= 922337203685477.0)
        return std::nullopt;
    return make(Kind::Currency, std::int64_t(std::nearbyint(*d * 10000.0)));
}

std::optional<Value> toReal(const Value& v, bool single)
{
    if (blankText(v))
        return make(Kind::Null);
    const std::optional<double> d = number(v);
    if (!d)
        return std::nullopt;
    if (single && std::fabs(*d) > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    return make(single ? Kind::Single : Kind::Double, 0, single ? double(float(*d)) : *d);
}

std::optional<Value> toDate(const Value& v)
{
    if (blankText(v))
        return make(Kind::Null);
    std::optional<double> d;
    if (v.kind == Kind::Text)
        d = parseDate(v.bytes);
    else if (v.kind != Kind::Bool)
        d = number(v);
    if (!d || *d < -657434.0 || *d >= 2958466.0)
        return std::nullopt;
    return make(Kind::DateTime, 0, *d);
}

std::optional<Value> toNumeric(const Value& v)
{
    switch (v.kind) {
    case Kind::Decimal: return v;
    case Kind::Int: return make(Kind::Decimal, 0, 0, std::to_string(v.i));
    case Kind::Bool: return make(Kind::Decimal, 0, 0, v.i ? "-1" : "0");
    case Kind::Currency: return make(Kind::Decimal, 0, 0, currencyText(v.i));
    case Kind::Text:
        if (blankText(v))
            return make(Kind::Null);
        if (!parseNumber(v.bytes))
            return std::nullopt;
        return make(Kind::Decimal, 0, 0, trimmed(v.bytes));
    case Kind::Single:
    case Kind::Double: {
        if (!std::isfinite(v.d))
            return std::nullopt;
        char buf[400];
        const auto r = std::to_chars(buf, buf + sizeof buf, v.d, std::chars_format::fixed);
        return make(Kind::Decimal, 0, 0, std::string(buf, r.ptr));
    }
    default: return std::nullopt;
    }
}

} // namespace

std::optional<Value> convertValue(const Value& v, const ColumnDesign& to)
{
    if (v.kind == Kind::Null)
        return v;
    const std::size_t binarySize = std::size_t(to.size == 0 ? 255 : to.size);
    switch (to.type) {
    case coltype::Bool: return toBool(v);
    case coltype::Byte: return toInteger(v, 0, 255);
    case coltype::Int: return toInteger(v, -32768, 32767);
    case coltype::Long:
        return toInteger(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    case coltype::Currency: return toCurrency(v);
    case coltype::Single:
    case coltype::Double: return toReal(v, to.type == coltype::Single);
    case coltype::DateTime: return toDate(v);
    case coltype::Text:
    case coltype::Memo: return toText(v, to);
    case coltype::Guid:
        if (v.kind == Kind::Guid || v.kind == Kind::Text)
            return make(Kind::Guid, 0, 0, trimmed(v.bytes));
        return std::nullopt;
    case coltype::Binary:
        if (v.kind != Kind::Binary || v.bytes.size() > binarySize)
            return std::nullopt;
        return v;
    case coltype::Ole:
        if (v.kind != Kind::Binary)
            return std::nullopt;
        return v;
    case coltype::Numeric: return toNumeric(v);
    default: return std::nullopt;
    }
}

std::string valueText(const Value& v)
{
    switch (v.kind) {
    case Kind::Null: return "Null";
    case Kind::Bool: return v.i ? "True" : "False";
    case Kind::Int: return std::to_string(v.i);
    case Kind::Currency: return currencyText(v.i);
    case Kind::Single: return doubleText(v.d, true);
    case Kind::Double: return doubleText(v.d, false);
    case Kind::DateTime: return dateText(v.d);
    case Kind::Binary: return "(" + std::to_string(v.bytes.size()) + " 字节)";
    default: return v.bytes.size() > 40 ? v.bytes.substr(0, 40) + "…" : v.bytes;
    }
}

} // namespace sorvane::jetfile::schema
