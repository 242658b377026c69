#pragma once
#include "contacts/ContactTable.h"

#include <QByteArray>

namespace kestrava {

// Fills ListRows from the groups: each group's header row, then its members'
// rows when it is expanded. Every member's GroupIndex and GroupPos are set to
// its group and place, collapsed or not.
void BuildContactRows(tContactTable& table);

// The group of every contact index (-1 for none), in one pass over the groups.
std::vector<int> GroupOfEach(const tContactTable& table);

inline bool IsGroupRow(int entry)
{
    return entry < 0;
}
inline int GroupOfRow(int entry)
{
    return -1 - entry;
}

// What a row shows, named so that it can be found again after the table has
// changed under a menu, a window or the selection: a contact by UID, a group
// by its announced name.
struct tListTarget {
    enum class tKind : uint8_t { None, Contact, Group };
    tKind kind = tKind::None;
    int32_t uid = 0;
    QByteArray groupName;

    bool IsContact() const { return kind == tKind::Contact; }
    bool IsGroup() const { return kind == tKind::Group; }
    bool operator==(const tListTarget&) const = default;
};

tListTarget TargetOfRow(const tContactTable& table, int row);
// The row showing the target now; -1 when it is not shown.
int RowOfTarget(const tContactTable& table, const tListTarget& target);
// The group now named by the target; -1 when there is none.
int GroupOfTarget(const tContactTable& table, const tListTarget& target);
int FindGroupByName(const tContactTable& table, const QByteArray& groupName);

}  // namespace kestrava
