#pragma once
// The one text order of the program: the file's sort order, as a real
// collation. General (every file's 1033): case-insensitive, accented letters
// with their base letter (Pâté before Pavlova, Århus among the A's) but not
// equal to it, Chinese in code-point order after Latin. Chinese PRC (2052):
// Chinese by pinyin; Chinese PRC stroke: by stroke count. SQL's JETTEXT
// collation, ORDER BY and the data set's sort all use it, so a sorted grid
// agrees with ORDER BY; text that is all ASCII takes a fast path.
#include <QString>
#include <cstdint>
#include <vector>

namespace sorvane::data {

enum class SortOrder { General, ChinesePinyin, ChineseStroke };

// The sort order a file's header or a column records (a Windows locale id);
// General for any other.
SortOrder sortOrderOfLocale(int lcid);

// -1, 0 or 1. Never throws, so SQL's collation can call it safely.
int compareText(const QString& a, const QString& b, SortOrder order = SortOrder::General) noexcept;
// The same order on UTF-8 text, as the JETTEXT collation receives it.
int compareUtf8(const char* a, int na, const char* b, int nb, SortOrder order = SortOrder::General) noexcept;
// Rank of each text in ascending order; texts that compare equal share one.
std::vector<std::int32_t> rankTexts(const std::vector<QString>& texts, SortOrder order = SortOrder::General);

} // namespace sorvane::data
