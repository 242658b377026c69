/*
 * Geometry for windows, menus and pop-ups: each function returns a new rectangle, most of them
 * finishing with ClampToArea.
 */
#include "ui/Placement.h"

#include "ui/MainWindowPlace.h"

#include <algorithm>
#include <cstdlib>

namespace kestrava {

QRect ClampToArea(const QRect& rect, const QRect& area)
{
    // An empty area leaves the rectangle as it is.
    if (area.isEmpty()) return rect;
    QRect r(rect.topLeft(), QSize(std::min(rect.width(), area.width()), std::min(rect.height(), area.height())));
    // The size is shrunk first, so moving the far edge in never pushes the near edge out: area x
    // 0..99, rect x 80 width 50 ends at x 50..99.
    if (r.right() > area.right()) r.moveRight(area.right());
    if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
    if (r.left() < area.left()) r.moveLeft(area.left());
    if (r.top() < area.top()) r.moveTop(area.top());
    return r;
}

QRect PlaceOnScreens(const QRect& saved, const QList<QRect>& workAreas, int primary)
{
    for (const QRect& area : workAreas)
        if (area.contains(saved)) return saved;
    for (const QRect& area : workAreas)
        if (area.contains(saved.center())) return ClampToArea(saved, area);
    if (primary < 0 || primary >= workAreas.size()) return kDefaultMainWindowPlace;
    return ClampToArea(kDefaultMainWindowPlace, workAreas[primary]);
}

QRect MenuPlace(const QPoint& at, const QSize& size, const QRect& area)
{
    QRect r(at, size);
    // Flipped, the menu's right edge is one pixel left of the point; if it still sticks out, the
    // clamp below pulls it in.
    if (r.right() > area.right()) r.moveRight(at.x() - 1);
    if (r.bottom() > area.bottom()) r.moveBottom(at.y() - 1);
    return ClampToArea(r, area);
}

QRect StatusPopupPlace(int pointerX, int buttonRight, int bottomPanelTop, const QSize& size, const QRect& area)
{
    return ClampToArea(QRect(QPoint(std::min(pointerX, buttonRight), bottomPanelTop - 50), size), area);
}

QRect FreePlace(const QRect& wanted, const QList<QRect>& taken, const QRect& area, QPoint step)
{
    // Two places meet when both corner offsets are within half the larger step component: 12
    // pixels for the default step of 24, 24.
    const int near = std::max(std::abs(step.x()), std::abs(step.y())) / 2;
    const auto meets = [&](const QRect& place) {
        return std::any_of(taken.begin(), taken.end(), [&](const QRect& other) {
            return std::abs(other.left() - place.left()) <= near && std::abs(other.top() - place.top()) <= near;
        });
    };
    QRect place = wanted;
    int round = 0;
    // At most taken.size() + 1 moves are tried; when they run out, the last place is returned even
    // if it still meets a window.
    for (qsizetype tries = 0; tries <= taken.size() && meets(place); ++tries) {
        place.translate(step);
        if (!area.isEmpty() && !area.contains(place)) {
            ++round;
            place.moveTopLeft(area.topLeft() + QPoint(round * std::abs(step.x()), 0));
            // When even the restarted column leaves the area, the wanted place clamped into it is
            // used.
            if (!area.contains(place)) return ClampToArea(wanted, area);
        }
    }
    return place;
}

QRect SnapToEdges(const QRect& rect, const QRect& area, int distance)
{
    QRect r = rect;
    // Left wins over right when both are near, and top over bottom below.
    if (std::abs(r.left() - area.left()) <= distance)
        r.moveLeft(area.left());
    else if (std::abs(r.right() - area.right()) <= distance)
        r.moveRight(area.right());
    if (std::abs(r.top() - area.top()) <= distance)
        r.moveTop(area.top());
    else if (std::abs(r.bottom() - area.bottom()) <= distance)
        r.moveBottom(area.bottom());
    return r;
}

}  // namespace kestrava
