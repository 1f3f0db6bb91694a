#include "data/jetsql/Values.h"

#include "data/core/DataError.h"
#include "data/core/NumberText.h"
#include "data/jetsql/DateText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace sorvane::data::jetsql {

void reportFailure(sqlite3_context* ctx) noexcept
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        sqlite3_result_error_nomem(ctx);
    } catch (const std::exception& e) {
        // A DataError's what() is its message in UTF-8: nothing to allocate here.
        sqlite3_result_error(ctx, e.what(), -1);
    } catch (...) {
        sqlite3_result_error(ctx, "函数内部错误", -1);
    }
}

namespace {

struct Aggregate {
    ScalarFn step;
    FinalFn final;
};

void guardedScalar(sqlite3_context* ctx, int argc, sqlite3_value** argv) noexcept
{
    try {
        (*static_cast<ScalarFn*>(sqlite3_user_data(ctx)))(ctx, argc, argv);
    } catch (...) {
        reportFailure(ctx);
    }
}

void guardedStep(sqlite3_context* ctx, int argc, sqlite3_value** argv) noexcept
{
    try {
        static_cast<Aggregate*>(sqlite3_user_data(ctx))->step(ctx, argc, argv);
    } catch (...) {
        reportFailure(ctx);
    }
}

void guardedFinal(sqlite3_context* ctx) noexcept
{
    try {
        static_cast<Aggregate*>(sqlite3_user_data(ctx))->final(ctx);
    } catch (...) {
        reportFailure(ctx);
    }
}

void registered(int rc, const char* name)
{
    if (rc != SQLITE_OK)
        throw DataError(QStringLiteral("无法为查询注册函数 %1").arg(QString::fromLatin1(name)));
}

} // namespace

void addScalar(sqlite3* db, const char* name, int args, ScalarFn fn, bool deterministic)
{
    const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | (deterministic ? SQLITE_DETERMINISTIC : 0);
    // SQLite owns the copy from here on, also when the registration fails.
    auto* held = new ScalarFn(fn);
    registered(sqlite3_create_function_v2(db, name, args, flags, held, guardedScalar, nullptr, nullptr,
                                          [](void* p) { delete static_cast<ScalarFn*>(p); }),
               name);
}

void addAggregate(sqlite3* db, const char* name, ScalarFn step, FinalFn final)
{
    const int flags = SQLITE_UTF8 | SQLITE_INNOCUOUS | SQLITE_DETERMINISTIC;
    auto* held = new Aggregate{step, final};
    registered(sqlite3_create_function_v2(db, name, 1, flags, held, nullptr, guardedStep, guardedFinal,
                                          [](void* p) { delete static_cast<Aggregate*>(p); }),
               name);
}

Exact exactType(sqlite3_value* v)
{
    const unsigned tag = sqlite3_value_subtype(v);
    if (tag == kCurrencyTag && sqlite3_value_type(v) == SQLITE_INTEGER)
        return Exact::Currency;
    if (tag == kDecimalTag && sqlite3_value_type(v) == SQLITE_BLOB)
        return Exact::Decimal;
    return Exact::None;
}

std::optional<Decimal> exactValue(sqlite3_value* v)
{
    switch (exactType(v)) {
    case Exact::Currency: return Decimal::ofCurrency(sqlite3_value_int64(v));
    case Exact::Decimal:
        return decimalOfKey(
            std::string_view(static_cast<const char*>(sqlite3_value_blob(v)), std::size_t(sqlite3_value_bytes(v))));
    case Exact::None: break;
    }
    return std::nullopt;
}

void resultCurrency(sqlite3_context* ctx, std::int64_t tenThousandths)
{
    sqlite3_result_int64(ctx, tenThousandths);
    sqlite3_result_subtype(ctx, kCurrencyTag);
}

void resultDecimal(sqlite3_context* ctx, const Decimal& value)
{
    const std::string key = decimalKey(value);
    sqlite3_result_blob(ctx, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_result_subtype(ctx, kDecimalTag);
}

QString text(sqlite3_value* v)
{
    if (const auto d = exactValue(v))
        return QString::fromStdString(decimalText(*d));
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

QString numberText(double d)
{
    if (d == 0)
        return QStringLiteral("0");
    // printf's %.15G: up to 15 significant digits, an upper-case exponent.
    return QString::fromStdString(cNumber(d, std::chars_format::general, 15)).toUpper();
}

QString valueText(sqlite3_value* v)
{
    if (const auto d = exactValue(v))
        return QString::fromStdString(decimalText(*d));
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return numberText(sqlite3_value_double(v));
    case SQLITE_NULL: return {};
    default: return text(v);
    }
}

bool isNumericText(const QString& raw, double* out)
{
    const QString s = raw.trimmed();
    if (s.isEmpty())
        return false;
    bool ok = false;
    const double d = s.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    if (out)
        *out = d;
    return true;
}

std::optional<double> number(sqlite3_value* v)
{
    switch (exactType(v)) {
    case Exact::Currency: return currencyToDouble(sqlite3_value_int64(v));
    case Exact::Decimal: return decimalToDouble(exactValue(v).value_or(Decimal{}));
    case Exact::None: break;
    }
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return static_cast<double>(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return sqlite3_value_double(v);
    case SQLITE_TEXT: {
        double d = 0;
        if (isNumericText(text(v), &d))
            return d;
        // A date counts as its date number, as in Jet.
        if (auto t = parseDateText(text(v)))
            return toSerial(*t);
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

std::optional<CivilDateTime> dateValue(sqlite3_value* v)
{
    switch (exactType(v) != Exact::None ? SQLITE_FLOAT : sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        const double d = number(v).value_or(0.0);
        if (!std::isfinite(d) || d < -657434.0 || d >= 2958466.0)
            return std::nullopt;
        return fromJetDouble(d);
    }
    case SQLITE_TEXT: return parseDateText(text(v));
    default: return std::nullopt;
    }
}

double toSerial(const CivilDateTime& t) { return static_cast<double>(dateSeconds(t)) / 86400.0; }

void resultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, as u dies on return. A null QString becomes
    // empty text, not SQL NULL.
    sqlite3_result_text(ctx, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
}

void resultDate(sqlite3_context* ctx, const CivilDateTime& t)
{
    if (!isValidCivil(t)) {
        resultError(ctx, QStringLiteral("日期超出范围（应在 100 年至 9999 年之间）。"));
        return;
    }
    const std::string s = toIsoText(t);
    sqlite3_result_text(ctx, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

void resultNumber(sqlite3_context* ctx, double d)
{
    // Below 9.0e15, under 2^53, whole doubles are exact and fit the 64-bit cast.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
        sqlite3_result_int64(ctx, static_cast<sqlite3_int64>(d));
    else
        sqlite3_result_double(ctx, d);
}

void resultError(sqlite3_context* ctx, const QString& message)
{
    const QByteArray u = message.toUtf8();
    sqlite3_result_error(ctx, u.constData(), static_cast<int>(u.size()));
}

bool wholeArg(sqlite3_context* ctx, sqlite3_value* v, const char* f, long long& out, double limit, bool truncate)
{
    // Tested ahead of number(), which gives nullopt for NULL too, so that NULL gets its own
    // message.
    if (isNull(v)) {
        resultError(ctx, invalidNull(f));
        return false;
    }
    const auto d = number(v);
    if (!d) {
        resultError(ctx, typeMismatch(f));
        return false;
    }
    // The limit applies after rounding: with the default, 2147483647.4 passes but 2147483647.5
    // rounds to 2147483648 and overflows. An infinity also ends there, before the cast.
    const double r = truncate ? std::trunc(*d) : roundHalfEven(*d, 0);
    if (std::fabs(r) > limit) {
        resultError(ctx, overflow(f));
        return false;
    }
    out = static_cast<long long>(r);
    return true;
}

QString typeMismatch(const char* f) { return QStringLiteral("%1 中的类型不匹配。").arg(QString::fromLatin1(f)); }

QString invalidArgument(const char* f)
{
    return QStringLiteral("%1 的参数无效：无效的过程调用或参数。").arg(QString::fromLatin1(f));
}

QString overflow(const char* f) { return QStringLiteral("%1 溢出：值超出了类型的范围。").arg(QString::fromLatin1(f)); }

QString invalidNull(const char* f) { return QStringLiteral("%1 中无效使用了 Null。").arg(QString::fromLatin1(f)); }

double roundHalfEven(double value, int decimals) { return roundDecimal(value, decimals, true); }

double roundDecimal(double value, int decimals, bool halfEven)
{
    if (!std::isfinite(value))
        return value;
    // Work on the 15 significant digits that Jet shows for a double, so that
    // 2.5 and 0.125 are the exact halves the user sees.
    const std::string text = cNumber(std::fabs(value), std::chars_format::scientific, 14);
    const char* buf = text.c_str(); // d.dddddddddddddde[+-]xx
    char digits[16];
    digits[0] = buf[0];
    std::memcpy(digits + 1, buf + 2, 14);
    digits[15] = 0;
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    // Digit index (0-based in digits) of the last kept digit.
    const int keep = exponent + decimals; // digits[0..keep] are kept
    if (keep >= 14)
        return value;
    const double sign = value < 0 ? -1.0 : 1.0;
    if (keep < -1)
        return 0.0 * sign;
    const int next = keep + 1;
    bool roundUp = false;
    if (digits[next] > '5') {
        roundUp = true;
    } else if (digits[next] == '5') {
        bool rest = false;
        for (int i = next + 1; i < 15; ++i)
            rest = rest || digits[i] != '0';
        const bool lastOdd = keep >= 0 && ((digits[keep] - '0') % 2 == 1);
        roundUp = !halfEven || rest || lastOdd;
    }
    double kept = 0;
    for (int i = 0; i <= keep; ++i)
        kept = kept * 10 + (digits[i] - '0');
    if (roundUp)
        kept += 1;
    // kept holds the value times 10^(keep - exponent) = 10^decimals.
    const double result = decimals >= 0 ? kept / std::pow(10.0, decimals) : kept * std::pow(10.0, -decimals);
    return sign * result;
}

} // namespace sorvane::data::jetsql
