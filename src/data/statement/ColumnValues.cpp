#include "data/statement/ColumnValues.h"

#include "data/core/DataError.h"
#include "data/core/ExactNumber.h"
#include "data/core/JetDate.h"
#include "data/core/NumberText.h"
#include "data/jetsql/DateText.h"

#include <QRegularExpression>
#include <cfloat>
#include <cmath>

namespace sorvane::data {

namespace {

QString typeName(int jetType)
{
    switch (static_cast<JetType>(jetType)) {
    case JetType::Boolean: return QStringLiteral("是/否");
    case JetType::Byte: return QStringLiteral("字节");
    case JetType::Integer: return QStringLiteral("整型");
    case JetType::LongInteger: return QStringLiteral("长整型");
    case JetType::Currency: return QStringLiteral("货币");
    case JetType::Single: return QStringLiteral("单精度型");
    case JetType::Double: return QStringLiteral("双精度型");
    case JetType::DateTime: return QStringLiteral("日期/时间");
    case JetType::Binary: return QStringLiteral("二进制");
    case JetType::Text: return QStringLiteral("文本");
    case JetType::OLE: return QStringLiteral("OLE 对象");
    case JetType::Memo: return QStringLiteral("备注");
    case JetType::RepID: return QStringLiteral("同步复制 ID");
    case JetType::Numeric: return QStringLiteral("小数");
    default: return QStringLiteral("类型 %1").arg(jetType);
    }
}

QString shown(const SqlValue& v)
{
    QString s;
    switch (v.type) {
    case SqlValue::Type::Null: return QStringLiteral("Null");
    case SqlValue::Type::Integer: return QString::number(v.i);
    case SqlValue::Type::Real: return QString::number(v.d, 'g', 15);
    case SqlValue::Type::Text: s = QString::fromUtf8(v.bytes); break;
    case SqlValue::Type::Blob: return QStringLiteral("（%1 字节的二进制数据）").arg(v.bytes.size());
    case SqlValue::Type::Currency: return QString::fromStdString(sorvane::data::decimalText(Decimal::ofCurrency(v.i)));
    case SqlValue::Type::Decimal: return QString::fromUtf8(v.bytes);
    }
    if (s.size() > 40)
        s = s.left(40) + u'…';
    return s;
}

[[noreturn]] void mismatch(const ColumnSchema& c, const SqlValue& v, const QString& table)
{
    throw DataError(QStringLiteral("值“%1”无法转换为表“%2”中列“%3”的类型（%4），语句未执行")
                        .arg(shown(v), table, c.name, typeName(c.jetType)));
}

[[noreturn]] void outOfRange(const ColumnSchema& c, const SqlValue& v, const QString& table)
{
    throw DataError(QStringLiteral("值“%1”超出表“%2”中列“%3”（%4）的取值范围，语句未执行")
                        .arg(shown(v), table, c.name, typeName(c.jetType)));
}

// Text of a number as Jet writes it: integers plainly, others with up to 15
// significant digits.
QString numberText(double d)
{
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(static_cast<qint64>(d));
    return QString::number(d, 'g', 15).toUpper();
}

// A number from a value: numbers as they are, numeric text, dates as their
// Jet serial. nullopt when it is none.
std::optional<double> numberOf(const SqlValue& v)
{
    switch (v.type) {
    case SqlValue::Type::Integer: return double(v.i);
    case SqlValue::Type::Real: return v.d;
    case SqlValue::Type::Currency: return currencyToDouble(v.i);
    case SqlValue::Type::Decimal: return parseCNumber(v.bytes.toStdString());
    case SqlValue::Type::Text: {
        const QString s = QString::fromUtf8(v.bytes).trimmed();
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (ok && !s.isEmpty())
            return d;
        if (auto t = fromIsoText(v.bytes.toStdString()))
            return toJetDouble(*t);
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

// The exact decimal text of a value, for Currency and Decimal columns.
std::optional<QString> decimalText(const SqlValue& v)
{
    switch (v.type) {
    case SqlValue::Type::Currency: return QString::fromStdString(sorvane::data::decimalText(Decimal::ofCurrency(v.i)));
    case SqlValue::Type::Decimal: return QString::fromUtf8(v.bytes);
    case SqlValue::Type::Integer: return QString::number(v.i);
    case SqlValue::Type::Real:
        if (!std::isfinite(v.d))
            return std::nullopt;
        return QString::number(v.d, 'g', 15);
    case SqlValue::Type::Text: {
        const QString s = QString::fromUtf8(v.bytes).trimmed();
        bool ok = false;
        s.toDouble(&ok);
        if (ok)
            return s;
        if (auto t = fromIsoText(v.bytes.toStdString()))
            return QString::number(toJetDouble(*t), 'g', 15);
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

// Half to even, as Jet rounds into whole-number columns.
double roundEven(double d) { return std::nearbyint(d); }

std::optional<std::string> guidText(const SqlValue& v)
{
    if (v.type == SqlValue::Type::Blob && v.bytes.size() == 16) {
        static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
        static const char hex[] = "0123456789ABCDEF";
        std::string s = "{";
        for (int k = 0; k < 16; ++k) {
            if (k == 4 || k == 6 || k == 8 || k == 10)
                s.push_back('-');
            const auto b = static_cast<unsigned char>(v.bytes[order[k]]);
            s.push_back(hex[b >> 4]);
            s.push_back(hex[b & 15]);
        }
        return s + "}";
    }
    if (v.type != SqlValue::Type::Text)
        return std::nullopt;
    static const QRegularExpression kGuid(
        QStringLiteral("^\\{?([0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})\\}?$"));
    const QString s = QString::fromUtf8(v.bytes).trimmed();
    const auto m = kGuid.match(s);
    if (!m.hasMatch() || (s.startsWith(u'{') != s.endsWith(u'}')))
        return std::nullopt;
    return (u'{' + m.captured(1).toUpper() + u'}').toStdString();
}

wire::Value makeInt(std::int64_t i) { return {wire::Kind::Int, i, 0, {}}; }

} // namespace

SqlValue sqlValue(sqlite3_value* v, jetsql::NumberType type)
{
    SqlValue out;
    if (type == jetsql::NumberType::Currency && sqlite3_value_type(v) == SQLITE_INTEGER) {
        out.type = SqlValue::Type::Currency;
        out.i = sqlite3_value_int64(v);
        return out;
    }
    if (type == jetsql::NumberType::Decimal && sqlite3_value_type(v) == SQLITE_BLOB) {
        const auto d = decimalOfKey(
            std::string_view(static_cast<const char*>(sqlite3_value_blob(v)), std::size_t(sqlite3_value_bytes(v))));
        if (d) {
            out.type = SqlValue::Type::Decimal;
            out.bytes = QByteArray::fromStdString(sorvane::data::decimalText(*d));
            return out;
        }
    }
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        out.type = SqlValue::Type::Integer;
        out.i = sqlite3_value_int64(v);
        break;
    case SQLITE_FLOAT:
        out.type = SqlValue::Type::Real;
        out.d = sqlite3_value_double(v);
        break;
    case SQLITE_TEXT:
        out.type = SqlValue::Type::Text;
        out.bytes = QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
        break;
    case SQLITE_BLOB:
        out.type = SqlValue::Type::Blob;
        out.bytes = QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v));
        break;
    default: break;
    }
    return out;
}

SqlValue sqlColumn(sqlite3_stmt* st, int column, jetsql::NumberType type)
{
    return sqlValue(sqlite3_column_value(st, column), type);
}

bool scaledDecimal(const QString& raw, int scale, bool& negative, QString& digits)
{
    static const QRegularExpression kNumber(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d{1,4}))?$"));
    const auto m = kNumber.match(raw.trimmed());
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return false;
    negative = m.captured(1) == QLatin1String("-");
    QString all = m.captured(2) + m.captured(3);
    int point = int(m.captured(2).size()) + m.captured(4).toInt(); // digits before the point
    // Shift to `scale` places after the point.
    int keep = point + scale;
    if (keep < 0) {
        all = QStringLiteral("0");
        keep = 1;
        point = 1;
    }
    while (all.size() < keep)
        all += u'0';
    QString kept = all.left(keep);
    const QString rest = all.mid(keep);
    // Half to even on the dropped digits.
    bool up = false;
    if (!rest.isEmpty()) {
        const QChar first = rest[0];
        const bool beyond = rest.mid(1).contains(QRegularExpression(QStringLiteral("[1-9]")));
        const int last = kept.isEmpty() ? 0 : kept.back().digitValue();
        up = first > u'5' || (first == u'5' && (beyond || last % 2 == 1));
    }
    if (kept.isEmpty())
        kept = QStringLiteral("0");
    if (up) {
        int k = int(kept.size()) - 1;
        while (k >= 0 && kept[k] == u'9')
            kept[k--] = u'0';
        if (k < 0)
            kept.prepend(u'1');
        else
            kept[k] = QChar(kept[k].unicode() + 1);
    }
    while (kept.size() > 1 && kept[0] == u'0')
        kept.remove(0, 1);
    digits = kept;
    if (digits == QLatin1String("0"))
        negative = false;
    return true;
}

namespace {

using T = SqlValue::Type;

wire::Value toBoolean(const ColumnSchema& c, const SqlValue& v, const QString& table)
{
    wire::Value out;
    out.kind = wire::Kind::Bool;
    if (v.type == T::Text) {
        const QString s = QString::fromUtf8(v.bytes).trimmed();
        for (const char* w : {"TRUE", "YES", "ON"})
            if (s.compare(QLatin1String(w), Qt::CaseInsensitive) == 0) {
                out.i = 1;
                return out;
            }
        for (const char* w : {"FALSE", "NO", "OFF"})
            if (s.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
                return out;
    }
    const auto n = v.type == T::Blob ? std::nullopt : numberOf(v);
    if (!n)
        mismatch(c, v, table);
    out.i = *n != 0;
    return out;
}

wire::Value toWhole(const ColumnSchema& c, const SqlValue& v, const QString& table)
{
    const auto n = v.type == T::Blob ? std::nullopt : numberOf(v);
    if (!n || !std::isfinite(*n))
        mismatch(c, v, table);
    const double r = v.type == T::Integer ? double(v.i) : roundEven(*n);
    const bool byte = c.jetType == int(JetType::Byte), small = c.jetType == int(JetType::Integer);
    const double lo = byte ? 0 : small ? -32768 : -2147483648.0;
    const double hi = byte ? 255 : small ? 32767 : 2147483647.0;
    if (r < lo || r > hi)
        outOfRange(c, v, table);
    return makeInt(v.type == T::Integer ? v.i : static_cast<std::int64_t>(r));
}

wire::Value toCurrency(const ColumnSchema& c, const SqlValue& v, const QString& table)
{
    // A double from its exact binary value, rounded half to even, as Jet
    // converts one into Currency.
    if (v.type == T::Currency || v.type == T::Real) {
        const auto units = v.type == T::Currency ? std::optional<std::int64_t>(v.i) : currencyOfDouble(v.d);
        if (!units)
            outOfRange(c, v, table);
        wire::Value out;
        out.kind = wire::Kind::Currency;
        out.i = *units;
        return out;
    }
    const auto text = v.type == T::Blob ? std::nullopt : decimalText(v);
    bool negative = false;
    QString digits;
    if (!text || !scaledDecimal(*text, 4, negative, digits))
        mismatch(c, v, table);
    bool ok = false;
    const qulonglong magnitude = digits.toULongLong(&ok);
    if (!ok || magnitude > (negative ? 9223372036854775808ull : 9223372036854775807ull))
        outOfRange(c, v, table);
    wire::Value out;
    out.kind = wire::Kind::Currency;
    out.i = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return out;
}

wire::Value toReal(const ColumnSchema& c, const SqlValue& v, const QString& table)
{
    const auto n = v.type == T::Blob ? std::nullopt : numberOf(v);
    if (!n)
        mismatch(c, v, table);
    if (!std::isfinite(*n))
        outOfRange(c, v, table);
    wire::Value out;
    if (c.jetType == int(JetType::Single)) {
        // Whatever rounds to a finite Single goes in: the largest one is
        // shown as 3.4028235E38, a little more than itself.
        if (std::fabs(*n) >= std::ldexp(1.0, 128) - std::ldexp(1.0, 103))
            outOfRange(c, v, table);
        out.kind = wire::Kind::Single;
        out.d = double(float(*n));
    } else {
        out.kind = wire::Kind::Double;
        out.d = *n;
    }
    return out;
}

wire::Value toDate(const ColumnSchema& c, const SqlValue& v, const QString& table)
{
    double serial = 0;
    if (v.type == T::Integer || v.type == T::Real || v.type == T::Currency || v.type == T::Decimal) {
        serial = numberOf(v).value_or(0.0);
    } else if (v.type == T::Text) {
        const QString s = QString::fromUtf8(v.bytes).trimmed();
        std::optional<CivilDateTime> t = fromIsoText(s.toStdString());
        if (!t)
            t = jetsql::parseDateText(s);
        bool ok = bool(t);
        serial = t ? toJetDouble(*t) : s.toDouble(&ok);
        if (!ok)
            mismatch(c, v, table);
    } else {
        mismatch(c, v, table);
    }
    // Access keeps dates from the year 100 to 9999.
    if (!std::isfinite(serial) || serial < -657434.0 || serial >= 2958466.0)
        outOfRange(c, v, table);
    wire::Value out;
    out.kind = wire::Kind::DateTime;
    out.d = serial;
    return out;
}

wire::Value toText(const ColumnSchema& c, const SqlValue& v, const QString& table)
{
    QString s;
    switch (v.type) {
    case T::Integer: s = QString::number(v.i); break;
    case T::Currency:
    case T::Decimal: s = *decimalText(v); break;
    case T::Real: s = numberText(v.d); break;
    case T::Text: s = QString::fromUtf8(v.bytes); break;
    default: mismatch(c, v, table);
    }
    // Jet counts a column's size in UTF-16 units.
    if (c.jetType == int(JetType::Text) && c.size > 0 && s.size() > c.size)
        throw DataError(QStringLiteral("文本“%1”有 %2 个字符，超过表“%3”中列“%4”的字段大小 %5，语句未执行")
                            .arg(shown(v))
                            .arg(s.size())
                            .arg(table, c.name)
                            .arg(c.size));
    wire::Value out;
    out.kind = wire::Kind::Text;
    out.bytes = s.toStdString();
    return out;
}

wire::Value toBinary(const ColumnSchema& c, const SqlValue& v, const QString& table, int jetVersion)
{
    QByteArray bytes;
    if (v.type == T::Blob) {
        bytes = v.bytes;
    } else if (v.type == T::Text && jetVersion >= 4) {
        // Jet 4 keeps text as UTF-16; that is what its bytes are.
        const QString s = QString::fromUtf8(v.bytes);
        bytes = QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
    } else {
        mismatch(c, v, table);
    }
    if (c.jetType == int(JetType::Binary) && c.size > 0 && bytes.size() > c.size)
        throw DataError(QStringLiteral("二进制值有 %1 字节，超过表“%2”中列“%3”的字段大小 %4，语句未执行")
                            .arg(bytes.size())
                            .arg(table, c.name)
                            .arg(c.size));
    wire::Value out;
    out.kind = wire::Kind::Binary;
    out.bytes = bytes.toStdString();
    return out;
}

wire::Value toGuid(const ColumnSchema& c, const SqlValue& v, const QString& table)
{
    const auto g = guidText(v);
    if (!g)
        mismatch(c, v, table);
    wire::Value out;
    out.kind = wire::Kind::Guid;
    out.bytes = *g;
    return out;
}

wire::Value toDecimal(const ColumnSchema& c, const SqlValue& v, const QString& table)
{
    const auto text = v.type == T::Blob ? std::nullopt : decimalText(v);
    bool negative = false;
    QString digits;
    if (!text || !scaledDecimal(*text, c.scale, negative, digits))
        mismatch(c, v, table);
    if (digits.size() > std::max(c.precision, 1) && digits != QLatin1String("0"))
        outOfRange(c, v, table);
    QString body = digits;
    if (c.scale > 0) {
        while (body.size() <= c.scale)
            body.prepend(u'0');
        body.insert(body.size() - c.scale, u'.');
    }
    wire::Value out;
    out.kind = wire::Kind::Decimal;
    out.bytes = ((negative ? QStringLiteral("-") : QString()) + body).toStdString();
    return out;
}

} // namespace

wire::Value columnValue(const ColumnSchema& c, const SqlValue& v, const QString& table, int jetVersion)
{
    if (v.type == T::Null) {
        wire::Value out;
        if (static_cast<JetType>(c.jetType) == JetType::Boolean)
            out.kind = wire::Kind::Bool; // a Yes/No column has no Null
        return out;
    }
    switch (static_cast<JetType>(c.jetType)) {
    case JetType::Boolean: return toBoolean(c, v, table);
    case JetType::Byte:
    case JetType::Integer:
    case JetType::LongInteger: return toWhole(c, v, table);
    case JetType::Currency: return toCurrency(c, v, table);
    case JetType::Single:
    case JetType::Double: return toReal(c, v, table);
    case JetType::DateTime: return toDate(c, v, table);
    case JetType::Text:
    case JetType::Memo: return toText(c, v, table);
    case JetType::Binary:
    case JetType::OLE: return toBinary(c, v, table, jetVersion);
    case JetType::RepID: return toGuid(c, v, table);
    case JetType::Numeric: return toDecimal(c, v, table);
    default:
        throw DataError(QStringLiteral("表“%1”中的列“%2”是此版本不能写入的类型（%3），语句未执行")
                            .arg(table, c.name)
                            .arg(c.jetType));
    }
}

void checkColumnRules(const ColumnSchema& c, const wire::Value& v, const QString& table)
{
    if (v.kind == wire::Kind::Null && c.required && !c.autoNumber)
        throw DataError(QStringLiteral("表“%1”中的列“%2”是必填字段，不能为 Null，语句未执行").arg(table, c.name));
    const bool text = c.jetType == int(JetType::Text) || c.jetType == int(JetType::Memo);
    if (text && v.kind == wire::Kind::Text && v.bytes.empty() && !c.allowZeroLength)
        throw DataError(
            QStringLiteral("表“%1”中的列“%2”不允许空字符串（允许空字符串为“否”），语句未执行").arg(table, c.name));
}

} // namespace sorvane::data
