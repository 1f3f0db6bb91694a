#pragma once
// Where tiling puts the query windows: one above the other, each as wide as
// the client area, or side by side, each as tall as it. The last window takes
// what the division leaves over, so together they fill the area.
#include <QRect>
#include <QSize>
#include <vector>

enum class TileMode { OneAboveTheOther, SideBySide };

std::vector<QRect> tileRects(QSize area, int count, TileMode mode);
