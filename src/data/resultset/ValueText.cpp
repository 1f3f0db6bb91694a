#include "data/resultset/ValueText.h"

#include "data/core/NumberText.h"

#include <charconv>
#include <cmath>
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

QString fixedText(double value, int decimals)
{
    if (!std::isfinite(value))
        return doubleText(value, false);
    // to_chars writes what printf's %.*f writes, several times faster: the
    // column widths ask for the text of every row.
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    QString s = r.ec == std::errc() ? QString::fromLatin1(buf, r.ptr - buf)
                                    : QString::fromStdString(cNumber(value, std::chars_format::fixed, decimals));
    // -0.0000 after rounding is zero.
    if (s.startsWith(u'-') && s.mid(1).remove(u'0').remove(u'.').isEmpty())
        s.remove(0, 1);
    return s;
}

QString dateText(const CivilDateTime& t)
{
    QString s = QStringLiteral("%1/%2/%3").arg(t.year, 4, 10, QChar(u'0')).arg(t.month).arg(t.day);
    if (t.hour || t.minute || t.second)
        s +=
            QStringLiteral(" %1:%2:%3").arg(t.hour).arg(t.minute, 2, 10, QChar(u'0')).arg(t.second, 2, 10, QChar(u'0'));
    return s;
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
