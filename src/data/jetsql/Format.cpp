// Format(value[, format]): the named formats and the custom date and number
// formats. Named formats follow the Chinese (PRC) regional settings: Short Date 2024/3/1,
// Long Date 2024年3月1日, Currency ¥1,234.50, Yes/No 是/否. Numbers round
// half away from zero here, as Format does (Round rounds half to even).
#include "data/core/NumberText.h"
#include "data/jetsql/DateText.h"
#include "data/jetsql/Functions.h"
#include "data/jetsql/Values.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <vector>

namespace sorvane::data::jetsql {

namespace {

// Built once, on the first call. The fixed locale keeps month and day names the same on every
// machine.
const QLocale& chinese()
{
    static const QLocale l(QLocale::Chinese, QLocale::China);
    return l;
}

// Puts a comma before each digit that has a multiple of three digits left, itself included:
// 1234567 becomes 1,234,567. Takes bare digits, without sign or decimal point.
QString grouped(const QString& digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return out;
}

// The number Format shows: a double by its 15 significant digits, or a
// Currency or Decimal value with every digit.
class Shown {
public:
    explicit Shown(double d) : d_(d) {}
    explicit Shown(const Decimal& x) : exact_(x) {}

    bool negative() const { return exact_ ? exact_->negative && !exact_->isZero() : d_ < 0; }
    bool isZero() const { return exact_ ? exact_->isZero() : d_ == 0; }
    Shown magnitude() const
    {
        if (!exact_)
            return Shown(std::fabs(d_));
        Decimal m = *exact_;
        m.negative = false;
        return Shown(m);
    }
    // Times 10^3 or 10^-3 (a scaling comma), 10^2 (a percent sign).
    void divideByThousand()
    {
        if (!exact_)
            d_ /= 1000;
        else if (const auto r = divideDecimals(*exact_, Decimal::ofInteger(1000)))
            exact_ = *r;
    }
    void timesHundred()
    {
        if (!exact_)
            d_ *= 100;
        else if (const auto r = multiplyDecimals(*exact_, Decimal::ofInteger(100)))
            exact_ = *r;
    }
    // |value| rounded half away from zero to `decimals` places: integer
    // digits and fraction digits.
    void split(int decimals, QString& whole, QString& fraction) const
    {
        QString s;
        if (exact_) {
            Decimal m = *exact_;
            m.negative = false;
            s = QString::fromStdString(fixedDecimalText(m, decimals, Rounding::HalfAway));
        } else {
            const double r = std::fabs(roundDecimal(d_, decimals, false));
            s = QString::fromStdString(cNumber(r, std::chars_format::fixed, decimals));
        }
        const qsizetype dot = s.indexOf(u'.');
        whole = dot < 0 ? s : s.left(dot);
        fraction = dot < 0 ? QString() : s.mid(dot + 1);
    }
    QString general() const { return exact_ ? QString::fromStdString(decimalText(*exact_)) : numberText(d_); }
    double toDouble() const { return exact_ ? decimalToDouble(*exact_) : d_; }

private:
    double d_ = 0;
    std::optional<Decimal> exact_;
};

QString fixed(const Shown& v, int decimals, bool group)
{
    QString whole, fraction;
    v.split(decimals, whole, fraction);
    QString s = group ? grouped(whole) : whole;
    if (decimals > 0)
        s += u'.' + fraction;
    const bool zero = whole.count(u'0') == whole.size() && fraction.count(u'0') == fraction.size();
    return v.negative() && !zero ? u'-' + s : s;
}

QString generalDate(const CivilDateTime& t)
{
    const QString date = QStringLiteral("%1/%2/%3").arg(t.year).arg(t.month).arg(t.day);
    QString time =
        QStringLiteral("%1:%2:%3").arg(t.hour).arg(t.minute, 2, 10, QChar(u'0')).arg(t.second, 2, 10, QChar(u'0'));
    const bool noDate = t.year == 1899 && t.month == 12 && t.day == 30;
    const bool noTime = t.hour == 0 && t.minute == 0 && t.second == 0;
    if (noDate && !noTime)
        return time;
    return noTime ? date : date + u' ' + time;
}

// The custom date format: yyyy yy y q mmmm mmm mm m dddd ddd dd d ww w hh h
// nn n ss s AM/PM am/pm A/P a/p, "literal" and \x; m right after h or right
// before s is minutes.
QString customDate(const CivilDateTime& t, const QString& f)
{
    const bool twelve = f.contains(QLatin1String("AM/PM"), Qt::CaseInsensitive)
        || f.contains(QLatin1String("A/P"), Qt::CaseInsensitive);
    const std::int64_t dayNo = daysFromCivil(t.year, t.month, t.day);
    const int sunday = static_cast<int>(((dayNo + 6) % 7 + 7) % 7) + 1;
    QString out;
    bool lastWasHour = false;
    qsizetype i = 0;
    auto run = [&](QChar c) {
        qsizetype n = 0;
        while (i + n < f.size() && f[i + n].toLower() == c)
            ++n;
        return n;
    };
    auto pad = [](int v, int w) { return QStringLiteral("%1").arg(v, w, 10, QChar(u'0')); };
    while (i < f.size()) {
        const QChar c = f[i];
        const QChar lc = c.toLower();
        if (c == u'"') {
            const qsizetype close = f.indexOf(u'"', i + 1);
            out += f.mid(i + 1, (close < 0 ? f.size() : close) - i - 1);
            i = close < 0 ? f.size() : close + 1;
            continue;
        }
        if (c == u'\\' && i + 1 < f.size()) {
            out += f[i + 1];
            i += 2;
            continue;
        }
        if (f.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            const bool upper = c.isUpper();
            out += t.hour < 12 ? (upper ? QStringLiteral("AM") : QStringLiteral("am"))
                               : (upper ? QStringLiteral("PM") : QStringLiteral("pm"));
            i += 5;
            continue;
        }
        if (f.mid(i, 3).compare(QLatin1String("A/P"), Qt::CaseInsensitive) == 0) {
            const bool upper = c.isUpper();
            out += t.hour < 12 ? (upper ? u'A' : u'a') : (upper ? u'P' : u'p');
            i += 3;
            continue;
        }
        const qsizetype n = run(lc);
        bool hour = false;
        if (lc == u'y') {
            if (n >= 3)
                out += pad(t.year, 4);
            else if (n == 2)
                out += pad(t.year % 100, 2);
            else
                out += QString::number(dayNo - daysFromCivil(t.year, 1, 1) + 1);
        } else if (lc == u'q') {
            out += QString::number((t.month - 1) / 3 + 1);
        } else if (lc == u'm') {
            qsizetype k = i + n;
            while (k < f.size() && !f[k].isLetter())
                ++k;
            const bool minute = n <= 2 && (lastWasHour || (k < f.size() && f[k].toLower() == u's'));
            if (minute)
                out += n == 2 ? pad(t.minute, 2) : QString::number(t.minute);
            else if (n >= 4)
                out += chinese().monthName(t.month, QLocale::LongFormat);
            else if (n == 3)
                out += chinese().monthName(t.month, QLocale::ShortFormat);
            else
                out += n == 2 ? pad(t.month, 2) : QString::number(t.month);
        } else if (lc == u'd') {
            const int qtDay = sunday == 1 ? 7 : sunday - 1;
            if (n >= 4)
                out += chinese().dayName(qtDay, QLocale::LongFormat);
            else if (n == 3)
                out += chinese().dayName(qtDay, QLocale::ShortFormat);
            else
                out += n == 2 ? pad(t.day, 2) : QString::number(t.day);
        } else if (lc == u'w') {
            if (n >= 2)
                out += QString::number(
                    (dayNo - (sunday - 1)
                     - (daysFromCivil(t.year, 1, 1) - ((((daysFromCivil(t.year, 1, 1) + 6) % 7) + 7) % 7)))
                        / 7
                    + 1);
            else
                out += QString::number(sunday);
        } else if (lc == u'h') {
            int h = t.hour;
            if (twelve)
                h = h % 12 == 0 ? 12 : h % 12;
            out += n >= 2 ? pad(h, 2) : QString::number(h);
            hour = true;
        } else if (lc == u'n') {
            out += n >= 2 ? pad(t.minute, 2) : QString::number(t.minute);
        } else if (lc == u's') {
            out += n >= 2 ? pad(t.second, 2) : QString::number(t.second);
        } else {
            out += c;
            i += 1;
            if (c.isLetter())
                lastWasHour = false;
            continue;
        }
        lastWasHour = hour;
        i += n;
    }
    return out;
}

// The exponent of a scientific format ("0.00E+00"): E or e, whether a plus
// sign is shown, and its digit placeholders.
struct Exponent {
    QChar letter;
    bool plus = false;
    int zeros = 0;
    QString before; // literals between the number and the letter
};

// |value| as mantissa × 10^exponent for `intPlaces` integer placeholders:
// one digit before the point, or an exponent that is a multiple of the
// placeholders when there are several ("##0.0E+0" shows 12.3E+3).
int scientificExponent(double magnitude, int intPlaces)
{
    if (magnitude == 0 || !std::isfinite(magnitude))
        return 0;
    const int e = int(std::floor(std::log10(magnitude)));
    if (intPlaces <= 1)
        return e;
    return int(std::floor(double(e) / intPlaces)) * intPlaces;
}

QString exponentText(const Exponent& x, int e)
{
    QString digits = QString::number(e < 0 ? -e : e);
    while (digits.size() < x.zeros)
        digits.prepend(u'0');
    const QString sign = e < 0 ? QStringLiteral("-") : x.plus ? QStringLiteral("+") : QString();
    return x.before + x.letter + sign + digits;
}

// One section of a custom number format: 0 (digit), # (digit if any),
// . (decimal point), , (thousands), % (times 100), E+ E- e+ e- (exponent),
// literals around.
QString customNumber(Shown v, const QString& f, bool withSign)
{
    QString prefix, suffix;
    int intZeros = 0, intHashes = 0, decZeros = 0, decMax = 0;
    bool dot = false, group = false, percent = false, seenDigit = false;
    std::optional<Exponent> exponent;
    // Commas right of the last integer digit scale by a thousand each
    // ("##0,," shows millions); a comma between digits groups them.
    int commas = 0, scaling = 0;
    qsizetype i = 0;
    auto literal = [&](const QString& s) { (seenDigit ? suffix : prefix) += s; };
    while (i < f.size()) {
        const QChar c = f[i];
        if (c == u'"') {
            const qsizetype close = f.indexOf(u'"', i + 1);
            literal(f.mid(i + 1, (close < 0 ? f.size() : close) - i - 1));
            i = close < 0 ? f.size() : close + 1;
            continue;
        }
        if (c == u'\\' && i + 1 < f.size()) {
            literal(QString(f[i + 1]));
            i += 2;
            continue;
        }
        if ((c == u'E' || c == u'e') && seenDigit && !exponent && i + 1 < f.size()
            && (f[i + 1] == u'+' || f[i + 1] == u'-')) {
            Exponent x;
            x.letter = c;
            x.plus = f[i + 1] == u'+';
            x.before = suffix;
            suffix.clear();
            i += 2;
            for (; i < f.size() && (f[i] == u'0' || f[i] == u'#'); ++i)
                x.zeros += f[i] == u'0' ? 1 : 0;
            exponent = x;
            continue;
        }
        if (exponent) {
            // after the exponent everything stands as it is
            if (c == u'%')
                percent = true;
            literal(QString(c));
            ++i;
            continue;
        }
        if (c != u',' && !dot && commas > 0 && c != u'0' && c != u'#') {
            scaling += commas;
            commas = 0;
        }
        if (c == u'0' || c == u'#') {
            if (commas > 0 && !dot) {
                group = true;
                commas = 0;
            }
            if (!suffix.isEmpty()) {
                // digits after a literal: keep the literal in place
                prefix += suffix;
                suffix.clear();
            }
            seenDigit = true;
            if (dot) {
                ++decMax;
                if (c == u'0')
                    decZeros = decMax;
            } else if (c == u'0') {
                ++intZeros;
            } else {
                ++intHashes;
            }
        } else if (c == u'.' && !dot) {
            dot = true;
            seenDigit = true;
        } else if (c == u',' && !dot) {
            if (seenDigit)
                ++commas;
        } else if (c == u'%') {
            percent = true;
            literal(QStringLiteral("%"));
        } else {
            literal(QString(c));
        }
        ++i;
    }
    scaling += commas;
    for (int k = 0; k < scaling; ++k)
        v.divideByThousand();
    if (percent)
        v.timesHundred();
    if (!seenDigit)
        return prefix + suffix;
    QString whole, fraction;
    int e = 0;
    if (exponent) {
        // The mantissa of a double is enough here: what shows is a few digits.
        const int intPlaces = std::max(intZeros + intHashes, 1);
        const double m = std::fabs(v.toDouble());
        e = scientificExponent(m, intPlaces);
        const bool negative = v.negative();
        const auto mantissa = [&](int exp) { return Shown((negative ? -m : m) / std::pow(10.0, exp)); };
        v = mantissa(e);
        v.split(decMax, whole, fraction);
        // 9.999 shown with two decimals is 10.00: one step up the exponent
        if (m != 0 && whole.size() > intPlaces) {
            e += intPlaces > 1 ? intPlaces : 1;
            v = mantissa(e);
            v.split(decMax, whole, fraction);
        }
    } else {
        v.split(decMax, whole, fraction);
    }
    while (fraction.size() > decZeros && fraction.endsWith(u'0'))
        fraction.chop(1);
    if (whole == u"0" && intZeros == 0)
        whole.clear();
    while (whole.size() < intZeros)
        whole.prepend(u'0');
    QString number = group ? grouped(whole) : whole;
    if (dot && (!fraction.isEmpty() || decMax == 0))
        number += u'.' + fraction;
    if (number.endsWith(u'.') && decMax > 0)
        number.chop(1);
    const bool negative = withSign && v.negative() && (whole.count(u'0') != whole.size() || !fraction.isEmpty());
    if (exponent)
        number += exponentText(*exponent, e);
    return (negative ? QStringLiteral("-") : QString()) + prefix + number + suffix;
}

// A text format: @ a character or a blank, & a character or nothing,
// filled from the right unless ! asks for the left; < and > turn the text
// to lower or upper case; other characters stand as they are.
bool isTextFormat(const QString& f)
{
    bool quoted = false, placeholder = false, casing = false;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\\')
            ++i;
        else if (c == u'@' || c == u'&')
            placeholder = true;
        else if (c == u'<' || c == u'>')
            casing = true;
        else if (c == u'0' || c == u'#')
            return false;
    }
    return placeholder || (casing && f.trimmed().size() == 1);
}

QString customText(QString s, const QString& f)
{
    struct Slot {
        bool placeholder;
        bool blank; // @: a blank when there is no character for it
        QString literal;
    };
    std::vector<Slot> cells;
    bool fromLeft = false;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == u'"') {
            const qsizetype close = f.indexOf(u'"', i + 1);
            cells.push_back({false, false, f.mid(i + 1, (close < 0 ? f.size() : close) - i - 1)});
            i = close < 0 ? f.size() : close;
        } else if (c == u'\\' && i + 1 < f.size()) {
            cells.push_back({false, false, QString(f[++i])});
        } else if (c == u'@' || c == u'&') {
            cells.push_back({true, c == u'@', {}});
        } else if (c == u'<') {
            s = s.toLower();
        } else if (c == u'>') {
            s = s.toUpper();
        } else if (c == u'!') {
            fromLeft = true;
        } else {
            cells.push_back({false, false, QString(c)});
        }
    }
    qsizetype places = 0;
    for (const Slot& sl : cells)
        places += sl.placeholder ? 1 : 0;
    if (places == 0) {
        QString literals;
        for (const Slot& sl : cells)
            literals += sl.literal;
        return cells.empty() ? s : literals; // "<" or ">" alone: the text in that case
    }
    // Characters beyond the placeholders go before them (right fill) or
    // after them (left fill).
    const qsizetype extra = std::max<qsizetype>(0, s.size() - places);
    const qsizetype missing = std::max<qsizetype>(0, places - s.size());
    QString out;
    if (!fromLeft)
        out += s.left(extra);
    qsizetype next = fromLeft ? 0 : extra; // next character of s to place
    qsizetype slot = 0;                    // placeholders met so far
    for (const Slot& sl : cells) {
        if (!sl.placeholder) {
            out += sl.literal;
            continue;
        }
        const bool empty = fromLeft ? next >= s.size() : slot < missing;
        ++slot;
        if (empty) {
            if (sl.blank)
                out += u' ';
            continue;
        }
        out += s[next++];
    }
    if (fromLeft)
        out += s.mid(next);
    return out;
}

// Splits at semicolons that are neither quoted nor escaped. Quotes and backslashes stay in the
// sections because customNumber reads them again. The result has at least one section, even for an
// empty format, so callers may use the first without a check.
QStringList sections(const QString& f)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == u'"')
            quoted = !quoted;
        if (c == u'\\' && i + 1 < f.size()) {
            cur += c;
            cur += f[++i];
            continue;
        }
        if (c == u';' && !quoted) {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

// An unquoted 0 or # makes it a number format at once, whatever letters it has; otherwise one
// unquoted date letter is enough. So yyyy-mm is a date format, and 0 "days" is not.
bool isDateFormat(const QString& f)
{
    bool quoted = false;
    bool date = false;
    for (qsizetype i = 0; i < f.size(); ++i) {
        const QChar c = f[i].toLower();
        if (f[i] == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'\\')
            ++i;
        else if (c == u'0' || c == u'#')
            return false;
        else if (QStringLiteral("ymdhnsqw").contains(c))
            date = true;
    }
    return date;
}

void format(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    const QString f = argc > 1 && !isNull(a[1]) ? valueText(a[1]) : QString();
    const bool isText = sqlite3_value_type(a[0]) == SQLITE_TEXT;
    const bool numericText = isText && isNumericText(text(a[0]));
    const std::optional<CivilDateTime> date = isText && !numericText ? parseDateText(text(a[0])) : std::nullopt;
    if (f.isEmpty())
        return resultText(ctx, date ? generalDate(*date) : valueText(a[0]));

    const QString named = f.trimmed().toLower();
    {
        const QStringList parts = sections(f);
        if (isTextFormat(parts[0])) {
            const QString s = date ? generalDate(*date) : valueText(a[0]);
            // A second section is for the empty text.
            if (s.isEmpty() && parts.size() > 1)
                return resultText(ctx, customText(s, parts[1]));
            return resultText(ctx, customText(s, parts[0]));
        }
    }
    // Named date and time formats.
    if (named == u"general date" || named == u"long date" || named == u"short date" || named == u"long time"
        || named == u"short time" || named == u"medium date" || named == u"medium time") {
        const auto t = date ? date : dateValue(a[0]);
        if (!t)
            return resultText(ctx, valueText(a[0]));
        if (named == u"general date")
            return resultText(ctx, generalDate(*t));
        if (named == u"long date")
            return resultText(ctx, QStringLiteral("%1年%2月%3日").arg(t->year).arg(t->month).arg(t->day));
        if (named == u"short date")
            return resultText(ctx, customDate(*t, QStringLiteral("yyyy/m/d")));
        if (named == u"medium date")
            return resultText(ctx, customDate(*t, QStringLiteral("yy-mm-dd")));
        if (named == u"long time")
            return resultText(ctx, customDate(*t, QStringLiteral("h:nn:ss")));
        if (named == u"medium time")
            return resultText(ctx, customDate(*t, QStringLiteral("hh:nn AM/PM")));
        return resultText(ctx, customDate(*t, QStringLiteral("hh:nn")));
    }
    static const QStringList kNumberFormats{
        QStringLiteral("general number"), QStringLiteral("currency"),   QStringLiteral("fixed"),
        QStringLiteral("standard"),       QStringLiteral("percent"),    QStringLiteral("scientific"),
        QStringLiteral("yes/no"),         QStringLiteral("true/false"), QStringLiteral("on/off")};
    if (!kNumberFormats.contains(named)) {
        if (date || (isDateFormat(f) && !isText)) {
            const auto t = date ? date : dateValue(a[0]);
            if (t && isDateFormat(f))
                return resultText(ctx, customDate(*t, f));
            if (date)
                return resultText(ctx, text(a[0]));
        }
    }
    const auto v = number(a[0]);
    if (!v || (isText && !numericText))
        return resultText(ctx, valueText(a[0])); // text that is no number stays as it is
    const auto exact = exactValue(a[0]);
    const Shown d = exact ? Shown(*exact) : Shown(*v);
    if (named == u"general number")
        return resultText(ctx, d.general());
    if (named == u"currency") {
        const QString s = fixed(d.magnitude(), 2, true);
        return resultText(ctx, (d.negative() && s != u"0.00" ? QStringLiteral("-¥") : QStringLiteral("¥")) + s);
    }
    if (named == u"fixed")
        return resultText(ctx, fixed(d, 2, false));
    if (named == u"standard")
        return resultText(ctx, fixed(d, 2, true));
    if (named == u"percent") {
        Shown p = d;
        p.timesHundred();
        return resultText(ctx, fixed(p, 2, false) + u'%');
    }
    if (named == u"scientific") {
        return resultText(ctx,
                          QString::fromStdString(cNumber(d.toDouble(), std::chars_format::scientific, 2)).toUpper());
    }
    if (named == u"yes/no")
        return resultText(ctx, !d.isZero() ? QStringLiteral("是") : QStringLiteral("否"));
    if (named == u"true/false")
        return resultText(ctx, !d.isZero() ? QStringLiteral("True") : QStringLiteral("False"));
    if (named == u"on/off")
        return resultText(ctx, !d.isZero() ? QStringLiteral("On") : QStringLiteral("Off"));
    if (isDateFormat(f)) {
        if (const auto t = dateValue(a[0]))
            return resultText(ctx, customDate(*t, f));
    }
    const QStringList parts = sections(f);
    if (d.negative() && parts.size() >= 2 && !parts[1].isEmpty())
        return resultText(ctx, customNumber(d.magnitude(), parts[1], false));
    if (d.isZero() && parts.size() >= 3 && !parts[2].isEmpty())
        return resultText(ctx, customNumber(d, parts[2], false));
    resultText(ctx, customNumber(d, parts[0], true));
}

} // namespace

void registerFormat(sqlite3* db) { addScalar(db, "jet_format", -1, format); }

} // namespace sorvane::data::jetsql
