#include "data/resultset/FieldTypes.h"

#include <array>

namespace sorvane::data {

QString fieldTypeName(FieldType type)
{
    static constexpr std::array<const char*, FieldTypeCount> names = {
        "ftUnknown",     "ftString",    "ftSmallint",  "ftInteger",    "ftWord",     "ftBoolean",    "ftFloat",
        "ftCurrency",    "ftBCD",       "ftDate",      "ftTime",       "ftDateTime", "ftBytes",      "ftVarBytes",
        "ftAutoInc",     "ftBlob",      "ftMemo",      "ftGraphic",    "ftFmtMemo",  "ftParadoxOle", "ftDBaseOle",
        "ftTypedBinary", "ftCursor",    "ftFixedChar", "ftWideString", "ftLargeint", "ftADT",        "ftArray",
        "ftReference",   "ftDataSet",   "ftOraBlob",   "ftOraClob",    "ftVariant",  "ftInterface",  "ftIDispatch",
        "ftGuid",        "ftTimeStamp", "ftFMTBcd",
    };
    const int i = static_cast<int>(type);
    return QString::fromLatin1(i >= 0 && i < FieldTypeCount ? names[i] : names[0]);
}

} // namespace sorvane::data
