#pragma once
// compareText() on UTF-8 text, as the JETTEXT collation receives it.
namespace sorvane::data::jetsql {

int compareUtf8(const char* a, int na, const char* b, int nb);

} // namespace sorvane::data::jetsql
