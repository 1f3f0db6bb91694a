#pragma once
// Field types of a result, named as the table-attributes dialog shows them.
#include <QString>

namespace sorvane::data {

enum class FieldType : int {
    ftUnknown,
    ftString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftBoolean,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftDate,
    ftTime,
    ftDateTime,
    ftBytes,
    ftVarBytes,
    ftAutoInc,
    ftBlob,
    ftMemo,
    ftGraphic,
    ftFmtMemo,
    ftParadoxOle,
    ftDBaseOle,
    ftTypedBinary,
    ftCursor,
    ftFixedChar,
    ftWideString,
    ftLargeint,
    ftADT,
    ftArray,
    ftReference,
    ftDataSet,
    ftOraBlob,
    ftOraClob,
    ftVariant,
    ftInterface,
    ftIDispatch,
    ftGuid,
    ftTimeStamp,
    ftFMTBcd,
};
inline constexpr int FieldTypeCount = 38;

// "ftString", "ftWideString", ...; "ftUnknown" for a value out of range.
QString fieldTypeName(FieldType type);

struct FieldDef {
    QString name;
    FieldType dataType = FieldType::ftUnknown;
    int size = 0;
    int precision = 0;
    bool required = false;
};

} // namespace sorvane::data
