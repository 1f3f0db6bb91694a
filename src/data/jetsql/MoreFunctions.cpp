// Functions of Jet's expression service that a query may call and that the
// other groups lack: StrConv, ChrW and AscW, Hex and Oct, the trigonometric
// functions, TimeValue, and CVar/CVDate (Variant conversions, which in a
// query change nothing but a date's text into a date).
#include "data/jetsql/Functions.h"
#include "data/jetsql/Values.h"

#include <cmath>
#include <cstdint>

namespace sorvane::data::jetsql {

namespace {

// StrConv's conversions, as documented; the two of a pair exclude each other.
constexpr long long kUpper = 1, kLower = 2, kProper = 3, kWide = 4, kNarrow = 8;

QString properCase(const QString& s)
{
    QString out = s.toLower();
    bool start = true;
    for (QChar& c : out) {
        if (start && c.isLetter())
            c = c.toUpper();
        // A word begins after a blank, a tab, a line break or a NUL.
        start = c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v' || c == QChar(0);
    }
    return out;
}

// Full-width forms of ASCII (U+FF01 to U+FF5E, U+3000 for the blank), the
// width conversions that Chinese text uses.
QString widen(const QString& s)
{
    QString out = s;
    for (QChar& c : out) {
        if (c.unicode() >= 0x21 && c.unicode() <= 0x7E)
            c = QChar(static_cast<char16_t>(c.unicode() - 0x21 + 0xFF01));
        else if (c == u' ')
            c = QChar(0x3000);
    }
    return out;
}

QString narrow(const QString& s)
{
    QString out = s;
    for (QChar& c : out) {
        if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
            c = QChar(static_cast<char16_t>(c.unicode() - 0xFF01 + 0x21));
        else if (c.unicode() == 0x3000)
            c = QChar(u' ');
    }
    return out;
}

void strconv(sqlite3_context* ctx, int, sqlite3_value** a)
{
    long long conv = 0;
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    if (!wholeArg(ctx, a[1], "StrConv", conv))
        return;
    const long long casing = conv & 3, width = conv & 12;
    // Kana, Unicode and code page conversions (16 and up) have no meaning
    // for a query's text here.
    if (conv < 0 || (conv & ~15LL) || width == 12)
        return resultError(ctx, invalidArgument("StrConv"));
    QString s = valueText(a[0]);
    if (casing == kUpper)
        s = s.toUpper();
    else if (casing == kLower)
        s = s.toLower();
    else if (casing == kProper)
        s = properCase(s);
    if (width == kWide)
        s = widen(s);
    else if (width == kNarrow)
        s = narrow(s);
    resultText(ctx, s);
}

void chrw(sqlite3_context* ctx, int, sqlite3_value** a)
{
    long long code = 0;
    if (!wholeArg(ctx, a[0], "ChrW", code))
        return;
    // -32768 to -1 stand for &H8000 to &HFFFF, as an Integer's bits.
    if (code < -32768 || code > 0xFFFF)
        return resultError(ctx, invalidArgument("ChrW"));
    resultText(ctx, QString(QChar(static_cast<char16_t>(code < 0 ? code + 0x10000 : code))));
}

void ascw(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return resultError(ctx, invalidNull("AscW"));
    const QString s = valueText(a[0]);
    if (s.isEmpty())
        return resultError(ctx, invalidArgument("AscW"));
    // An Integer: code units from &H8000 on are negative.
    sqlite3_result_int(ctx, static_cast<std::int16_t>(s[0].unicode()));
}

// Hex and Oct: the whole number (half to even) in base 16 or 8; a negative
// one as the bits of an Integer when it fits in one, else of a Long.
template <int Base>
void radix(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    long long n = 0;
    if (!wholeArg(ctx, a[0], Base == 16 ? "Hex" : "Oct", n, 4294967295.0))
        return;
    if (n < -2147483648LL)
        return resultError(ctx, overflow(Base == 16 ? "Hex" : "Oct"));
    std::uint64_t bits = static_cast<std::uint64_t>(n);
    if (n < 0)
        bits = n >= -32768 ? static_cast<std::uint16_t>(n) : static_cast<std::uint32_t>(n);
    resultText(ctx, QString::number(static_cast<qulonglong>(bits), Base).toUpper());
}

template <double (*F)(double)>
void trig(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    const auto d = number(a[0]);
    if (!d)
        return resultError(ctx, typeMismatch("Atn"));
    const double r = F(*d);
    if (!std::isfinite(r))
        return resultError(ctx, overflow("Tan"));
    sqlite3_result_double(ctx, r);
}

double atn(double x) { return std::atan(x); }
double sine(double x) { return std::sin(x); }
double cosine(double x) { return std::cos(x); }
double tangent(double x) { return std::tan(x); }

// TimeValue: the time of day of a date or a time text, on Jet's day zero.
void timevalue(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return sqlite3_result_null(ctx);
    auto t = dateValue(a[0]);
    if (!t)
        return resultError(ctx, typeMismatch("TimeValue"));
    t->year = 1899;
    t->month = 12;
    t->day = 30;
    resultDate(ctx, *t);
}

void cvar(sqlite3_context* ctx, int, sqlite3_value** a) { sqlite3_result_value(ctx, a[0]); }

} // namespace

void registerMoreFunctions(sqlite3* db)
{
    addScalar(db, "jet_strconv", -1, strconv); // the third argument, a locale, changes nothing here
    addScalar(db, "jet_chrw", 1, chrw);
    addScalar(db, "jet_ascw", 1, ascw);
    addScalar(db, "jet_hex", 1, radix<16>);
    addScalar(db, "jet_oct", 1, radix<8>);
    addScalar(db, "jet_atn", 1, trig<atn>);
    addScalar(db, "jet_sin", 1, trig<sine>);
    addScalar(db, "jet_cos", 1, trig<cosine>);
    addScalar(db, "jet_tan", 1, trig<tangent>);
    addScalar(db, "jet_timevalue", 1, timevalue);
    addScalar(db, "jet_cvar", 1, cvar);
}

} // namespace sorvane::data::jetsql
