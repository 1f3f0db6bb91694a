#pragma once
// Field definitions of result columns.
//
// A column taken straight from a table gets its type from the Jet column:
//   Boolean        ftBoolean
//   Byte           ftWord       (unsigned 0-255)
//   Integer        ftSmallint
//   Long Integer   ftInteger, or ftAutoInc for an autonumber
//   Single         ftFloat, precision 7
//   Double         ftFloat, precision 15
//   Currency       ftBCD, size 4 (decimals), precision 19
//   DateTime       ftDateTime
//   Text (n)       ftWideString, size n characters
//   Memo           ftMemo
//   Binary (n)     ftVarBytes, size n bytes
//   OLE            ftBlob
//   GUID           ftGuid, size 38
//   Numeric (p,s)  ftBCD, size s, precision p; ftFMTBcd when p > 18 or s > 4
//   other codes    ftUnknown
// Required is the column's Required property.
//
// A computed column gets its type from its values: whole numbers ftInteger
// (ftLargeint beyond 32 bits), any fraction ftFloat (precision 15), dates
// (every value a date) ftDateTime, text ftWideString of size 255 (ftMemo when
// a value is longer), binary ftBlob; a column of NULLs only is ftWideString 255.
#include "data/core/Catalogue.h"
#include "data/resultset/DataSet.h"
#include "data/resultset/ResultTable.h"

namespace sorvane::data {

FieldDef fieldDefFor(const ColumnSchema& column);
ValueStyle valueStyleFor(const ColumnSchema& column);

// SQLite's declared column type as this layer writes it for a Jet column.
QString declaredType(const ColumnSchema& column);

} // namespace sorvane::data
