// The operators whose Jet meaning SQLite lacks: & (NULL counts as empty), +
// and - on text and dates, / (never integer division), \, Mod, ^.
#include "data/jetsql/Functions.h"
#include "data/jetsql/Values.h"

#include <cmath>
#include <limits>

namespace sorvane::data::jetsql {

namespace {

// Looks at the storage type only, so the text '5' is not a number here even though number() may
// convert it.
bool isNumberType(sqlite3_value* v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

// A date as the data layer stores it: "YYYY-MM-DD HH:MM:SS".
std::optional<CivilDateTime> storedDate(sqlite3_value* v)
{
    // The type is tested first because asking a number for its bytes would convert it to text. The
    // stored form takes 10 + 1 + 8 = 19 bytes, so a date without a time is not recognised.
    if (sqlite3_value_type(v) != SQLITE_TEXT || sqlite3_value_bytes(v) != 19)
        return std::nullopt;
    return fromIsoText(reinterpret_cast<const char*>(sqlite3_value_text(v)));
}

// A binary operator gives NULL when either side is NULL (& aside).
bool eitherNull(sqlite3_context* ctx, sqlite3_value** a)
{
    // True means the result is already set and the operator must return at once.
    if (!isNull(a[0]) && !isNull(a[1]))
        return false;
    sqlite3_result_null(ctx);
    return true;
}

// Both operands as numbers; false, with the type mismatch set, when either
// is none.
bool numberOperands(sqlite3_context* ctx, sqlite3_value* a, sqlite3_value* b, const char* op, double& x, double& y)
{
    // x and y are written only when both conversions succeed.
    const auto dx = number(a);
    const auto dy = number(b);
    if (!dx || !dy) {
        resultError(ctx, typeMismatch(op));
        return false;
    }
    x = *dx;
    y = *dy;
    return true;
}

void divisionByZero(sqlite3_context* ctx) { resultError(ctx, QStringLiteral("被零除。")); }

// a & b & ...: Null only when every operand is.
void concat(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    QString s;
    bool allNull = true;
    for (int i = 0; i < argc; ++i) {
        // The flag is tracked apart from the text, because an empty string & NULL must give an
        // empty string and not NULL.
        allNull = allNull && isNull(a[i]);
        s += valueText(a[i]);
    }
    if (allNull)
        return sqlite3_result_null(ctx);
    resultText(ctx, s);
}

void addNumbers(sqlite3_context* ctx, sqlite3_value* x, sqlite3_value* y, bool subtract, const char* op)
{
    if (sqlite3_value_type(x) == SQLITE_INTEGER && sqlite3_value_type(y) == SQLITE_INTEGER) {
        const sqlite3_int64 a = sqlite3_value_int64(x);
        const sqlite3_int64 b = sqlite3_value_int64(y);
        sqlite3_int64 r = 0;
        const bool over = subtract ? __builtin_sub_overflow(a, b, &r) : __builtin_add_overflow(a, b, &r);
        if (!over) {
            sqlite3_result_int64(ctx, r);
            return;
        }
    }
    double a = 0, b = 0;
    if (!numberOperands(ctx, x, y, op, a, b))
        return;
    const double r = subtract ? a - b : a + b;
    if (isNumberType(x) && isNumberType(y)
        && (sqlite3_value_type(x) == SQLITE_FLOAT || sqlite3_value_type(y) == SQLITE_FLOAT))
        sqlite3_result_double(ctx, r);
    else
        resultNumber(ctx, r);
}

void addDays(sqlite3_context* ctx, const CivilDateTime& d, double days)
{
    // Days may be fractional: 0.5 adds 43200 seconds. Rounding to the nearest second keeps a
    // product just under a whole second from losing one.
    resultDate(ctx, civilFromSeconds(dateSeconds(d) + std::llround(days * 86400.0)));
}

void add(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (eitherNull(ctx, a))
        return;
    const bool textA = sqlite3_value_type(a[0]) == SQLITE_TEXT;
    const bool textB = sqlite3_value_type(a[1]) == SQLITE_TEXT;
    // Comes before any date or number handling, so '1' + '2' is '12', and two stored dates are
    // joined as text as well.
    if (textA && textB) {
        // Text + text joins them in Jet.
        resultText(ctx, text(a[0]) + text(a[1]));
        return;
    }
    // The date may stand on either side of the plus. Text that is no stored date falls through to
    // addNumbers(), where '5' + 3 gives 8.
    if (textA != textB) {
        sqlite3_value* t = textA ? a[0] : a[1];
        sqlite3_value* n = textA ? a[1] : a[0];
        if (auto d = storedDate(t); d && isNumberType(n)) {
            addDays(ctx, *d, sqlite3_value_double(n));
            return;
        }
    }
    addNumbers(ctx, a[0], a[1], false, "+");
}

void sub(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (eitherNull(ctx, a))
        return;
    // Order matters here, unlike in add(): only a date on the left starts date arithmetic.
    if (auto d = storedDate(a[0])) {
        if (isNumberType(a[1])) {
            addDays(ctx, *d, -sqlite3_value_double(a[1]));
            return;
        }
        // 2024-01-02 12:00:00 minus 2024-01-01 00:00:00 is 129600 seconds, which gives 1.5.
        if (auto e = storedDate(a[1])) {
            // date - date: days between them
            sqlite3_result_double(ctx, static_cast<double>(dateSeconds(*d) - dateSeconds(*e)) / 86400.0);
            return;
        }
    }
    addNumbers(ctx, a[0], a[1], true, "-");
}

void divide(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (eitherNull(ctx, a))
        return;
    double x = 0, y = 0;
    if (!numberOperands(ctx, a[0], a[1], "/", x, y))
        return;
    // Tested here because SQLite would otherwise receive an infinity or a NaN instead of an error.
    if (y == 0) {
        divisionByZero(ctx);
        return;
    }
    sqlite3_result_double(ctx, x / y);
}

// \ and Mod round both operands to whole numbers first, as Jet does.
bool wholeOperands(sqlite3_context* ctx, sqlite3_value** a, const char* op, std::int64_t& x, std::int64_t& y)
{
    double dx = 0, dy = 0;
    if (!numberOperands(ctx, a[0], a[1], op, dx, dy))
        return false;
    const double rx = roundHalfEven(dx, 0);
    const double ry = roundHalfEven(dy, 0);
    // The limit lies just below the largest 64-bit integer, about 9.22e18, since casting a larger
    // double is undefined.
    if (std::fabs(rx) > 9.2e18 || std::fabs(ry) > 9.2e18) {
        resultError(ctx, overflow(op));
        return false;
    }
    x = static_cast<std::int64_t>(rx);
    y = static_cast<std::int64_t>(ry);
    // Tested after rounding, so a divisor of 0.4 counts as zero too.
    if (y == 0) {
        divisionByZero(ctx);
        return false;
    }
    return true;
}

void intDivide(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (eitherNull(ctx, a))
        return;
    std::int64_t x = 0, y = 0;
    if (wholeOperands(ctx, a, "\\", x, y))
        sqlite3_result_int64(ctx, (x == std::numeric_limits<std::int64_t>::min() && y == -1) ? x : x / y);
}

void modulo(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (eitherNull(ctx, a))
        return;
    std::int64_t x = 0, y = 0;
    // The remainder takes the sign of the left operand: -7 Mod 3 gives -1. For a divisor of -1 it
    // is always 0 and is given without dividing, as the smallest integer % -1 overflows.
    if (wholeOperands(ctx, a, "Mod", x, y))
        sqlite3_result_int64(ctx, y == -1 ? 0 : x % y);
}

// jet_raise(message): the statement fails with Jet's message.
void raise(sqlite3_context* ctx, int, sqlite3_value** a) { resultError(ctx, text(a[0])); }

void power(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (eitherNull(ctx, a))
        return;
    double x = 0, y = 0;
    if (!numberOperands(ctx, a[0], a[1], "^", x, y))
        return;
    // Zero to a negative power means dividing by zero, so it gets that message rather than the
    // overflow one below.
    if (x == 0 && y < 0) {
        divisionByZero(ctx);
        return;
    }
    // A negative base needs a whole exponent: (-2)^3 gives -8, but (-2)^0.5 has no real value and
    // pow() would return NaN.
    if (x < 0 && y != std::floor(y)) {
        resultError(ctx, invalidArgument("^"));
        return;
    }
    const double r = std::pow(x, y);
    if (!std::isfinite(r)) {
        resultError(ctx, overflow("^"));
        return;
    }
    sqlite3_result_double(ctx, r);
}

} // namespace

void registerOperators(sqlite3* db)
{
    addScalar(db, "jet_concat", -1, concat);
    addScalar(db, "jet_add", 2, add);
    addScalar(db, "jet_sub", 2, sub);
    addScalar(db, "jet_div", 2, divide);
    addScalar(db, "jet_idiv", 2, intDivide);
    addScalar(db, "jet_mod", 2, modulo);
    addScalar(db, "jet_pow", 2, power);
    addScalar(db, "jet_raise", 1, raise);
}

} // namespace sorvane::data::jetsql
