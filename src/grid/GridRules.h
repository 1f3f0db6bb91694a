#pragma once
// The grid's rules as plain functions: title-click sort strings and markers,
// clipboard texts of the copy commands, automatic widths and freeze counts.
// No widget here, so tests drive them directly.
#include <QChar>
#include <QFlags>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace sorvane::grid {

// Grid options, named as the form descriptions name them.
enum class GridOption : unsigned {
    dgEditing = 1u << 0,
    dgAlwaysShowEditor = 1u << 1,
    dgTitles = 1u << 2,
    dgIndicator = 1u << 3,
    dgColumnResize = 1u << 4,
    dgColLines = 1u << 5,
    dgRowLines = 1u << 6,
    dgTabs = 1u << 7,
    dgRowSelect = 1u << 8,
    dgAlwaysShowSelection = 1u << 9,
    dgConfirmDelete = 1u << 10,
    dgCancelOnExit = 1u << 11,
    dgMultiSelect = 1u << 12,
};
Q_DECLARE_FLAGS(GridOptions, GridOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(GridOptions)

// The grid's defaults before a form sets its own (dgMultiSelect is added by
// the constructor).
GridOptions defaultGridOptions();

// Sort markers at the front of a title caption.
inline constexpr QChar AscendingMark{0x25B2};  // ▲
inline constexpr QChar DescendingMark{0x25BC}; // ▼

// The caption without one leading marker; unchanged when it has none.
QString withoutSortMark(const QString& caption);

// What a click on a title does to the sort string: the new string and the
// marker the clicked title gets. The searches for the key and for "DESC" are
// exact (case-sensitive, anywhere in the string, also inside longer names);
// an empty key never occurs.
struct SortEdit {
    QString sort;
    QChar marker;
    bool operator==(const SortEdit&) const = default;
};
SortEdit titleClickSort(const QString& currentSort, const QString& key);

// Text up to its first NUL: the clipboard text ends there.
QString cutAtNul(const QString& text);

// "Copy": every value followed by CR LF, in the order given.
QString copyText(const QStringList& values);

// "Copy rows": empty without rows; else each caption followed by TAB, a lone
// CR, then per row each value followed by TAB and a lone CR. Nothing quoted.
QString copyRowsText(const QStringList& captions, const std::vector<QStringList>& rows);

// Leading and trailing characters up to U+0020 removed (blanks, tabs, line
// breaks and other control characters).
QStringView trimControls(QStringView text);

// A column's automatic width from its widest trimmed value and its trimmed
// caption, both in pixels.
inline int autoColumnWidth(int widestValue, int captionWidth)
{
    return (captionWidth < widestValue ? widestValue : captionWidth) + 5;
}

// The fixed-column count (raw, indicator included) that "freeze" asks for:
// the configured count when above 0, else the raw column of the current cell.
int freezeCount(int configuredFixedCols, int currentRawColumn);

// Whether a grid with rawColumnCount raw columns accepts a fixed-column count.
inline bool fixedCountAccepted(int count, int rawColumnCount) { return count >= 0 && count < rawColumnCount; }

} // namespace sorvane::grid
