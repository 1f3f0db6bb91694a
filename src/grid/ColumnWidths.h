#pragma once
// Measuring for the automatic column widths: the widest trimmed edit text of
// a field over every row, in pixels of a font.
#include "data/resultset/DataSet.h"

#include <QFont>

#include <exception>
#include <vector>

namespace sorvane::grid {

// Measures each distinct text of the field once, and texts with digits by
// their shape (a font sets "2023/5/17" as wide as "0000/0/00" when its
// digits are alike; checked once per font, and once per character that
// stands beside a digit). Throws what the data set throws.
// Widths once measured in a font are remembered for the program's life (a
// few megabytes at most), so measuring the same values again shapes nothing.
int widestEditText(const data::DataSet& dataSet, int field, const QFont& font);
// The same for several fields at once, in their order.
std::vector<int> widestEditTexts(const data::DataSet& dataSet, const std::vector<int>& fields, const QFont& font);
// As far as it goes: on a failure, `widest` holds the fields before the
// first one that failed, and `failure` what that one threw.
struct MeasuredWidths {
    std::vector<int> widest;
    std::exception_ptr failure;
};
MeasuredWidths measureEditTexts(const data::DataSet& dataSet, const std::vector<int>& fields, const QFont& font);
// Works out what measuring in a font needs once (some milliseconds), so that
// the first measuring does not: a grid calls it when it is made.
void prepareMeasuring(const QFont& font);

// A cell is measured by its first this many characters at most: a wider text
// is wider than any column anyway, and shaping a memo of millions of
// characters would hold the window for minutes.
inline constexpr qsizetype kMeasuredChars = 4096;
QStringView measuredPart(QStringView text);

// The width of a text as the grid measures it: trimmed of characters up to
// U+0020 at both ends, its first kMeasuredChars characters.
int trimmedTextWidth(const QFontMetrics& metrics, const QString& text);

} // namespace sorvane::grid
