#include "app/rules/WindowTiling.h"

#include <algorithm>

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

std::vector<QRect> cascadeRects(QSize area, int count, int step)
{
    std::vector<QRect> rects;
    if (count <= 0)
        return rects;
    step = std::max(step, 0);
    int run = count;
    if (step > 0) {
        const int shortest = std::min(area.width(), area.height());
        const int longestRun = std::max(1, (shortest - (shortest + 1) / 2) / step + 1);
        run = std::min(count, longestRun);
    }
    const QSize size(std::max(1, area.width() - (run - 1) * step), std::max(1, area.height() - (run - 1) * step));
    for (int i = 0; i < count; ++i) {
        const int offset = (i % run) * step;
        rects.emplace_back(QPoint(offset, offset), size);
    }
    return rects;
}
