#pragma once
// Stored window places and the screens of today: a place that lies off every
// screen (a monitor unplugged, a smaller one, another arrangement) is moved
// onto the nearest screen, whole where it fits.

#include <QList>
#include <QRect>

// At least this much of a window (or the whole of a smaller one), in both
// directions, must lie on one screen for its place to stand.
inline constexpr int ScreenGripPixels = 32;

// The place for a window stored at frame, among screens (their usable
// areas). frame itself when enough of it lies on one of them (or there is
// no screen); otherwise frame moved onto the screen nearest its centre,
// inside it where it fits and from its top-left corner where it does not.
// The size never changes.
QRect PlaceOnScreens(const QRect& frame, const QList<QRect>& screens);
// The same among the usable areas of the screens attached now.
QRect PlaceOnScreens(const QRect& frame);
