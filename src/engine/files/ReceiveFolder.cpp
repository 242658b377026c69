/*
 * Decides where files from a contact are stored. A user-named folder counts only when it passes
 * the ownership check, and each choice is a base folder plus a relative part below it, opened step
 * by step through tFolderHandle rather than as one joined path.
 */
#include "files/ReceiveFolder.h"

#include "app/Folders.h"
#include "base/Cp1251.h"
#include "contacts/ContactTable.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kestrava {

bool UsableFilesFolder(const QString& path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return false;
    struct stat st;
    // Any stat failure, including a folder that does not exist, makes the folder unusable.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

QString tReceiveRoot::Path() const
{
    QString path = base;
    if (!below.isEmpty()) {
        // For example, base "/home/u/in" with below "5" gives "/home/u/in/5/", and an empty below
        // gives "/home/u/in/".
        if (!path.endsWith(u'/')) path += u'/';
        path += below;
    }
    if (!path.endsWith(u'/')) path += u'/';
    return path;
}

tFolderHandle tReceiveRoot::Open(int* error) const
{
    tFolderHandle root = tFolderHandle::Open(base, requireOwner, error);
    // Only the base gets the owner check. The part below is created as needed and descended
    // without following links.
    return below.isEmpty() || !root.IsOpen() ? std::move(root) : root.Descend(below, error);
}

tReceiveRoot ReceivedFilesRoot(const tFolders& folders, int32_t ownUid, const QString& globalFolder,
                               const tContact* contact, int32_t uid)
{
    if (contact && contact->AutoReceiveFiles) {
        const QString own = FromCp1251(contact->AltFolder4Files);
        if (UsableFilesFolder(own)) return {own, true, {}};
    }
    if (UsableFilesFolder(globalFolder)) return {globalFolder, true, QString::number(uid)};
    return PayloadRoot(folders, ownUid, uid);
}

QString ReceivedFilesFolder(const tFolders& folders, int32_t ownUid, const QString& globalFolder,
                            const tContact* contact, int32_t uid)
{
    return ReceivedFilesRoot(folders, ownUid, globalFolder, contact, uid).Path();
}

tReceiveRoot PayloadRoot(const tFolders& folders, int32_t ownUid, int32_t uid)
{
    // The user folder is the program's own; below it nothing is followed.
    return {folders.UserFolder(ownUid), false,
            QFileInfo(folders.ReceivedFilesFolder(ownUid)).fileName() + u'/' + QString::number(uid)};
}

}  // namespace kestrava
