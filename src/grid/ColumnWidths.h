#pragma once
// Measuring for the automatic column widths: the widest trimmed edit text of
// a field over every row, in pixels of a font.
#include "data/resultset/DataSet.h"

#include <QFont>

namespace sorvane::grid {

// Reads rows × 1 texts. Runs on several threads for big results: the data
// set's cell reads are const and touch no shared state, and each thread
// measures with its own QFontMetrics (Qt's font engines are per thread).
// Throws what the data set throws.
int widestEditText(const data::DataSet& dataSet, int field, const QFont& font);

// A cell is measured by its first this many characters at most: a wider text
// is wider than any column anyway, and shaping a memo of millions of
// characters would hold the window for minutes.
inline constexpr qsizetype kMeasuredChars = 4096;
QStringView measuredPart(QStringView text);

// The width of a text as the grid measures it: trimmed of characters up to
// U+0020 at both ends, its first kMeasuredChars characters.
int trimmedTextWidth(const QFontMetrics& metrics, const QString& text);

} // namespace sorvane::grid
