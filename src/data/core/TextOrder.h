#pragma once
// The one text order of the program: case-insensitive (full case folding),
// then by code point. Chinese and accented Latin therefore sort by code
// point; plain ASCII takes a fast path. SQL's JETTEXT collation, ORDER BY and
// the data set's sort all use it, so a sorted grid agrees with ORDER BY.
#include <QString>
#include <cstdint>
#include <vector>

namespace sorvane::data {

// -1, 0 or 1. Allocates nothing, so SQL's collation can call it safely.
int compareText(const QString& a, const QString& b) noexcept;
// The same order on UTF-8 text, as the JETTEXT collation receives it.
int compareUtf8(const char* a, int na, const char* b, int nb) noexcept;
// Rank of each text in ascending order; texts that compare equal share one.
std::vector<std::int32_t> rankTexts(const std::vector<QString>& texts);

} // namespace sorvane::data
