#pragma once
#include <QString>
#include <QStringList>
#include <cstdint>

namespace kestrava {

class tFolders;
struct tContact;

// The extensions a stored picture may carry, lower case, in the order they
// are looked for.
const QStringList& PictureExtensions();

// A stored picture keeps the extension of the file it came from: the first
// of base + ".png", ".gif", ".jpg", ".bmp", ".jpeg" that exists, else base
// itself.
QString ResolvePicture(const QString& base);

// The extension of a file name in lower case with its dot (".png"), or empty
// when it is not one a picture may carry.
QString PictureExtension(const QString& fileName);

// The contact's small picture as this user keeps it.
QString ContactPictureFile(const tFolders& folders, int32_t ownUid, int32_t contactUid);

// The own picture the contact is shown: the own small picture ("MAIN"),
// none ("NONE": empty), or the file the per-contact settings name.
QString OwnPictureFor(const tFolders& folders, int32_t ownUid, const tContact& contact);

// Puts a picture in place of every variant of base: `source` is renamed
// over base + extension (same folder, so the rename replaces atomically),
// and only then are the other variants (each picture extension and the bare
// name) removed, so that a stale one never shadows the new picture. With
// `copy` the source stays and a copy is renamed in. The stored path, or
// empty when nothing changed.
QString StorePicture(const QString& source, const QString& base, const QString& extension, bool copy);

// Puts source (or a copy of it) in place of target by a rename in the
// target's folder; on failure the target stays as it was.
bool StoreFile(const QString& source, const QString& target, bool copy);

// Removes every variant of base; false when one stays.
bool RemovePicture(const QString& base);

}  // namespace kestrava
