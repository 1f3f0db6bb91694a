// Val, Str, the C... conversions, IsNumeric and IsDate. The conversions to
// whole numbers round half to even, as Jet does, and refuse values outside
// their type; converting Null is an error (Jet's "invalid use of Null").
#include "data/core/NumberText.h"
#include "data/jetsql/DateText.h"
#include "data/jetsql/Functions.h"
#include "data/jetsql/Values.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace sorvane::data::jetsql {

namespace {

// Val: the number at the start of the text; blanks anywhere are skipped,
// &H and &O introduce hexadecimal and octal.
double val(const QString& raw)
{
    QString s;
    for (QChar c : raw)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            s += c;
    if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)
        || s.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
        const int base = s[1].toUpper() == u'H' ? 16 : 8;
        qsizetype i = 2;
        long long v = 0;
        while (i < s.size()) {
            const int d = s[i].isDigit()                                           ? s[i].digitValue()
                : (base == 16 && s[i].toLower() >= u'a' && s[i].toLower() <= u'f') ? s[i].toLower().unicode() - 'a' + 10
                                                                                   : -1;
            if (d < 0 || d >= base)
                break;
            if (v > 0xFFFFFFFFLL)
                break;
            v = v * base + d;
            ++i;
        }
        // An Integer when it fits in 16 bits, else a Long: &HFFFF is -1,
        // &H10000 is 65536, &HFFFFFFFF is -1.
        if (v <= 0xFFFF)
            return static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(v)));
        if (v <= 0xFFFFFFFFLL)
            return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
        return static_cast<double>(v);
    }
    qsizetype i = 0;
    QString num;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        num += s[i++];
    bool digits = false, dot = false;
    while (i < s.size() && (s[i].isDigit() || (s[i] == u'.' && !dot))) {
        if (s[i] == u'.')
            dot = true;
        else
            digits = true;
        num += s[i++];
    }
    if (!digits)
        return 0;
    if (i < s.size() && (s[i] == u'e' || s[i] == u'E' || s[i] == u'd' || s[i] == u'D')) {
        QString exp = QStringLiteral("e");
        qsizetype j = i + 1;
        if (j < s.size() && (s[j] == u'+' || s[j] == u'-'))
            exp += s[j++];
        const qsizetype expStart = j;
        while (j < s.size() && s[j].isDigit())
            exp += s[j++];
        if (j > expStart)
            num += exp;
    }
    return num.toDouble();
}

void valFn(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (exactType(a[0]) != Exact::None) // Val gives a Double
        return resultNumber(ctx, number(a[0]).value_or(0.0));
    switch (sqlite3_value_type(a[0])) {
    case SQLITE_NULL: return resultError(ctx, invalidNull("Val"));
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return sqlite3_result_value(ctx, a[0]);
    default: return resultNumber(ctx, val(text(a[0])));
    }
}

void str(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    const auto d = number(a[0]);
    if (!d)
        return resultError(ctx, typeMismatch("Str"));
    // Str leaves a blank where the sign of a positive number would be.
    QString s = exactType(a[0]) != Exact::None       ? valueText(a[0])
        : sqlite3_value_type(a[0]) == SQLITE_INTEGER ? QString::number(sqlite3_value_int64(a[0]))
                                                     : numberText(*d);
    resultText(ctx, *d >= 0 ? u' ' + s : s);
}

void cstr(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return resultError(ctx, invalidNull("CStr"));
    resultText(ctx, valueText(a[0]));
}

// A number to convert, or the error set.
std::optional<double> convertible(sqlite3_context* ctx, sqlite3_value* v, const char* f)
{
    // An empty result means the error is already set on ctx, so callers just return. Setting
    // another there would replace it.
    if (isNull(v)) {
        resultError(ctx, invalidNull(f));
        return std::nullopt;
    }
    if (sqlite3_value_type(v) == SQLITE_TEXT) {
        double d = 0;
        // Numeric text is tried first, so text that passes as a number is never read as a date.
        if (isNumericText(text(v), &d))
            return d;
        const QString t = text(v).trimmed();
        // True is -1, as in Jet, so CInt("True") gives -1 and CByte("True") overflows.
        if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return -1.0;
        if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return 0.0;
        if (auto date = parseDateText(t))
            return toSerial(*date);
        resultError(ctx, typeMismatch(f));
        return std::nullopt;
    }
    auto d = number(v);
    if (!d)
        resultError(ctx, typeMismatch(f));
    return d;
}

template <long long Lo, long long Hi>
void toWhole(sqlite3_context* ctx, sqlite3_value* v, const char* f)
{
    const auto d = convertible(ctx, v, f);
    if (!d)
        return;
    // Rounding comes before the range check: 32767.4 fits CInt, as it becomes 32767, while 32767.5
    // becomes 32768 and overflows. Ties go to the even neighbour, 2.5 to 2 and 3.5 to 4.
    const double r = roundHalfEven(*d, 0);
    // Both limits are inclusive, and the check must precede the cast, which is undefined for
    // values outside the target type.
    if (r < static_cast<double>(Lo) || r > static_cast<double>(Hi))
        return resultError(ctx, overflow(f));
    sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(r));
}

void cint(sqlite3_context* ctx, int, sqlite3_value** a) { toWhole<-32768, 32767>(ctx, a[0], "CInt"); }
void clng(sqlite3_context* ctx, int, sqlite3_value** a) { toWhole<-2147483648LL, 2147483647LL>(ctx, a[0], "CLng"); }
void cbyte(sqlite3_context* ctx, int, sqlite3_value** a) { toWhole<0, 255>(ctx, a[0], "CByte"); }

void cdbl(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (const auto d = convertible(ctx, a[0], "CDbl"))
        sqlite3_result_double(ctx, *d);
}

// The exact value a conversion to Currency or Decimal starts from: an exact
// argument as it is, number text to its last digit; nullopt for the others
// (which convert from their double).
std::optional<Decimal> exactSource(sqlite3_value* v)
{
    if (auto d = exactValue(v))
        return d;
    if (sqlite3_value_type(v) == SQLITE_INTEGER)
        return Decimal::ofInteger(sqlite3_value_int64(v));
    if (sqlite3_value_type(v) == SQLITE_TEXT)
        return parseDecimal(text(v).trimmed().toStdString());
    return std::nullopt;
}

// CDec: a double by its 15 significant digits, as Jet converts one.
void cdec(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return resultError(ctx, invalidNull("CDec"));
    if (const auto d = exactSource(a[0]))
        return resultDecimal(ctx, *d);
    if (sqlite3_value_type(a[0]) == SQLITE_TEXT && isNumericText(text(a[0]))) // beyond Decimal's range
        return resultError(ctx, overflow("CDec"));
    const auto d = convertible(ctx, a[0], "CDec");
    if (!d)
        return;
    const auto r = decimalOfDouble(*d);
    if (!r)
        return resultError(ctx, overflow("CDec"));
    resultDecimal(ctx, *r);
}

void csng(sqlite3_context* ctx, int, sqlite3_value** a)
{
    const auto d = convertible(ctx, a[0], "CSng");
    if (!d)
        return;
    if (std::fabs(*d) > 3.402823466e38)
        return resultError(ctx, overflow("CSng"));
    // A Single holds about seven significant digits.
    const std::string digits = cNumber(static_cast<double>(static_cast<float>(*d)), std::chars_format::general, 7);
    sqlite3_result_double(ctx, parseCNumber(digits).value_or(*d));
}

// CCur: a double from its exact binary value, rounded half to even to four
// decimals (9.21374999999999 is 9.2137); exact values and number text to
// their last digit.
void ccur(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return resultError(ctx, invalidNull("CCur"));
    if (exactType(a[0]) == Exact::Currency)
        return resultCurrency(ctx, sqlite3_value_int64(a[0]));
    std::optional<std::int64_t> c;
    if (const auto d = exactSource(a[0])) {
        c = currencyOfDecimal(*d);
    } else if (sqlite3_value_type(a[0]) == SQLITE_TEXT && isNumericText(text(a[0]))) {
        c = std::nullopt; // number text beyond Decimal's range
    } else {
        const auto d = convertible(ctx, a[0], "CCur");
        if (!d)
            return;
        c = currencyOfDouble(*d);
    }
    if (!c)
        return resultError(ctx, overflow("CCur"));
    resultCurrency(ctx, *c);
}

void cdate(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return resultError(ctx, invalidNull("CDate"));
    const int type = sqlite3_value_type(a[0]);
    if (type == SQLITE_TEXT) {
        // Numeric text is a date number, as in Jet.
        double d = 0;
        if (isNumericText(text(a[0]), &d)) {
            // The upper bound is exclusive so that a time on the last day passes: 2958465.75 is
            // accepted and 2958466 overflows.
            if (d < -657434.0 || d >= 2958466.0)
                return resultError(ctx, overflow("CDate"));
            return resultDate(ctx, fromJetDouble(d));
        }
    }
    const auto t = dateValue(a[0]);
    if (!t)
        return resultError(ctx, typeMismatch("CDate"));
    resultDate(ctx, *t);
}

void cbool(sqlite3_context* ctx, int, sqlite3_value** a)
{
    // Any value but zero is True, so "0.5" gives True and "False" gives False.
    if (const auto d = convertible(ctx, a[0], "CBool"))
        resultBool(ctx, *d != 0);
}

void isnumeric(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (exactType(a[0]) != Exact::None)
        return resultBool(ctx, true);
    switch (sqlite3_value_type(a[0])) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: return resultBool(ctx, true);
    case SQLITE_TEXT: return resultBool(ctx, isNumericText(text(a[0])));
    default: return resultBool(ctx, false);
    }
}

void isdate(sqlite3_context* ctx, int, sqlite3_value** a)
{
    // A value that SQLite holds as a number is no date here, and Null gives False instead of an
    // error.
    resultBool(ctx, sqlite3_value_type(a[0]) == SQLITE_TEXT && parseDateText(text(a[0])).has_value());
}

} // namespace

void registerConversions(sqlite3* db)
{
    // The functions read a[0] without looking at the argument count, so each must be registered
    // with one argument.
    addScalar(db, "jet_val", 1, valFn);
    addScalar(db, "jet_str", 1, str);
    addScalar(db, "jet_cstr", 1, cstr);
    addScalar(db, "jet_cint", 1, cint);
    addScalar(db, "jet_clng", 1, clng);
    addScalar(db, "jet_cbyte", 1, cbyte);
    addScalar(db, "jet_cdbl", 1, cdbl);
    addScalar(db, "jet_csng", 1, csng);
    addScalar(db, "jet_ccur", 1, ccur);
    addScalar(db, "jet_cdec", 1, cdec);
    addScalar(db, "jet_cdate", 1, cdate);
    addScalar(db, "jet_cbool", 1, cbool);
    addScalar(db, "jet_isnumeric", 1, isnumeric);
    addScalar(db, "jet_isdate", 1, isdate);
}

} // namespace sorvane::data::jetsql
