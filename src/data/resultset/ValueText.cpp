#include "data/resultset/ValueText.h"

#include "data/core/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace sorvane::data {

namespace {

// Digits and exponent from to_chars' scientific form ("d.dddde+xx").
QString compose(const char* begin, const char* end)
{
    const std::string s(begin, end);
    const auto e = s.find('e');
    std::string mantissa = s.substr(0, e);
    const int exponent = std::stoi(s.substr(e + 1));
    bool negative = false;
    if (!mantissa.empty() && mantissa[0] == '-') {
        negative = true;
        mantissa.erase(0, 1);
    }
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out;
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            const int zeros = -exponent - 1;
            out = "0." + std::string(static_cast<std::size_t>(zeros), '0') + digits;
        } else if (static_cast<int>(digits.size()) <= exponent + 1) {
            const int zeros = exponent + 1 - static_cast<int>(digits.size());
            out = digits + std::string(static_cast<std::size_t>(zeros), '0');
        } else {
            const auto point = static_cast<std::size_t>(exponent) + 1;
            out = digits.substr(0, point) + "." + digits.substr(point);
        }
    } else {
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += exponent < 0 ? "E-" : "E+";
        out += std::to_string(std::abs(exponent));
    }
    if (negative && out != "0")
        out.insert(out.begin(), '-');
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

template <typename T>
QString numberText(T value, int displayDigits, bool display)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (value == 0)
        return QStringLiteral("0");
    char buf[64];
    const auto r = display
        ? std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, displayDigits - 1)
        : std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    return compose(buf, r.ptr);
}

} // namespace

QString booleanText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

QString doubleText(double value, bool display) { return numberText(value, 15, display); }

QString singleText(double value, bool display) { return numberText(static_cast<float>(value), 7, display); }

namespace {

// Writes v (below 10^digits) with exactly `digits` digits, zeros in front.
void appendDigits(std::string& out, std::uint64_t v, int digits)
{
    char buf[24];
    for (int i = digits - 1; i >= 0; --i) {
        buf[i] = char('0' + v % 10);
        v /= 10;
    }
    out.append(buf, static_cast<std::size_t>(digits));
}

constexpr std::uint64_t kPowersOfTen[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

} // namespace

void appendFixedText(std::string& out, double value, int decimals)
{
    if (!std::isfinite(value)) {
        const QString s = doubleText(value, false);
        out += s.toLatin1().toStdString();
        return;
    }
    // Most values lie well inside one last place: value × 10^decimals, as
    // computed, less than a quarter from a whole number k. The exact value
    // is then less than half from k, so k is what correct rounding gives,
    // and its digits are written without the general conversion.
    if (decimals >= 0 && decimals <= 9) {
        const double scaled = value * double(kPowersOfTen[decimals]);
        if (std::fabs(scaled) < 4e15) {
            const double k = std::nearbyint(scaled);
            if (std::fabs(scaled - k) < 0.25) {
                const std::int64_t whole = static_cast<std::int64_t>(k);
                const std::uint64_t magnitude = whole < 0 ? std::uint64_t(-whole) : std::uint64_t(whole);
                if (whole < 0)
                    out += '-';
                const std::uint64_t scale = kPowersOfTen[decimals];
                char buf[24];
                out.append(buf, std::to_chars(buf, buf + sizeof buf, magnitude / scale).ptr);
                if (decimals > 0) {
                    out += '.';
                    appendDigits(out, magnitude % scale, decimals);
                }
                return;
            }
        }
    }
    // to_chars writes what printf's %.*f writes, several times faster.
    const std::size_t start = out.size();
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (r.ec == std::errc())
        out.append(buf, r.ptr);
    else
        out += cNumber(value, std::chars_format::fixed, decimals);
    // -0.0000 after rounding is zero.
    if (out.size() > start && out[start] == '-' && out.find_first_not_of("0.", start + 1) == std::string::npos)
        out.erase(start, 1);
}

QString fixedText(double value, int decimals)
{
    std::string s;
    appendFixedText(s, value, decimals);
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

namespace {

// A date part: at least `width` digits, zeros in front.
void appendNumber(std::string& out, int value, int width)
{
    if (value >= 0 && value < 100 && width <= 2) {
        if (value >= 10 || width == 2)
            out += char('0' + value / 10);
        out += char('0' + value % 10);
        return;
    }
    if (value >= 0 && value < 10000 && width == 4) {
        appendDigits(out, std::uint64_t(value), 4);
        return;
    }
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    for (auto n = r.ptr - buf; n < width; ++n)
        out += '0';
    out.append(buf, r.ptr);
}

} // namespace

void appendDateText(std::string& out, const CivilDateTime& t)
{
    appendNumber(out, t.year, 4);
    out += '/';
    appendNumber(out, t.month, 0);
    out += '/';
    appendNumber(out, t.day, 0);
    if (t.hour || t.minute || t.second) {
        out += ' ';
        appendNumber(out, t.hour, 0);
        out += ':';
        appendNumber(out, t.minute, 2);
        out += ':';
        appendNumber(out, t.second, 2);
    }
}

QString dateText(const CivilDateTime& t)
{
    std::string s;
    appendDateText(s, t);
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

QString hexText(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    QString s;
    const std::size_t length = bytes.size() * 2;
    s.reserve(static_cast<qsizetype>(length));
    for (unsigned char b : bytes) {
        s += QChar(digits[b >> 4]);
        s += QChar(digits[b & 15]);
    }
    return s;
}

QString binaryDisplayText() { return QStringLiteral("(二进制数据)"); }

} // namespace sorvane::data
