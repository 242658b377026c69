#pragma once
#include <QString>
#include <cstdint>

namespace kestrava {

class tFolders;
struct tContact;

// A stored picture keeps the extension of the file it came from: the first
// of base + ".png", ".gif", ".jpg", ".bmp" that exists, else base itself.
QString ResolvePicture(const QString& base);

// The contact's small picture as this user keeps it.
QString ContactPictureFile(const tFolders& folders, int32_t ownUid, int32_t contactUid);

// The own picture the contact is shown: the own small picture ("MAIN"),
// none ("NONE": empty), or the file the per-contact settings name.
QString OwnPictureFor(const tFolders& folders, int32_t ownUid, const tContact& contact);

}  // namespace kestrava
