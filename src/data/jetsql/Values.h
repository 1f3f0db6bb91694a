#pragma once
// Reading SQLite values the way Jet functions take their arguments, and
// writing results back. Internal to the Jet functions.
#include "data/core/ExactNumber.h"
#include "data/core/JetDate.h"

#include <QString>
#include <optional>
#include <sqlite3.h>

namespace sorvane::data::jetsql {

using ScalarFn = void (*)(sqlite3_context*, int, sqlite3_value**);
using FinalFn = void (*)(sqlite3_context*);

// Registration helpers; every function is UTF-8 and, unless volatile,
// deterministic. All are innocuous: views over the file may call them.
// SQLite calls each through a guard: whatever the function throws becomes the
// call's error (running out of memory SQLite's own), so no exception ever
// unwinds through sqlite3_step. Throws DataError when SQLite refuses one.
void addScalar(sqlite3* db, const char* name, int args, ScalarFn fn, bool deterministic = true);
void addAggregate(sqlite3* db, const char* name, ScalarFn step, FinalFn final);

// What the guard does with the exception being handled: the call's error.
void reportFailure(sqlite3_context* ctx) noexcept;

inline bool isNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

// Exact numbers reach a function tagged with their type as the value's
// subtype (the translator's jet_tag, or a function that gives an exact
// result): Currency an INTEGER of ten-thousandths, Decimal a BLOB key
// (data/core/ExactNumber.h). The readers below see the value they stand
// for; every other value is what SQLite holds.
enum class Exact { None, Currency, Decimal };
inline constexpr unsigned kCurrencyTag = 'C';
inline constexpr unsigned kDecimalTag = 'D';
Exact exactType(sqlite3_value* v);
// A tagged value's exact value; nullopt for any other.
std::optional<Decimal> exactValue(sqlite3_value* v);
void resultCurrency(sqlite3_context* ctx, std::int64_t tenThousandths);
void resultDecimal(sqlite3_context* ctx, const Decimal& value);
QString text(sqlite3_value* v);
// Text as Jet converts a value to a string: integers plainly, doubles with
// up to 15 significant digits, exact numbers with every digit ("12.5").
QString valueText(sqlite3_value* v);
QString numberText(double d);

// A number from a number or from text that is one (blanks around allowed);
// nullopt for NULL or text that is no number.
std::optional<double> number(sqlite3_value* v);
bool isNumericText(const QString& s, double* out = nullptr);
// A date from ISO text, other date text or a Jet date number.
std::optional<CivilDateTime> dateValue(sqlite3_value* v);

// The Jet date number of a date, linear (no negative-date quirk).
double toSerial(const CivilDateTime& t);

void resultText(sqlite3_context* ctx, const QString& s);
void resultDate(sqlite3_context* ctx, const CivilDateTime& t);
// Jet's Boolean: -1 and 0.
inline void resultBool(sqlite3_context* ctx, bool b) { sqlite3_result_int(ctx, b ? -1 : 0); }
void resultNumber(sqlite3_context* ctx, double d); // an integer when it is one
void resultError(sqlite3_context* ctx, const QString& message);

// A whole-number argument of function f: rounded half to even (or cut
// toward zero when truncate), at most limit in magnitude (a Long unless
// told). False, with the error set, for NULL, no number or out of range.
bool wholeArg(sqlite3_context* ctx, sqlite3_value* v, const char* f, long long& out, double limit = 2147483647.0,
              bool truncate = false);

// Jet's messages for a function that cannot compute its value.
QString typeMismatch(const char* function);
QString invalidArgument(const char* function);
QString overflow(const char* function);
QString invalidNull(const char* function);

// Banker's rounding of the decimal value that a double shows with 15
// significant digits, to `decimals` places (Jet's Round, CInt, CCur).
double roundHalfEven(double value, int decimals);
// The same with halves away from zero (Format's rounding) when !halfEven.
double roundDecimal(double value, int decimals, bool halfEven);

} // namespace sorvane::data::jetsql
