#include "app/rules/FrameGeometry.h"

#include <algorithm>

namespace sorvane::app {

namespace {

// One axis: [start, start + length) into [lo, lo + room).
void fit(int& start, int& length, int lo, int room)
{
    length = std::min(length, room);
    start = std::clamp(start, lo, lo + room - length);
}

} // namespace

QRect placeOnScreen(const QRect& frame, const QRect& available)
{
    if (available.isEmpty() || available.contains(frame))
        return frame;
    int x = frame.x(), width = frame.width();
    int y = frame.y(), height = frame.height();
    fit(x, width, available.x(), available.width());
    fit(y, height, available.y(), available.height());
    return {x, y, width, height};
}

QRect clientRectFor(const QRect& frame, const QMargins& borders) { return frame.marginsRemoved(borders); }

int treeWidthAfterDrag(int dragged) { return dragged <= TreeSnapWidth ? 0 : dragged; }

} // namespace sorvane::app
