#pragma once
// Where tiling and cascading put the query windows. Tiling: one above the
// other, each as wide as the client area, or side by side, each as tall as it;
// the last window takes what the division leaves over, so together they fill
// the area.
#include <QRect>
#include <QSize>
#include <vector>

enum class TileMode { OneAboveTheOther, SideBySide };

std::vector<QRect> tileRects(QSize area, int count, TileMode mode);

// Cascading: window i of a run at (i * step, i * step), every window of the run
// of one size, the area less the run's offsets, so each stays large and the
// last one reaches the bottom right corner. A run is as long as the windows
// stay at least half the area in both directions; the windows after it start
// a new run at the top left. step is the height of a window's title bar, so
// that each title stays visible below the one before.
std::vector<QRect> cascadeRects(QSize area, int count, int step);
