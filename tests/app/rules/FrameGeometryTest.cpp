// Where the main window stands on screens of several sizes, and the tree's
// splitter rule.
#include "app/rules/FrameGeometry.h"

#include <gtest/gtest.h>

using namespace sorvane::app;

namespace {

TEST(FramePlacement, MovedOntoTheScreenAndShrunkOnlyWhenItCannotFit)
{
    struct Case {
        QRect available;
        QRect placed;
    } cases[] = {
        // Large screens: as designed.
        {{0, 0, 1920, 1080}, {341, 287, 778, 540}},
        {{0, 0, 1280, 1024}, {341, 287, 778, 540}},
        // 1280 x 800: the bottom would be off screen, so it moves up.
        {{0, 0, 1280, 800}, {341, 260, 778, 540}},
        // A panel at the top and one at the bottom take their share.
        {{0, 30, 1280, 738}, {341, 228, 778, 540}},
        // Narrow: moved left as far as needed.
        {{0, 0, 1024, 768}, {246, 228, 778, 540}},
        // Smaller than the frame: moved to the corner and shrunk.
        {{0, 0, 640, 480}, {0, 0, 640, 480}},
        {{0, 0, 800, 480}, {22, 0, 778, 480}},
        // A second screen to the right, or one that starts left of zero.
        {{1920, 0, 1280, 800}, {1920, 260, 778, 540}},
        {{-1280, 0, 1280, 1024}, {-778, 287, 778, 540}},
        // Nothing known about the screen: as designed.
        {{}, {341, 287, 778, 540}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(placeOnScreen(DesignedFrame, c.available), c.placed)
            << c.available.x() << "," << c.available.y() << " " << c.available.width() << "x" << c.available.height();
}

TEST(FramePlacement, TheWindowIsTheFrameLessItsBorders)
{
    EXPECT_EQ(clientRectFor(DesignedFrame, QMargins(1, 20, 1, 5)), QRect(342, 307, 776, 515));
    EXPECT_EQ(clientRectFor(DesignedFrame, QMargins()), DesignedFrame);
}

TEST(TreeSplitter, OnlyADragToThirtyPixelsOrLessSnapsTheTreeShut)
{
    struct Case {
        int dragged, width;
    } cases[] = {{201, 201}, {70, 70}, {35, 35}, {31, 31}, {30, 0}, {12, 0}, {0, 0}, {-8, 0}, {900, 900}};
    for (const Case& c : cases)
        EXPECT_EQ(treeWidthAfterDrag(c.dragged), c.width) << c.dragged;
}

} // namespace
