/*
 * Holds the contacts and groups, with hashes from UID and from address to contact index.
 * byAddress_ keeps, for each address, the lowest index that has it; SetAddress, IndexAddress and
 * ReindexAddress maintain this as addresses change. PlaceContact finds or adds a contact by UID,
 * puts it in the group chosen by ChooseGroup, moves it between groups and updates its name and
 * address. GroupMatrix holds each group's member indices in step with GroupTable. ListRows is only
 * cleared here, so it must be built again after any change.
 */
#include "contacts/ContactTable.h"

#include <algorithm>

namespace kestrava {

int tContactTable::FindContactByUid(int32_t uid) const
{
    // -1 means the UID is unknown.
    return byUid_.value(uid, -1);
}

int tContactTable::FindContactByAddress(const QByteArray& address) const
{
    return byAddress_.value(address, -1);
}

void tContactTable::IndexAddress(int index)
{
    const QByteArray& ip = ContactTable[size_t(index)].IP;
    auto it = byAddress_.find(ip);
    // The lowest index wins. If contacts 3 and 7 share an address, indexing 7 after 3 keeps 3.
    if (it == byAddress_.end() || *it > index) byAddress_.insert(ip, index);
}

void tContactTable::ReindexAddress(const QByteArray& address)
{
    byAddress_.remove(address);
    // The first index found is the lowest one still holding the address. If none remains, the
    // address stays unindexed.
    for (int i = 0; i < ContactCount(); ++i)
        if (ContactTable[size_t(i)].IP == address) {
            byAddress_.insert(address, i);
            return;
        }
}

void tContactTable::SetAddress(int index, const QByteArray& address)
{
    tContact& c = ContactTable[size_t(index)];
    if (c.IP == address) return;
    const QByteArray old = c.IP;
    c.IP = address;
    // The old address needs a new owner only when this contact was the indexed one. If contacts 2
    // and 5 share it and 2 moves away, 5 takes over.
    if (byAddress_.value(old, -1) == index) ReindexAddress(old);
    IndexAddress(index);
}

int tContactTable::ChooseGroup(const QByteArray& groupName, bool showGroups, const QByteArray& generalGroupName)
{
    // With groups hidden, every contact goes to the general group's name.
    const QByteArray name = showGroups ? groupName : generalGroupName;
    int group = -1;
    for (int g = 0; g < int(GroupTable.size()); ++g)
        if (GroupTable[size_t(g)].GroupName == name) return g;
    // When no new group may be made, the last group is used. With groups hidden that covers a
    // table whose only group is named differently. With groups shown it covers a table already
    // holding kMaxGroups groups.
    const bool mayCreate = showGroups ? GroupTable.size() < size_t(kMaxGroups) : GroupTable.empty();
    if (mayCreate) {
        tGroup created;
        created.GroupName = name;
        GroupTable.push_back(created);
        group = int(GroupTable.size()) - 1;
    } else {
        group = int(GroupTable.size()) - 1;
    }
    // The group is -1 only when no group exists and none may be made.
    if (group >= 0) GroupTable[size_t(group)].Expanded = true;
    return group;
}

int tContactTable::GroupOf(int contactIndex) const
{
    for (int g = 0; g < int(GroupTable.size()); ++g) {
        const auto& members = GroupMatrix[size_t(g)];
        // This is a linear search through every member list.
        if (std::find(members.begin(), members.end(), contactIndex) != members.end()) return g;
    }
    return -1;
}

tContactTable::tPlaced tContactTable::PlaceContact(int32_t uid, const QByteArray& name, int group,
                                                   const QByteArray& address)
{
    int index = FindContactByUid(uid);
    if (index < 0) {
        tContact fresh;
        fresh.UID = uid;
        // Indexed under its address at once: entering it under an empty
        // address first would make each new contact search the whole table
        // for another contact without one.
        fresh.IP = address;
        // AddContact also enters the UID and the address in the hashes.
        index = AddContact(fresh, group);
    } else {
        const int current = GroupOf(index);
        // A group of -1 leaves an existing contact where it is.
        if (current != group && group >= 0) {
            if (current >= 0)
                MoveContactToGroup(current, group, index);
            else
                GroupMatrix[size_t(group)].push_back(index);
        }
    }
    tContact& c = ContactTable[size_t(index)];
    // The old name is compared before it is overwritten, so the caller learns whether it changed.
    const bool nameChanged = c.Name != name;
    c.Name = name;
    // SetAddress returns at once when the address is the same.
    SetAddress(index, address);
    return {index, nameChanged};
}

tContactTable::tPlaced tContactTable::PlaceContact(int32_t uid, const QByteArray& name, const QByteArray& groupName,
                                                   const QByteArray& address, bool showGroups,
                                                   const QByteArray& generalGroupName)
{
    return PlaceContact(uid, name, ChooseGroup(groupName, showGroups, generalGroupName), address);
}

void tContactTable::MoveContactToGroup(int oldGroup, int newGroup, int contactIndex)
{
    auto& from = GroupMatrix[size_t(oldGroup)];
    from.erase(std::remove(from.begin(), from.end(), contactIndex), from.end());
    GroupMatrix[size_t(newGroup)].push_back(contactIndex);
    // A group is removed only once it has no members left.
    if (!from.empty()) return;
    // The emptied group goes; later groups and their member lists move up.
    for (int g = oldGroup; g + 1 < int(GroupTable.size()); ++g)
        GroupMatrix[size_t(g)] = std::move(GroupMatrix[size_t(g) + 1]);
    // The moved-from last slot is in a valid but unspecified state, so it is emptied. For example,
    // with groups 0..3, emptying 1 copies 2 into 1 and 3 into 2, then clears 3.
    GroupMatrix[GroupTable.size() - 1].clear();
    GroupTable.erase(GroupTable.begin() + oldGroup);
}

int tContactTable::AddContact(const tContact& contact, int group)
{
    ContactTable.push_back(contact);
    const int index = ContactCount() - 1;
    byUid_.insert(contact.UID, index);
    IndexAddress(index);
    // A group outside 0..kMaxGroups-1 leaves the contact in no group.
    if (group >= 0 && group < kMaxGroups) GroupMatrix[size_t(group)].push_back(index);
    return index;
}

void tContactTable::Reserve(int count)
{
    // Reserving before a bulk load spares the vector and both hashes from growing again and again.
    ContactTable.reserve(size_t(count));
    byUid_.reserve(count);
    byAddress_.reserve(count);
}

QByteArray tContactTable::DisplayName(int contactIndex) const
{
    const tContact& c = ContactTable[size_t(contactIndex)];
    // The nick is preferred and the name is used when it is empty.
    return c.Nick.isEmpty() ? c.Name : c.Nick;
}

QByteArray tContactTable::GroupDisplayName(int groupIndex) const
{
    const tGroup& g = GroupTable[size_t(groupIndex)];
    return g.GroupNick.isEmpty() ? g.GroupName : g.GroupNick;
}

void tContactTable::Clear()
{
    ContactTable.clear();
    GroupTable.clear();
    // The member lists are emptied rather than removed.
    for (auto& members : GroupMatrix) members.clear();
    ListRows.clear();
    byUid_.clear();
    byAddress_.clear();
}

}  // namespace kestrava
