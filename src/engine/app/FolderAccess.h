#pragma once
#include <QString>

namespace kestrava {

// Lets every user of the workstation read, write and enter the folder, and
// what will be created inside it. The owner, the owning group and others get
// read, write and execute on the folder; a default access list, where the
// file system keeps one, passes the same rights to new files and subfolders
// whatever the creating process's umask. Without access lists only the
// folder's own mode is widened, and new files follow the creator's umask.
// Answers false when the folder does not exist or a step fails.
bool GrantEveryoneAccess(const QString& folder);

}  // namespace kestrava
