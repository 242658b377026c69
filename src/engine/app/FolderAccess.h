#pragma once
#include <QString>

namespace kestrava {

// Who may use a data folder. A shared one (/var/lib/kestrava as the package
// makes it: group `kestrava`, set-group-id, 2770) is used by the
// workstation's group of Kestrava users; any other (~/.local/share/kestrava,
// or $KESTRAVA_DATA made by its own account) belongs to one account alone.
// Nobody else ever gets a right: the registrations hold the passwords and
// the history keys.
enum class tFolderSharing { Private, Shared };

// Shared when the folder has the set-group-id bit, which is how the package
// marks it; a missing folder is private.
tFolderSharing SharingOf(const QString& folder);

// 077 for a private folder, 007 for a shared one: everything the process
// creates afterwards (folders 0700 or 2770 by inheritance, files 0600 or
// 0660) is safe whichever code creates it.
unsigned CreationMask(tFolderSharing sharing);

// Brings the folder and everything below it that this account owns to the
// rights of its sharing, without following links: others lose every right;
// in a private folder the group does too; in a shared one each folder gets
// the set-group-id bit and the group gets the owner's rights, so that every
// member can still use it. Access lists that opened the folder to everyone
// (an earlier version granted "other" everything, inherited by new files)
// lose those entries. Entries of others' files are left alone: their owners
// tighten them at their own start. False when the folder itself could not
// be brought to its rights.
bool TightenFolder(const QString& folder, tFolderSharing sharing);

}  // namespace kestrava
