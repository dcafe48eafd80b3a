#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace vrk {

// The frame the window manager draws around `window`: known once it has been shown; before
// that, the frame of another window already shown (they all get the same), or none.
QMargins frame_margins(const QWidget& window);

// A fixed-size window that does not fit the free area of `screen` (frame included) is made to
// fit: its controls go, as they are placed, into a scroll area that fills the window, and the
// window is sized to the screen and may be resized up to its full size. A window that fits is
// left as it is. Windows that lay their controls out with a layout are left alone too.
// Returns whether the window scrolls now.
bool fit_to_screen(QWidget& window, const QScreen* screen);

// Where a window of frame size `wanted` goes beside the window whose frame is `owner`, within
// `available`: to its right, else below it, else left of it, else above it, at full size if one
// of them has room, else in the one with the most room, made smaller, but not below `smallest`.
// Where none has room even for that, it goes as far down as keeps `keep_clear` (the owner's
// menu bar) uncovered, over the owner, at the smallest width (or the screen's, if narrower)
// and the wanted height, as far as there is room below. The result is a frame rectangle.
QRect place_beside(const QRect& owner, QSize wanted, QSize smallest, const QRect& available,
                   const QRect& keep_clear);

// Where a window of frame size `wanted` goes near the window whose frame is `owner`, wholly
// within `available`: beside the owner where a side has room, made smaller down to `smallest`
// if need be (as place_beside() puts it); else where it covers the least of the owner, at full
// size or as narrow as `smallest`, keeping `keep_clear` (the owner's title and menu bars)
// uncovered where it can, made lower for that down to `smallest`'s height. The result is a
// frame rectangle.
QRect place_covering_least(const QRect& owner, QSize wanted, QSize smallest, const QRect& available,
                           const QRect& keep_clear);

// Puts `window` beside its parent's window as place_beside() finds room, keeping the owner's
// title bar and menus clear, and never narrower than `smallest_width` (or the screen) unless the
// window's own smallest size is wider. Sets the client area: before its first showing a window's
// frame is not known to it, and a position given to move() would be taken for the client's.
// With `covering_least`, place_covering_least() decides where.
void place_beside_owner(QWidget& window, int smallest_width = 0, bool covering_least = false);

} // namespace vrk
