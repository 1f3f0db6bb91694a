#pragma once
// Text order of the provider (the translator's JETTEXT order). Sorting and
// comparing results use it, so that a sorted grid agrees with ORDER BY.
#include <QString>
#include <cstdint>
#include <vector>

namespace sorvane::data {

int compareText(const QString& a, const QString& b);
// Rank of each text in ascending order; texts that compare equal share one.
std::vector<std::int32_t> rankTexts(const std::vector<QString>& texts);

} // namespace sorvane::data
