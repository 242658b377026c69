#pragma once
#include <QList>
#include <QPoint>
#include <QRect>

namespace kestrava {

// Moves a rectangle inside the area, shrinking it first when it is bigger.
QRect ClampToArea(const QRect& rect, const QRect& area);

// Where the main window goes at start: its saved place when that lies wholly
// on one of the work areas; moved inside the work area that holds its centre
// when it sticks out; else (the screen is gone) the first start's place
// inside the primary work area.
QRect PlaceOnScreens(const QRect& saved, const QList<QRect>& workAreas, int primary);

// A menu opened at a point: right of and below the point when it fits in
// the area, else left of or above it; always inside the area.
QRect MenuPlace(const QPoint& at, const QSize& size, const QRect& area);

// The status pop-up: its top 50 pixels above the bottom panel's top, its
// left at the pointer but not right of the status button's right end.
QRect StatusPopupPlace(int pointerX, int buttonRight, int bottomPanelTop, const QSize& size, const QRect& area);

// A window about to open where another window of the program already
// stands (its top-left corner within `step` / 2 of that one's) moves by
// `step`, again while it meets one; a step that would take it out of the
// area starts again from the area's top-left corner, moved by one step
// across per round. Gives up after as many tries as there are windows.
QRect FreePlace(const QRect& wanted, const QList<QRect>& taken, const QRect& area, QPoint step = QPoint(24, 24));

// Edges within `distance` pixels of the work area's edges move onto them.
QRect SnapToEdges(const QRect& rect, const QRect& area, int distance = 7);

}  // namespace kestrava
