// Jet's aggregates where SQLite's differ. Sum and Avg of plain numbers stay
// exact on values with at most four decimals, added as whole
// ten-thousandths in a 128-bit integer; other values fall back to
// compensated (Neumaier) summation. Sum and Avg of Currency and Decimal
// (jet_sumc, jet_avgc, jet_sumd, jet_avgd) read the stored values and add
// them exactly; their results are of the same type, an average rounded half
// to even to what the type holds.
#include "data/jetsql/Functions.h"
#include "data/jetsql/Values.h"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace sorvane::data::jetsql {

namespace {

// Kept on the heap: SQLite's aggregate context is only 8-byte aligned,
// too little for the 128-bit integer.
struct SumState {
    bool started;
    bool integers; // every value an INTEGER and the sum fits
    bool scaled;   // every value a whole number of ten-thousandths
    // Holds a wrapped value after an overflow, and is read only while integers is true.
    sqlite3_int64 intSum;
    // Misses values once scaled is false, and is read only while that is true.
    Int128 scaledSum;
    double sum, compensation; // Neumaier
    sqlite3_int64 count;
};

template <typename State>
State* heapState(sqlite3_context* ctx, bool create)
{
    // The context holds only the pointer to the state.
    auto** slot = static_cast<State**>(
        sqlite3_aggregate_context(ctx, create ? sizeof(State*) : 0)); // NOLINT(bugprone-sizeof-expression)
    if (!slot)
        return nullptr;
    if (!*slot && create)
        *slot = new State{};
    return *slot;
}

// Hands the state to the final step, which frees it.
template <typename State>
std::unique_ptr<State> takeState(sqlite3_context* ctx)
{
    auto** slot = static_cast<State**>(sqlite3_aggregate_context(ctx, 0));
    if (!slot)
        return nullptr;
    return std::unique_ptr<State>(std::exchange(*slot, nullptr));
}

SumState* sumState(sqlite3_context* ctx, bool create) { return heapState<SumState>(ctx, create); }
std::unique_ptr<SumState> takeSumState(sqlite3_context* ctx) { return takeState<SumState>(ctx); }

// Sum and Avg of Currency (ten-thousandths) and Decimal (keys).
struct ExactSum {
    Int128 units = 0;
    Decimal decimal;
    sqlite3_int64 count = 0;
};

void currencySumStep(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return;
    if (sqlite3_value_type(a[0]) != SQLITE_INTEGER)
        return resultError(ctx, typeMismatch("Sum"));
    ExactSum* s = heapState<ExactSum>(ctx, true);
    if (!s)
        return sqlite3_result_error_nomem(ctx);
    s->units += sqlite3_value_int64(a[0]);
    ++s->count;
}

void currencySumFinal(sqlite3_context* ctx)
{
    const auto s = takeState<ExactSum>(ctx);
    if (!s || s->count == 0)
        return sqlite3_result_null(ctx);
    if (s->units > std::numeric_limits<std::int64_t>::max() || s->units < std::numeric_limits<std::int64_t>::min())
        return resultError(ctx, overflow("Sum"));
    resultCurrency(ctx, static_cast<std::int64_t>(s->units));
}

void currencyAvgFinal(sqlite3_context* ctx)
{
    const auto s = takeState<ExactSum>(ctx);
    if (!s || s->count == 0)
        return sqlite3_result_null(ctx);
    // The mean of values of one range is in that range; half to even.
    Int128 q = s->units / s->count;
    const Int128 r = s->units % s->count;
    const Int128 twice = (r < 0 ? -r : r) * 2;
    if (twice > s->count || (twice == s->count && (q % 2 != 0)))
        q += s->units < 0 ? -1 : 1;
    resultCurrency(ctx, static_cast<std::int64_t>(q));
}

void decimalSumStep(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return;
    if (sqlite3_value_type(a[0]) != SQLITE_BLOB)
        return resultError(ctx, typeMismatch("Sum"));
    ExactSum* s = heapState<ExactSum>(ctx, true);
    if (!s)
        return sqlite3_result_error_nomem(ctx);
    const auto v = decimalOfKey(
        std::string_view(static_cast<const char*>(sqlite3_value_blob(a[0])), std::size_t(sqlite3_value_bytes(a[0]))));
    const auto sum = v ? addDecimals(s->decimal, *v) : std::nullopt;
    if (!sum)
        return resultError(ctx, overflow("Sum"));
    s->decimal = *sum;
    ++s->count;
}

void decimalSumFinal(sqlite3_context* ctx)
{
    const auto s = takeState<ExactSum>(ctx);
    if (!s || s->count == 0)
        return sqlite3_result_null(ctx);
    resultDecimal(ctx, s->decimal);
}

void decimalAvgFinal(sqlite3_context* ctx)
{
    const auto s = takeState<ExactSum>(ctx);
    if (!s || s->count == 0)
        return sqlite3_result_null(ctx);
    const auto mean = divideDecimals(s->decimal, Decimal::ofInteger(s->count));
    if (!mean)
        return resultError(ctx, overflow("Avg"));
    resultDecimal(ctx, *mean);
}

void sumStep(sqlite3_context* ctx, int, sqlite3_value** a)
{
    if (isNull(a[0]))
        return;
    SumState* s = sumState(ctx, true);
    if (!s)
        return sqlite3_result_error_nomem(ctx);
    if (!s->started) {
        s->started = true;
        s->integers = true;
        s->scaled = true;
    }
    double v = 0;
    if (sqlite3_value_type(a[0]) == SQLITE_INTEGER) {
        const sqlite3_int64 i = sqlite3_value_int64(a[0]);
        if (s->integers && __builtin_add_overflow(s->intSum, i, &s->intSum))
            s->integers = false;
        s->scaledSum += static_cast<Int128>(i) * 10000;
        v = static_cast<double>(i);
    } else {
        s->integers = false;
        const auto n = sqlite3_value_type(a[0]) == SQLITE_FLOAT ? std::optional<double>(sqlite3_value_double(a[0]))
                                                                : std::optional<double>();
        double parsed = 0;
        if (n)
            v = *n;
        else if (sqlite3_value_type(a[0]) == SQLITE_TEXT && isNumericText(text(a[0]), &parsed))
            v = parsed;
        else {
            resultError(ctx, typeMismatch("Sum"));
            return;
        }
        if (s->scaled) {
            const double t = v * 10000.0;
            const double r = std::nearbyint(t);
            if (std::fabs(r) < 9.0e18 && std::fabs(t - r) <= 1e-6 * std::max(1.0, std::fabs(t))
                && std::fabs(t - r) < 0.01)
                s->scaledSum += static_cast<Int128>(static_cast<long long>(r));
            else
                s->scaled = false;
        }
    }
    // Neumaier's compensated sum, for values that are not currency-like.
    const double t = s->sum + v;
    if (std::fabs(s->sum) >= std::fabs(v))
        s->compensation += (s->sum - t) + v;
    else
        s->compensation += (v - t) + s->sum;
    s->sum = t;
    ++s->count;
}

long double sumOf(const SumState& s)
{
    // 0.1 and 0.2 were added as 1000 and 2000, so the result is 0.3, where adding the doubles
    // gives 0.30000000000000004.
    if (s.scaled)
        return static_cast<long double>(s.scaledSum) / 10000.0L;
    return static_cast<long double>(s.sum) + s.compensation;
}

void sumFinal(sqlite3_context* ctx)
{
    const auto s = takeSumState(ctx);
    if (!s || !s->started) {
        sqlite3_result_null(ctx);
        return;
    }
    if (s->integers)
        sqlite3_result_int64(ctx, s->intSum);
    else
        sqlite3_result_double(ctx, static_cast<double>(sumOf(*s)));
}

void avgFinal(sqlite3_context* ctx)
{
    const auto s = takeSumState(ctx);
    if (!s || !s->started || s->count == 0) {
        sqlite3_result_null(ctx);
        return;
    }
    const long double total = s->integers ? static_cast<long double>(s->intSum) : sumOf(*s);
    sqlite3_result_double(ctx, static_cast<double>(total / static_cast<long double>(s->count)));
}

// Welford's running mean and sum of squared differences.
struct VarState {
    sqlite3_int64 n;
    double mean, m2;
};

void varStep(sqlite3_context* ctx, int, sqlite3_value** a)
{
    auto* s = static_cast<VarState*>(sqlite3_aggregate_context(ctx, sizeof(VarState)));
    if (!s || isNull(a[0]))
        return;
    const auto v = number(a[0]);
    if (!v) {
        resultError(ctx, typeMismatch("StDev/Var"));
        return;
    }
    ++s->n;
    const double d = *v - s->mean;
    s->mean += d / static_cast<double>(s->n);
    // One factor uses the old mean, the other the new. For 2 and 4 the mean goes 2, 3 and m2 goes
    // 0, 2, so the sample variance is 2 / 1 = 2 and the population variance 2 / 2 = 1.
    s->m2 += d * (*v - s->mean);
}

template <bool Sample, bool Root>
void varFinal(sqlite3_context* ctx)
{
    auto* s = static_cast<VarState*>(sqlite3_aggregate_context(ctx, 0));
    // A sample of one value would divide by zero, so it gives NULL.
    const sqlite3_int64 need = Sample ? 2 : 1;
    if (!s || s->n < need) {
        sqlite3_result_null(ctx);
        return;
    }
    const double var = s->m2 / static_cast<double>(Sample ? s->n - 1 : s->n);
    sqlite3_result_double(ctx, Root ? std::sqrt(var) : var);
}

// First and Last: the value of the first or last row, NULL included.
struct PickState {
    // An owned copy. A NULL row is held as a value object too, so a null pointer means that
    // nothing was kept.
    sqlite3_value* value;
    bool seen;
};

// First and last follow the order in which SQLite delivers the rows; no order is imposed here.
template <bool Last>
void pickStep(sqlite3_context* ctx, int, sqlite3_value** a)
{
    auto* s = static_cast<PickState*>(sqlite3_aggregate_context(ctx, sizeof(PickState)));
    if (!s || (!Last && s->seen))
        return;
    sqlite3_value_free(s->value);
    // The argument is valid only during this call, so it is duplicated.
    s->value = sqlite3_value_dup(a[0]);
    s->seen = true;
}

void pickFinal(sqlite3_context* ctx)
{
    auto* s = static_cast<PickState*>(sqlite3_aggregate_context(ctx, 0));
    if (!s || !s->value) {
        sqlite3_result_null(ctx);
        return;
    }
    // SQLite copies the value here, so ours can be freed right after.
    sqlite3_result_value(ctx, s->value);
    sqlite3_value_free(s->value);
    s->value = nullptr;
}

} // namespace

void registerAggregates(sqlite3* db)
{
    addAggregate(db, "jet_sum", sumStep, sumFinal);
    addAggregate(db, "jet_avg", sumStep, avgFinal);
    addAggregate(db, "jet_sumc", currencySumStep, currencySumFinal);
    addAggregate(db, "jet_avgc", currencySumStep, currencyAvgFinal);
    addAggregate(db, "jet_sumd", decimalSumStep, decimalSumFinal);
    addAggregate(db, "jet_avgd", decimalSumStep, decimalAvgFinal);
    addAggregate(db, "jet_stdev", varStep, varFinal<true, true>);
    addAggregate(db, "jet_stdevp", varStep, varFinal<false, true>);
    addAggregate(db, "jet_var", varStep, varFinal<true, false>);
    addAggregate(db, "jet_varp", varStep, varFinal<false, false>);
    addAggregate(db, "jet_first", pickStep<false>, pickFinal);
    addAggregate(db, "jet_last", pickStep<true>, pickFinal);
}

} // namespace sorvane::data::jetsql
