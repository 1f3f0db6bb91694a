#include "data/tables/FieldMapping.h"

namespace sorvane::data {

FieldDef fieldDefFor(const ColumnSchema& c)
{
    FieldDef f;
    f.name = c.name;
    f.required = c.required;
    switch (static_cast<JetType>(c.jetType)) {
    case JetType::Boolean: f.dataType = FieldType::ftBoolean; break;
    case JetType::Byte: f.dataType = FieldType::ftWord; break;
    case JetType::Integer: f.dataType = FieldType::ftSmallint; break;
    case JetType::LongInteger: f.dataType = c.autoNumber ? FieldType::ftAutoInc : FieldType::ftInteger; break;
    case JetType::Single:
        f.dataType = FieldType::ftFloat;
        f.precision = 7;
        break;
    case JetType::Double:
        f.dataType = FieldType::ftFloat;
        f.precision = 15;
        break;
    case JetType::Currency:
        f.dataType = FieldType::ftBCD;
        f.size = 4;
        f.precision = 19;
        break;
    case JetType::DateTime: f.dataType = FieldType::ftDateTime; break;
    case JetType::Text:
        f.dataType = FieldType::ftWideString;
        f.size = c.size;
        break;
    case JetType::Memo: f.dataType = FieldType::ftMemo; break;
    case JetType::Binary:
        f.dataType = FieldType::ftVarBytes;
        f.size = c.size;
        break;
    case JetType::OLE: f.dataType = FieldType::ftBlob; break;
    case JetType::RepID:
        f.dataType = FieldType::ftGuid;
        f.size = 38;
        break;
    case JetType::Numeric:
        f.dataType = (c.precision > 18 || c.scale > 4) ? FieldType::ftFMTBcd : FieldType::ftBCD;
        f.size = c.scale;
        f.precision = c.precision;
        break;
    default: f.dataType = FieldType::ftUnknown; break;
    }
    return f;
}

ValueStyle valueStyleFor(const ColumnSchema& c)
{
    switch (static_cast<JetType>(c.jetType)) {
    case JetType::Single: return ValueStyle::Single;
    case JetType::Currency: return ValueStyle::Currency;
    case JetType::Numeric: return ValueStyle::Decimal;
    default: return ValueStyle::Double;
    }
}

QString declaredType(const ColumnSchema& c)
{
    // Every declared type keeps the affinity its values need: NUMERIC
    // affinity would turn a memo "123" into a number and 199.0 into 199.
    switch (static_cast<JetType>(c.jetType)) {
    case JetType::Boolean: return QStringLiteral("BOOLEAN");
    case JetType::Byte:
    case JetType::Integer:
    case JetType::LongInteger: return QStringLiteral("INTEGER");
    case JetType::Single:
    case JetType::Double: return QStringLiteral("REAL");
    // Exact numbers: Currency as its ten-thousandths, Decimal as the key
    // whose byte order is the order of the values (data/core/ExactNumber.h).
    case JetType::Currency: return QStringLiteral("CURRENCY INTEGER");
    case JetType::DateTime: return QStringLiteral("DATETIME");
    case JetType::Text: return QStringLiteral("TEXT COLLATE JETTEXT");
    case JetType::Memo: return QStringLiteral("MEMO TEXT COLLATE JETTEXT");
    case JetType::Binary:
    case JetType::OLE: return QStringLiteral("BLOB");
    case JetType::RepID: return QStringLiteral("GUID TEXT");
    case JetType::Numeric: return QStringLiteral("DECIMAL BLOB(%1,%2)").arg(c.precision).arg(c.scale);
    default: return QStringLiteral("BLOB");
    }
}

} // namespace sorvane::data
