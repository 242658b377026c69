#include "contacts/ProfilePictures.h"

#include "app/Folders.h"
#include "base/Cp1251.h"
#include "contacts/ContactTable.h"

#include <QFileInfo>

namespace kestrava {

QString ResolvePicture(const QString& base)
{
    for (const char* extension : {".png", ".gif", ".jpg", ".bmp"}) {
        const QString file = base + QLatin1String(extension);
        if (QFileInfo(file).isFile()) return file;
    }
    return base;
}

QString ContactPictureFile(const tFolders& folders, int32_t ownUid, int32_t contactUid)
{
    return ResolvePicture(folders.ContactSmallPhoto(ownUid, contactUid));
}

QString OwnPictureFor(const tFolders& folders, int32_t ownUid, const tContact& contact)
{
    if (contact.Avatar.isEmpty() || contact.Avatar.compare("MAIN", Qt::CaseInsensitive) == 0)
        return ResolvePicture(folders.UserFile(ownUid, tUserFileKind::SmallPhoto));
    if (contact.Avatar.compare("NONE", Qt::CaseInsensitive) == 0) return {};
    return FromCp1251(contact.Avatar);
}

}  // namespace kestrava
