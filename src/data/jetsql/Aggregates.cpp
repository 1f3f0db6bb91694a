// Jet's aggregates where SQLite's differ. Sum and Avg stay exact on
// currency: values with at most four decimals are added as whole
// ten-thousandths in a 128-bit integer, so 200,000 prices add up to the cent
// and beyond; other values fall back to compensated (Neumaier) summation.
#include "data/jetsql/Functions.h"
#include "data/jetsql/Values.h"

#include <cmath>
#include <memory>
#include <utility>

namespace sorvane::data::jetsql {

namespace {

__extension__ typedef __int128 Int128;

// Kept on the heap: SQLite's aggregate context is only 8-byte aligned,
// too little for the 128-bit integer.
struct SumState {
    bool started;
    bool integers; // every value an INTEGER and the sum fits
    bool scaled;   // every value a whole number of ten-thousandths
    sqlite3_int64 intSum;
    Int128 scaledSum;
    double sum, compensation; // Neumaier
    sqlite3_int64 count;
};

SumState* sumState(sqlite3_context* ctx, bool create)
{
    // The context holds only the pointer to the state.
    auto** slot = static_cast<SumState**>(
        sqlite3_aggregate_context(ctx, create ? sizeof(SumState*) : 0)); // NOLINT(bugprone-sizeof-expression)
    if (!slot)
        return nullptr;
    if (!*slot && create)
        *slot = new SumState{};
    return *slot;
}

// Hands the state to the final step, which frees it.
std::unique_ptr<SumState> takeSumState(sqlite3_context* ctx)
{
    auto** slot = static_cast<SumState**>(sqlite3_aggregate_context(ctx, 0));
    if (!slot)
        return nullptr;
    return std::unique_ptr<SumState>(std::exchange(*slot, nullptr));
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
    s->m2 += d * (*v - s->mean);
}

template <bool Sample, bool Root>
void varFinal(sqlite3_context* ctx)
{
    auto* s = static_cast<VarState*>(sqlite3_aggregate_context(ctx, 0));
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
    sqlite3_value* value;
    bool seen;
};

template <bool Last>
void pickStep(sqlite3_context* ctx, int, sqlite3_value** a)
{
    auto* s = static_cast<PickState*>(sqlite3_aggregate_context(ctx, sizeof(PickState)));
    if (!s || (!Last && s->seen))
        return;
    sqlite3_value_free(s->value);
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
    sqlite3_result_value(ctx, s->value);
    sqlite3_value_free(s->value);
    s->value = nullptr;
}

} // namespace

void registerAggregates(sqlite3* db)
{
    addAggregate(db, "jet_sum", sumStep, sumFinal);
    addAggregate(db, "jet_avg", sumStep, avgFinal);
    addAggregate(db, "jet_stdev", varStep, varFinal<true, true>);
    addAggregate(db, "jet_stdevp", varStep, varFinal<false, true>);
    addAggregate(db, "jet_var", varStep, varFinal<true, false>);
    addAggregate(db, "jet_varp", varStep, varFinal<false, false>);
    addAggregate(db, "jet_first", pickStep<false>, pickFinal);
    addAggregate(db, "jet_last", pickStep<true>, pickFinal);
}

} // namespace sorvane::data::jetsql
