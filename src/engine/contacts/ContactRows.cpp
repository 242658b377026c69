/*
 * Builds the flat row list the contact list draws and translates between rows and what they show.
 * BuildContactRows walks GroupTable with GroupMatrix and writes each group header as -1 - g,
 * followed by the indices of its members when the group is expanded. TargetOfRow names a row's
 * contact by UID or its group by GroupName. RowOfTarget finds that target again after ListRows has
 * been rebuilt, so a menu or the selection survives table changes. GroupOfEach answers the group
 * of every contact in one pass over the member lists.
 */
#include "contacts/ContactRows.h"

namespace kestrava {

void BuildContactRows(tContactTable& table)
{
    std::vector<int>& rows = table.ListRows;
    rows.clear();
    // This is enough for every header plus every contact when all groups are expanded.
    rows.reserve(table.GroupTable.size() + table.ContactTable.size());
    for (int g = 0; g < int(table.GroupTable.size()); ++g) {
        // Group 0 is stored as -1 and group 2 as -3. GroupOfRow turns them back.
        rows.push_back(-1 - g);
        const bool expanded = table.GroupTable[size_t(g)].Expanded;
        const std::vector<int>& members = table.GroupMatrix[size_t(g)];
        for (int p = 0; p < int(members.size()); ++p) {
            tContact& c = table.ContactTable[size_t(members[size_t(p)])];
            c.GroupIndex = uint8_t(g);
            c.GroupPos = p;
            if (expanded) rows.push_back(members[size_t(p)]);
        }
    }
}

std::vector<int> GroupOfEach(const tContactTable& table)
{
    std::vector<int> groups(size_t(table.ContactCount()), -1);
    for (int g = 0; g < int(table.GroupTable.size()); ++g)
        for (int index : table.GroupMatrix[size_t(g)])
            if (index >= 0 && index < table.ContactCount()) groups[size_t(index)] = g;
    return groups;
}

tListTarget TargetOfRow(const tContactTable& table, int row)
{
    tListTarget target;
    if (row < 0 || row >= int(table.ListRows.size())) return target;
    const int entry = table.ListRows[size_t(row)];
    if (IsGroupRow(entry)) {
        const int group = GroupOfRow(entry);
        // A stale header entry past the group table leaves the target as None.
        if (group >= int(table.GroupTable.size())) return target;
        target.kind = tListTarget::tKind::Group;
        // Groups are named by GroupName, not by the display nick. FindGroupByName returns the
        // first group with that name.
        target.groupName = table.GroupTable[size_t(group)].GroupName;
    } else {
        if (entry >= table.ContactCount()) return target;
        target.kind = tListTarget::tKind::Contact;
        target.uid = table.ContactTable[size_t(entry)].UID;
    }
    return target;
}

int FindGroupByName(const tContactTable& table, const QByteArray& groupName)
{
    for (int g = 0; g < int(table.GroupTable.size()); ++g)
        if (table.GroupTable[size_t(g)].GroupName == groupName) return g;
    return -1;
}

int GroupOfTarget(const tContactTable& table, const tListTarget& target)
{
    return target.IsGroup() ? FindGroupByName(table, target.groupName) : -1;
}

int RowOfTarget(const tContactTable& table, const tListTarget& target)
{
    // A contact in a collapsed group has no row, so the scan below ends at -1.
    int entry = 0;
    if (target.IsContact()) {
        entry = table.FindContactByUid(target.uid);
        if (entry < 0) return -1;
    } else if (target.IsGroup()) {
        const int group = GroupOfTarget(table, target);
        if (group < 0) return -1;
        // This uses the same header encoding as BuildContactRows, so the scan can compare entries
        // directly.
        entry = -1 - group;
    } else {
        return -1;
    }
    for (int row = 0; row < int(table.ListRows.size()); ++row)
        if (table.ListRows[size_t(row)] == entry) return row;
    return -1;
}

}  // namespace kestrava
