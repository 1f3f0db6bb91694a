#pragma once
// The value a stored row keeps when ALTER COLUMN gives its column another
// type: numbers between the number types while they fit, numbers and text
// both ways, dates as numbers and as text, GUIDs as text, binary as OLE and
// back. nullopt when the value would be lost or changed (out of range, text
// longer than the new size, text that is no number): the statement is then
// refused rather than the data cut.
#include "jetfile/schema/SchemaChange.h"
#include "wire/Wire.h"

#include <optional>
#include <string>

namespace sorvane::jetfile::schema {

std::optional<wire::Value> convertValue(const wire::Value& v, const ColumnDesign& to);

// A value as text, the way a message shows it.
std::string valueText(const wire::Value& v);

} // namespace sorvane::jetfile::schema
