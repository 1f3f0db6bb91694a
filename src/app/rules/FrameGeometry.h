#pragma once
// Where the main window stands and how wide its tree pane may be: plain rules,
// the window only applies them.
#include <QMargins>
#include <QRect>

namespace sorvane::app {

// The main window's outer frame (title bar and borders included) as designed.
inline constexpr QRect DesignedFrame{341, 287, 778, 540};

// The frame moved into the screen's available area when it does not fit
// there, and shrunk only when it is larger than that area: the whole window,
// status bar included, ends up on screen. A frame that fits is left alone.
QRect placeOnScreen(const QRect& frame, const QRect& available);

// The window's own rectangle (what the toolkit sizes) for an outer frame and
// the borders the window manager draws around it.
QRect clientRectFor(const QRect& frame, const QMargins& borders);

// The tree's width after its splitter was dragged to `dragged` pixels: a drag
// to 30 pixels or less snaps it shut, any wider one is taken as it is.
inline constexpr int TreeSnapWidth = 30;
int treeWidthAfterDrag(int dragged);

} // namespace sorvane::app
