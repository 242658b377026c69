#pragma once
#include "contacts/ContactList.h"
#include "contacts/ContactsFile.h"

#include <QString>

namespace kestrava {

// What the user changes on the list: names, collapsed groups, the order.
// Each change rebuilds the rows and writes the contacts file at once.

inline const QString kRenameToTitleText = QStringLiteral("Нельзя переименовать в название программы");

struct tRenameOutcome {
    enum class tKind { Renamed, Refused, Gone };
    tKind kind = tKind::Gone;  // Gone: the contact or group is no longer there
    QString refusal;           // the message for Refused
};

// The text a rename stores: without surrounding blanks, control characters
// as blanks, no longer than the file keeps.
QByteArray NickFromText(const QString& text);

// Gives the contact a local name; an empty text clears it. Refused when the
// text is the program's title or another contact's nick.
tRenameOutcome RenameContact(tContactList& list, tContactsFile& file, int32_t uid, const QString& text,
                             const QString& programTitle);
// The same for the group that contacts announce under groupName.
tRenameOutcome RenameGroup(tContactList& list, tContactsFile& file, const QByteArray& groupName, const QString& text,
                           const QString& programTitle);

// Double click or Enter on a group row: collapses or expands it.
bool ToggleGroup(tContactList& list, tContactsFile& file, const QByteArray& groupName);
bool SetGroupExpanded(tContactList& list, tContactsFile& file, int group, bool expanded);
// The group menu's "open all" and "close all"; closing selects row 0.
void SetAllGroupsExpanded(tContactList& list, tContactsFile& file, bool expanded);

// A drop of row `dragged` on row `over` (-1: below the last row); the
// dropped-on row is selected. False when the drop changes nothing.
bool DropOnList(tContactList& list, tContactsFile& file, int dragged, int over);
// Moves a contact by `places` inside its group's member list.
bool MoveContactBy(tContactList& list, tContactsFile& file, int32_t uid, int places);
bool MoveGroupTo(tContactList& list, tContactsFile& file, int from, int to);

}  // namespace kestrava
