// What the translator writes where exact numbers take part (see JetSql.h):
//
//   jet_tag('C' | 'D', x)      x marked as Currency or Decimal for a function
//   jet_plain('C' | 'D', x)    x as a double
//   jet_arith('opAB', a, b)    a op b, A and B the operands' types (P, C, D);
//                              op one of + - * / \ M ^, or n (negation, one
//                              operand). Currency and Decimal results are
//                              tagged.
//   jet_bound('mTS', x)        x (of type S) in type T to compare with it:
//                              m = e gives x itself when T holds it exactly
//                              and else a value equal to none of T's, f and c
//                              the greatest of T's below and the least above
//                              x (Currency only; beyond the range a double
//                              beyond every value). A double compares as
//                              the number it shows (15 significant digits).
//
// Jet's arithmetic: + - and * with Currency are Currency, with Decimal
// Decimal. A double meets Currency with its exact binary value (the result
// rounded half to even to four decimals) and Decimal with its 15 significant
// digits; whole numbers and number text exactly. Beyond the range is Jet's
// overflow.
#include "data/core/NumberText.h"
#include "data/jetsql/Functions.h"
#include "data/jetsql/Values.h"

#include <cmath>
#include <limits>
#include <string_view>

namespace sorvane::data::jetsql {

namespace {

enum class Type { Plain, Currency, Decimal };

Type typeOf(char code) { return code == 'C' ? Type::Currency : code == 'D' ? Type::Decimal : Type::Plain; }

// One operand as its type holds it.
struct Operand {
    Type type = Type::Plain;
    std::int64_t units = 0; // Currency
    Decimal decimal;        // Decimal, or number text
    enum class Plain { Integer, Double, Text } plain = Plain::Integer;
    std::int64_t integer = 0;
    double real = 0;
};

Decimal keyValue(sqlite3_value* v)
{
    return decimalOfKey(
               std::string_view(static_cast<const char*>(sqlite3_value_blob(v)), std::size_t(sqlite3_value_bytes(v))))
        .value_or(Decimal{});
}

// False, with the error set, for a value that is no number.
bool readOperand(sqlite3_context* ctx, sqlite3_value* v, Type type, const char* op, Operand& out)
{
    out.type = type;
    const int storage = sqlite3_value_type(v);
    switch (type) {
    case Type::Currency:
        if (storage == SQLITE_INTEGER) {
            out.units = sqlite3_value_int64(v);
            return true;
        }
        break;
    case Type::Decimal:
        if (storage == SQLITE_BLOB) {
            out.decimal = keyValue(v);
            return true;
        }
        break;
    case Type::Plain:
        if (storage == SQLITE_INTEGER) {
            out.plain = Operand::Plain::Integer;
            out.integer = sqlite3_value_int64(v);
            return true;
        }
        if (storage == SQLITE_FLOAT) {
            out.plain = Operand::Plain::Double;
            out.real = sqlite3_value_double(v);
            return true;
        }
        if (storage == SQLITE_TEXT) {
            const QString s = text(v).trimmed();
            if (const auto d = parseDecimal(s.toStdString())) {
                out.plain = Operand::Plain::Text;
                out.decimal = *d;
                return true;
            }
            // A date counts as its date number, as in Jet.
            if (const auto n = number(v)) {
                out.plain = Operand::Plain::Double;
                out.real = *n;
                return true;
            }
        }
        break;
    }
    resultError(ctx, typeMismatch(op));
    return false;
}

double asDouble(const Operand& o)
{
    switch (o.type) {
    case Type::Currency: return currencyToDouble(o.units);
    case Type::Decimal: return decimalToDouble(o.decimal);
    case Type::Plain: break;
    }
    switch (o.plain) {
    case Operand::Plain::Integer: return double(o.integer);
    case Operand::Plain::Double: return o.real;
    case Operand::Plain::Text: return decimalToDouble(o.decimal);
    }
    return 0;
}

std::optional<std::int64_t> asCurrency(const Operand& o)
{
    switch (o.type) {
    case Type::Currency: return o.units;
    case Type::Decimal: return currencyOfDecimal(o.decimal);
    case Type::Plain: break;
    }
    switch (o.plain) {
    case Operand::Plain::Integer: return currencyTimesInteger(o.integer, kCurrencyUnit);
    case Operand::Plain::Double: return currencyOfDouble(o.real);
    case Operand::Plain::Text: return currencyOfDecimal(o.decimal);
    }
    return std::nullopt;
}

std::optional<Decimal> asDecimal(const Operand& o)
{
    switch (o.type) {
    case Type::Currency: return Decimal::ofCurrency(o.units);
    case Type::Decimal: return o.decimal;
    case Type::Plain: break;
    }
    switch (o.plain) {
    case Operand::Plain::Integer: return Decimal::ofInteger(o.integer);
    case Operand::Plain::Double: return decimalOfDouble(o.real);
    case Operand::Plain::Text: return o.decimal;
    }
    return std::nullopt;
}

// A whole number for \ and Mod: rounded half to even, as Jet does.
std::optional<std::int64_t> asWhole(const Operand& o)
{
    if (o.type == Type::Plain && o.plain == Operand::Plain::Integer)
        return o.integer;
    if (o.type == Type::Plain && o.plain == Operand::Plain::Double) {
        const double r = roundHalfEven(o.real, 0);
        if (!std::isfinite(r) || std::fabs(r) > 9.2e18)
            return std::nullopt;
        return static_cast<std::int64_t>(r);
    }
    if (o.type == Type::Currency) {
        const auto r = currencyRounded(o.units, 0, Rounding::HalfEven);
        return r ? std::optional<std::int64_t>(*r / kCurrencyUnit) : std::nullopt;
    }
    const auto d = asDecimal(o);
    const auto r = d ? roundedDecimal(*d, 0, Rounding::HalfEven) : std::nullopt;
    if (!r || r->coefficient > UInt128(std::numeric_limits<std::int64_t>::max()))
        return std::nullopt;
    return r->negative ? -static_cast<std::int64_t>(r->coefficient) : static_cast<std::int64_t>(r->coefficient);
}

const char* opName(char op)
{
    switch (op) {
    case '+': return "+";
    case '-': return "-";
    case '*': return "*";
    case '/': return "/";
    case '\\': return "\\";
    case 'M': return "Mod";
    case '^': return "^";
    default: return "-";
    }
}

void currencyResult(sqlite3_context* ctx, const std::optional<std::int64_t>& r)
{
    if (!r)
        return resultError(ctx, overflow("Currency"));
    resultCurrency(ctx, *r);
}

void decimalResult(sqlite3_context* ctx, const std::optional<Decimal>& r)
{
    if (!r)
        return resultError(ctx, overflow("Decimal"));
    resultDecimal(ctx, *r);
}

void currencyArith(sqlite3_context* ctx, char op, const Operand& a, const Operand& b)
{
    if (op == '*') {
        // The Currency side times the other one, as exactly as it is.
        const Operand& c = a.type == Type::Currency ? a : b;
        const Operand& o = a.type == Type::Currency ? b : a;
        if (o.type == Type::Currency)
            return currencyResult(ctx, currencyTimesCurrency(c.units, o.units));
        switch (o.plain) {
        case Operand::Plain::Integer: return currencyResult(ctx, currencyTimesInteger(c.units, o.integer));
        case Operand::Plain::Double: return currencyResult(ctx, currencyTimesDouble(c.units, o.real));
        case Operand::Plain::Text: {
            const auto p = multiplyDecimals(Decimal::ofCurrency(c.units), o.decimal);
            return currencyResult(ctx, p ? currencyOfDecimal(*p) : std::nullopt);
        }
        }
    }
    const auto x = asCurrency(a), y = asCurrency(b);
    if (!x || !y)
        return resultError(ctx, overflow("Currency"));
    currencyResult(ctx, op == '+' ? currencyAdd(*x, *y) : currencySubtract(*x, *y));
}

void decimalArith(sqlite3_context* ctx, char op, const Operand& a, const Operand& b)
{
    const auto x = asDecimal(a), y = asDecimal(b);
    if (!x || !y)
        return resultError(ctx, overflow("Decimal"));
    switch (op) {
    case '+': return decimalResult(ctx, addDecimals(*x, *y));
    case '-': return decimalResult(ctx, subtractDecimals(*x, *y));
    case '*': return decimalResult(ctx, multiplyDecimals(*x, *y));
    default:
        if (y->isZero())
            return resultError(ctx, QStringLiteral("被零除。"));
        return decimalResult(ctx, divideDecimals(*x, *y));
    }
}

void plainArith(sqlite3_context* ctx, char op, const Operand& a, const Operand& b)
{
    if (op == '\\' || op == 'M') {
        const auto x = asWhole(a), y = asWhole(b);
        if (!x || !y)
            return resultError(ctx, overflow(opName(op)));
        if (*y == 0)
            return resultError(ctx, QStringLiteral("被零除。"));
        if (op == 'M')
            return sqlite3_result_int64(ctx, *y == -1 ? 0 : *x % *y);
        return sqlite3_result_int64(ctx, (*x == std::numeric_limits<std::int64_t>::min() && *y == -1) ? *x : *x / *y);
    }
    const double x = asDouble(a), y = asDouble(b);
    if (op == '/') {
        if (y == 0)
            return resultError(ctx, QStringLiteral("被零除。"));
        return sqlite3_result_double(ctx, x / y);
    }
    // ^
    if (x == 0 && y < 0)
        return resultError(ctx, QStringLiteral("被零除。"));
    if (x < 0 && y != std::floor(y))
        return resultError(ctx, invalidArgument("^"));
    const double r = std::pow(x, y);
    if (!std::isfinite(r))
        return resultError(ctx, overflow("^"));
    sqlite3_result_double(ctx, r);
}

void arith(sqlite3_context* ctx, int argc, sqlite3_value** a)
{
    // The codes are ASCII, read as they are: a text object per row cost
    // as much as the arithmetic.
    const auto* raw = reinterpret_cast<const char*>(sqlite3_value_text(a[0]));
    const std::string_view codes(raw ? raw : "", raw ? std::size_t(sqlite3_value_bytes(a[0])) : 0);
    if (codes.size() != (argc == 2 ? 2u : 3u) || argc < 2)
        return resultError(ctx, QStringLiteral("算术运算的内部写法无效"));
    const char op = codes[0];
    const Type ta = typeOf(codes[1]);
    for (int i = 1; i < argc; ++i)
        if (isNull(a[i]))
            return sqlite3_result_null(ctx);
    Operand x;
    if (!readOperand(ctx, a[1], ta, opName(op), x))
        return;
    if (op == 'n') {
        if (ta == Type::Currency)
            return currencyResult(ctx, currencySubtract(0, x.units));
        Decimal d = x.decimal;
        d.negative = !d.negative && !d.isZero();
        return resultDecimal(ctx, d);
    }
    Operand y;
    if (argc != 3 || !readOperand(ctx, a[2], typeOf(codes[2]), opName(op), y))
        return;
    const bool decimal = x.type == Type::Decimal || y.type == Type::Decimal;
    const bool currency = x.type == Type::Currency || y.type == Type::Currency;
    if (op == '+' || op == '-' || op == '*') {
        if (decimal)
            return decimalArith(ctx, op, x, y);
        if (currency)
            return currencyArith(ctx, op, x, y);
    }
    if (op == '/' && decimal)
        return decimalArith(ctx, op, x, y);
    plainArith(ctx, op, x, y);
}

// Beyond every Currency value, above or below.
void beyond(sqlite3_context* ctx, bool above) { sqlite3_result_double(ctx, above ? 1e19 : -1e19); }

// A Currency value to compare with: see the head of the file. A double is
// compared as the number it shows, its 15 significant digits (as with a
// Decimal): 1234.5678 equals the Currency value 1234.5678.
void boundCurrency(sqlite3_context* ctx, char mode, std::optional<Decimal> d, std::optional<double> real, bool above)
{
    const Rounding r = mode == 'f' ? Rounding::Floor : mode == 'c' ? Rounding::Ceiling : Rounding::HalfEven;
    if (real) {
        if (std::isnan(*real))
            return sqlite3_result_null(ctx);
        d = decimalOfDouble(*real);
        above = *real > 0;
    }
    if (!d) { // beyond Decimal's range
        if (mode == 'e')
            return sqlite3_result_double(ctx, 0.5);
        return beyond(ctx, above);
    }
    const auto rounded = roundedDecimal(*d, 4, mode == 'e' ? Rounding::Floor : r);
    const auto units = rounded ? currencyOfDecimal(*rounded) : std::nullopt;
    if (mode == 'e') {
        if (units && compareDecimals(*rounded, *d) == 0)
            return sqlite3_result_int64(ctx, *units);
        return sqlite3_result_double(ctx, 0.5);
    }
    if (!units)
        return beyond(ctx, !d->negative);
    sqlite3_result_int64(ctx, *units);
}

void resultKey(sqlite3_context* ctx, const std::string& key)
{
    sqlite3_result_blob(ctx, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

void boundFn(sqlite3_context* ctx, int, sqlite3_value** a)
{
    const QString codes = text(a[0]);
    if (codes.size() != 3)
        return resultError(ctx, QStringLiteral("比较的内部写法无效"));
    if (isNull(a[1]))
        return sqlite3_result_null(ctx);
    const char mode = char(codes[0].unicode());
    const Type to = typeOf(char(codes[1].unicode()));
    const Type from = typeOf(char(codes[2].unicode()));
    sqlite3_value* v = a[1];
    std::optional<Decimal> d;
    std::optional<double> real;
    std::optional<std::string> textKey; // number text of any size
    if (from == Type::Currency && sqlite3_value_type(v) == SQLITE_INTEGER) {
        d = Decimal::ofCurrency(sqlite3_value_int64(v));
    } else if (from == Type::Decimal && sqlite3_value_type(v) == SQLITE_BLOB) {
        d = keyValue(v);
    } else if (sqlite3_value_type(v) == SQLITE_INTEGER) {
        d = Decimal::ofInteger(sqlite3_value_int64(v));
    } else if (sqlite3_value_type(v) == SQLITE_FLOAT) {
        real = sqlite3_value_double(v);
    } else if (sqlite3_value_type(v) == SQLITE_TEXT) {
        const std::string s = text(v).trimmed().toStdString();
        textKey = numberTextKey(s);
        if (textKey) {
            d = parseDecimal(s);
        } else if (const auto n = number(v)) { // a date: its date number
            real = *n;
        } else {
            return resultError(ctx, QStringLiteral("条件表达式中的数据类型不匹配。"));
        }
    } else {
        return resultError(ctx, QStringLiteral("条件表达式中的数据类型不匹配。"));
    }
    if (to == Type::Currency)
        return boundCurrency(ctx, mode, d, real, !text(v).trimmed().startsWith(u'-'));
    if (real) {
        if (std::isnan(*real))
            return sqlite3_result_null(ctx);
        if (const auto x = decimalOfDouble(*real))
            return resultKey(ctx, decimalKey(*x));
        return resultKey(ctx, numberTextKey(cNumber(*real, std::chars_format::scientific, 14)).value_or(std::string()));
    }
    if (textKey && !d)
        return resultKey(ctx, *textKey);
    resultKey(ctx, decimalKey(d.value_or(Decimal{})));
}

void tag(sqlite3_context* ctx, int, sqlite3_value** a)
{
    const QString code = text(a[0]);
    sqlite3_value* v = a[1];
    if (code == u"C" && sqlite3_value_type(v) == SQLITE_INTEGER)
        return resultCurrency(ctx, sqlite3_value_int64(v));
    if (code == u"D" && sqlite3_value_type(v) == SQLITE_BLOB) {
        sqlite3_result_value(ctx, v);
        return sqlite3_result_subtype(ctx, kDecimalTag);
    }
    sqlite3_result_value(ctx, v);
}

void plain(sqlite3_context* ctx, int, sqlite3_value** a)
{
    const QString code = text(a[0]);
    sqlite3_value* v = a[1];
    if (code == u"C" && sqlite3_value_type(v) == SQLITE_INTEGER)
        return sqlite3_result_double(ctx, currencyToDouble(sqlite3_value_int64(v)));
    if (code == u"D" && sqlite3_value_type(v) == SQLITE_BLOB)
        return sqlite3_result_double(ctx, decimalToDouble(keyValue(v)));
    sqlite3_result_value(ctx, v);
}

} // namespace

void registerExactFunctions(sqlite3* db)
{
    addScalar(db, "jet_arith", -1, arith);
    addScalar(db, "jet_bound", 2, boundFn);
    addScalar(db, "jet_tag", 2, tag);
    addScalar(db, "jet_plain", 2, plain);
}

} // namespace sorvane::data::jetsql
