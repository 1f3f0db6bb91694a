// Abs, Int, Fix, Round (half to even, as Jet), Sgn, Sqr, Exp, Log, Rnd.
// Abs, Int, Fix and Round of Currency and Decimal stay exact, of that type.
#include "data/jetsql/Functions.h"
#include "data/jetsql/Values.h"

#include <cmath>
#include <cstdint>

namespace sorvane::data::jetsql {

namespace {

// The argument as a number; NULL gives NULL; text that is no number an error.
std::optional<double> arg(sqlite3_context* ctx, sqlite3_value* v, const char* f)
{
    // An empty return means the SQL result, NULL or an error, is already set; callers must just
    // return and not set another.
    if (isNull(v)) {
        sqlite3_result_null(ctx);
        return std::nullopt;
    }
    auto d = number(v);
    if (!d)
        resultError(ctx, typeMismatch(f));
    return d;
}

bool isInteger(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_INTEGER; }

// An exact value rounded as told to `decimals` places, of its own type.
void exactRounded(sqlite3_context* ctx, sqlite3_value* v, int decimals, Rounding rounding, const char* f)
{
    if (exactType(v) == Exact::Currency) {
        const auto r = currencyRounded(sqlite3_value_int64(v), decimals, rounding);
        if (!r)
            return resultError(ctx, overflow(f));
        return resultCurrency(ctx, *r);
    }
    const auto r = roundedDecimal(exactValue(v).value_or(Decimal{}), decimals, rounding);
    if (!r)
        return resultError(ctx, overflow(f));
    resultDecimal(ctx, *r);
}

void abs(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (exactType(a[0]) == Exact::Currency) {
        if (sqlite3_value_int64(a[0]) == INT64_MIN)
            return resultError(ctx, overflow("Abs"));
        return resultCurrency(ctx, std::llabs(sqlite3_value_int64(a[0])));
    }
    if (exactType(a[0]) == Exact::Decimal) {
        Decimal d = exactValue(a[0]).value_or(Decimal{});
        d.negative = false;
        return resultDecimal(ctx, d);
    }
    if (isInteger(a[0]) && sqlite3_value_int64(a[0]) != INT64_MIN)
        return sqlite3_result_int64(ctx, std::llabs(sqlite3_value_int64(a[0])));
    if (const auto d = arg(ctx, a[0], "Abs"))
        sqlite3_result_double(ctx, std::fabs(*d));
}

template <bool Floor>
void whole(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (exactType(a[0]) != Exact::None)
        return exactRounded(ctx, a[0], 0, Floor ? Rounding::Floor : Rounding::Truncate, Floor ? "Int" : "Fix");
    if (isInteger(a[0]))
        return sqlite3_result_value(ctx, a[0]);
    // A date stays a date: the day at midnight, equal to its date literal.
    if (sqlite3_value_type(a[0]) == SQLITE_TEXT && sqlite3_value_bytes(a[0]) == 19) {
        if (auto t = fromIsoText(reinterpret_cast<const char*>(sqlite3_value_text(a[0])))) {
            t->hour = t->minute = t->second = 0;
            return resultDate(ctx, *t);
        }
    }
    if (const auto d = arg(ctx, a[0], Floor ? "Int" : "Fix"))
        resultNumber(ctx, Floor ? std::floor(*d) : std::trunc(*d));
}

void round(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    long long places = 0;
    if (argc > 1) {
        if (isNull(a[1]))
            return resultError(ctx, invalidNull("Round"));
        const auto p = number(a[1]);
        if (!p)
            return resultError(ctx, typeMismatch("Round"));
        places = static_cast<long long>(roundHalfEven(*p, 0));
        if (places < 0 || places > 15)
            return resultError(ctx, invalidArgument("Round"));
    }
    if (exactType(a[0]) != Exact::None)
        return exactRounded(ctx, a[0], static_cast<int>(places), Rounding::HalfEven, "Round");
    if (isInteger(a[0]))
        return sqlite3_result_value(ctx, a[0]);
    const auto d = arg(ctx, a[0], "Round");
    if (!d)
        return;
    const double r = roundHalfEven(*d, static_cast<int>(places));
    if (places == 0)
        resultNumber(ctx, r);
    else
        sqlite3_result_double(ctx, r);
}

void sgn(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (const auto d = arg(ctx, a[0], "Sgn"))
        sqlite3_result_int(ctx, *d > 0 ? 1 : *d < 0 ? -1 : 0);
}

void sqr(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (const auto d = arg(ctx, a[0], "Sqr")) {
        // The root of a negative number would be NaN, which SQLite turns into NULL without any
        // error.
        if (*d < 0)
            return resultError(ctx, invalidArgument("Sqr"));
        sqlite3_result_double(ctx, std::sqrt(*d));
    }
}

void exp(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (const auto d = arg(ctx, a[0], "Exp")) {
        const double r = std::exp(*d);
        // Arguments above about 709.78 exceed the range of a double and give infinity, reported
        // here as an overflow.
        if (!std::isfinite(r))
            return resultError(ctx, overflow("Exp"));
        sqlite3_result_double(ctx, r);
    }
}

void log(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (const auto d = arg(ctx, a[0], "Log")) {
        // Zero is refused as well, since its logarithm is minus infinity.
        if (*d <= 0)
            return resultError(ctx, invalidArgument("Log"));
        sqlite3_result_double(ctx, std::log(*d));
    }
}

void rnd(sqlite3_context* ctx, int, sqlite3_value**)
{
    // Shifting 64 random bits right by 11 leaves 53, as many as a double holds exactly. Dividing
    // by 2^53 gives a value from 0 up to but not including 1. The argument is not read.
    std::uint64_t bits = 0;
    sqlite3_randomness(sizeof bits, &bits);
    sqlite3_result_double(ctx, static_cast<double>(bits >> 11) / 9007199254740992.0);
}

} // namespace

void registerMathFunctions(sqlite3* db)
{
    addScalar(db, "jet_abs", 1, abs);
    addScalar(db, "jet_int", 1, whole<true>);
    addScalar(db, "jet_fix", 1, whole<false>);
    // Registered for any count because round() reads argc itself; it relies on at least one
    // argument, which the function table demands.
    addScalar(db, "jet_round", -1, round);
    addScalar(db, "jet_sgn", 1, sgn);
    addScalar(db, "jet_sqr", 1, sqr);
    addScalar(db, "jet_exp", 1, exp);
    addScalar(db, "jet_log", 1, log);
    // Two registrations, because Rnd may be written with or without an argument.
    addScalar(db, "jet_rnd", 0, rnd, false);
    addScalar(db, "jet_rnd", 1, rnd, false);
}

} // namespace sorvane::data::jetsql
