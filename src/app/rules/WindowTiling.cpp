#include "app/rules/WindowTiling.h"

std::vector<QRect> tileRects(QSize area, int count, TileMode mode)
{
    std::vector<QRect> rects;
    if (count <= 0)
        return rects;
    const bool stacked = mode == TileMode::OneAboveTheOther;
    const int length = stacked ? area.height() : area.width();
    const int step = length / count;
    for (int i = 0; i < count; ++i) {
        const int start = i * step;
        const int size = (i == count - 1) ? length - start : step;
        rects.push_back(stacked ? QRect(0, start, area.width(), size) : QRect(start, 0, size, area.height()));
    }
    return rects;
}
