/*
 * Decides the cursor while a list row is dragged, and carries out drops by rotating elements of
 * GroupTable with GroupMatrix, or of one group's member list. Only the table's order changes here;
 * rebuilding ListRows is left to the caller.
 */
#include "contacts/ContactDrag.h"

#include "contacts/ContactRows.h"

#include <algorithm>

namespace kestrava {

namespace {

// Rejects rows outside ListRows and rows whose entry points past GroupTable or ContactTable.
bool ValidRow(const tContactTable& table, int row)
{
    if (row < 0 || row >= int(table.ListRows.size())) return false;
    const int entry = table.ListRows[size_t(row)];
    return IsGroupRow(entry) ? GroupOfRow(entry) < int(table.GroupTable.size()) : entry < table.ContactCount();
}

// Moves one element of a sequence to another place, shifting those between.
template <typename Iterator>
void MoveElement(Iterator first, int from, int to)
{
    // If from < to, [from, to] rotates left: from 1 to 3 turns a b c d into a c d b. Otherwise
    // [to, from] rotates right: from 3 to 1 gives a d b c.
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
}

}  // namespace

int DropRow(int over, int rowCount)
{
    // A drop at -1 or past the end lands on the last row; with no rows the result is -1.
    return over < 0 || over >= rowCount ? rowCount - 1 : over;
}

tDragCursor DragCursor(const tContactTable& table, int dragged, int over)
{
    if (!ValidRow(table, dragged) || !ValidRow(table, over)) return tDragCursor::None;
    const int entry = table.ListRows[size_t(dragged)];
    const bool overGroup = IsGroupRow(table.ListRows[size_t(over)]);
    if (IsGroupRow(entry)) return overGroup ? tDragCursor::Group : tDragCursor::NoGroup;
    const tContact& c = table.ContactTable[size_t(entry)];
    if (c.GroupIndex >= table.GroupTable.size()) return tDragCursor::None;
    // This assumes a group's members occupy consecutive rows. For example, dragged row 7 at
    // GroupPos 2 gives first 5; with 4 members, rows 5 to 8 give User.
    const int first = dragged - c.GroupPos;
    const int count = int(table.GroupMatrix[c.GroupIndex].size());
    return over >= first && over < first + count ? tDragCursor::User : tDragCursor::NoUser;
}

bool MoveGroup(tContactTable& table, int from, int to)
{
    const int count = int(table.GroupTable.size());
    if (from == to || from < 0 || to < 0 || from >= count || to >= count) return false;
    MoveElement(table.GroupTable.begin(), from, to);
    MoveElement(table.GroupMatrix.begin(), from, to);
    return true;
}

bool MoveMember(tContactTable& table, int group, int from, int to)
{
    if (group < 0 || group >= int(table.GroupTable.size())) return false;
    std::vector<int>& members = table.GroupMatrix[size_t(group)];
    const int count = int(members.size());
    if (from == to || from < 0 || to < 0 || from >= count || to >= count) return false;
    MoveElement(members.begin(), from, to);
    return true;
}

bool DropRowOnRow(tContactTable& table, int dragged, int over)
{
    const tDragCursor cursor = DragCursor(table, dragged, over);
    // Dropping a row on itself changes nothing, whatever the cursor says.
    if (dragged == over) return false;
    const int entry = table.ListRows[size_t(dragged)];
    if (cursor == tDragCursor::Group)
        return MoveGroup(table, GroupOfRow(entry), GroupOfRow(table.ListRows[size_t(over)]));
    if (cursor == tDragCursor::User) {
        const tContact& c = table.ContactTable[size_t(entry)];
        // The row offset becomes a member offset: dragged 7 at GroupPos 2 dropped on row 8 moves
        // the member to place 3.
        return MoveMember(table, c.GroupIndex, c.GroupPos, c.GroupPos + (over - dragged));
    }
    return false;
}

int AutoScrollStep(int y, int listHeight, int itemHeight)
{
    // The bottom band is tested first, so in a list shorter than two items the list scrolls down.
    if (y >= listHeight - itemHeight) return 1;
    if (y < itemHeight) return -1;
    return 0;
}

}  // namespace kestrava
