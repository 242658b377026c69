#pragma once
#include "contacts/ContactTable.h"

namespace kestrava {

// The drag cursors by the numbers they are registered under.
enum class tDragCursor { None = 0, User = 700, NoUser = 701, Group = 702, NoGroup = 703 };

// The row a drop at `over` lands on: below the last row (-1) is the last row.
int DropRow(int over, int rowCount);

// The cursor while row `dragged` is dragged over row `over` (rows of
// ListRows, as built). A group header may go onto a group header; a contact
// only within the rows of its own group.
tDragCursor DragCursor(const tContactTable& table, int dragged, int over);

// Moves a group with its members to place `to`; the groups between shift by
// one towards the vacated place. False when nothing moves.
bool MoveGroup(tContactTable& table, int from, int to);
// Moves a member of a group from one place of its member list to another.
bool MoveMember(tContactTable& table, int group, int from, int to);

// Drops row `dragged` on row `over`; answers whether the table changed.
// Contacts never change group this way.
bool DropRowOnRow(tContactTable& table, int dragged, int over);

// While dragging near the list's edges the list scrolls by one row per tick:
// +1 within the bottom item height, -1 within the top one, else 0.
int AutoScrollStep(int y, int listHeight, int itemHeight);

}  // namespace kestrava
