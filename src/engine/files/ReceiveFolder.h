#pragma once
#include "files/SafeFolder.h"

#include <QString>
#include <cstdint>

namespace kestrava {

class tFolders;
struct tContact;

// A folder the user named for received files counts only when its path is
// absolute and it exists, is a folder and belongs to the user running the
// program; otherwise the default folder is used.
bool UsableFilesFolder(const QString& path);

// Where the files from one contact are stored: a folder the caller opens
// (with the owner check for folders the user named) and the sub-folders
// below it, which are created as needed and never followed through a link.
struct tReceiveRoot {
    QString base;
    bool requireOwner = false;
    QString below;  // "/"-separated, may be empty

    // The folder as a path, with a trailing "/".
    QString Path() const;
    tFolderHandle Open(int* error = nullptr) const;
};

// The contact's AltFolder4Files while it receives files automatically and
// the folder is usable; else the global folder + "/" + UID when usable; else
// the user's "RcvdFiles/" + UID.
tReceiveRoot ReceivedFilesRoot(const tFolders& folders, int32_t ownUid, const QString& globalFolder,
                               const tContact* contact, int32_t uid);
// The same as a path with a trailing "/".
QString ReceivedFilesFolder(const tFolders& folders, int32_t ownUid, const QString& globalFolder,
                            const tContact* contact, int32_t uid);

// Where pictures and web pages from a contact arrive before their owner
// moves them: the user's "RcvdFiles/" + UID.
tReceiveRoot PayloadRoot(const tFolders& folders, int32_t ownUid, int32_t uid);

}  // namespace kestrava
