/*
 * Decides where a stored window frame goes among the screens' usable areas. The frame stays where
 * it is when one screen holds enough of it, and otherwise it is shifted onto the screen whose area
 * lies nearest the frame's centre. The first screen that holds enough of the frame wins at once;
 * the nearest screen is used only when none does.
 */
#include "screenplace.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

bool onScreen(const QRect& frame, const QRect& screen)
{
    const QRect common = frame.intersected(screen);
    // A frame 10 pixels wide needs only those 10 pixels across on the screen, while a frame 500
    // wide needs 32.
    return !common.isEmpty() && common.width() >= std::min(frame.width(), ScreenGripPixels)
           && common.height() >= std::min(frame.height(), ScreenGripPixels);
}

// Distance from a point to a rectangle (0 inside it).
double distance(const QPoint& p, const QRect& r)
{
    const double dx = p.x() < r.left() ? r.left() - p.x() : p.x() > r.right() ? p.x() - r.right() : 0;
    const double dy = p.y() < r.top() ? r.top() - p.y() : p.y() > r.bottom() ? p.y() - r.bottom() : 0;
    return std::hypot(dx, dy);
}

// One axis: position 1900, length 400, start 0, room 1920 clamps into 0..1520 and gives 1520; a
// length of 2000 gives the start, 0.
int into(int position, int length, int start, int room)
{
    if (length >= room)
        return start;
    return std::clamp(position, start, start + room - length);
}

} // namespace

QRect PlaceOnScreens(const QRect& frame, const QList<QRect>& screens)
{
    const QRect* nearest = nullptr;
    double best = std::numeric_limits<double>::infinity();
    for (const QRect& screen : screens) {
        if (screen.isEmpty())
            continue;
        if (onScreen(frame, screen))
            return frame;
        const double d = distance(frame.center(), screen);
        // Only a strictly smaller distance replaces the best, so on a tie the earlier screen in
        // the list wins.
        if (d < best) {
            best = d;
            nearest = &screen;
        }
    }
    // Reached only when the list is empty or every screen in it is empty.
    if (!nearest)
        return frame;
    QRect placed = frame;
    placed.moveTo(into(frame.x(), frame.width(), nearest->x(), nearest->width()),
                  into(frame.y(), frame.height(), nearest->y(), nearest->height()));
    return placed;
}

QRect PlaceOnScreens(const QRect& frame)
{
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    return PlaceOnScreens(frame, areas);
}
