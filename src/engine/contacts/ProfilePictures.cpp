/*
 * Finds, stores and removes the picture files of contacts and of the user, where one picture may
 * sit under a base path with any of several extensions or with none. ResolvePicture and
 * PictureExtension both read the list that PictureExtensions keeps. StorePicture puts the new file
 * in place through StoreFile, which can first copy to a ".part" file beside the target, then
 * renames over the target. Only after that rename does StorePicture remove the other variants.
 * RemovePicture clears every variant, the bare base included.
 */
#include "contacts/ProfilePictures.h"

#include "app/Folders.h"
#include "base/Cp1251.h"
#include "base/RegularFile.h"
#include "contacts/ContactTable.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace kestrava {

const QStringList& PictureExtensions()
{
    // This order is the search order of ResolvePicture: when base.png and base.jpg both exist,
    // base.png wins.
    static const QStringList extensions = {".png", ".gif", ".jpg", ".bmp", ".jpeg"};
    return extensions;
}

QString ResolvePicture(const QString& base)
{
    for (const QString& extension : PictureExtensions()) {
        const QString file = base + extension;
        // A link or a FIFO under a picture's name is no picture.
        if (CheckRegularFile(file) == tFileCheck::Regular) return file;
    }
    // When no variant is a regular file the bare base comes back, so the caller still gets a path.
    return base;
}

QString PictureExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0) return {};
    // mid(dot) keeps the dot and toLower folds case, so "Photo.JPG" gives ".jpg", which is in the
    // list; "archive.tar" gives empty.
    const QString extension = fileName.mid(dot).toLower();
    return PictureExtensions().contains(extension) ? extension : QString();
}

QString ContactPictureFile(const tFolders& folders, int32_t ownUid, int32_t contactUid)
{
    return ResolvePicture(folders.ContactSmallPhoto(ownUid, contactUid));
}

QString OwnPictureFor(const tFolders& folders, int32_t ownUid, const tContact& contact)
{
    // An empty or MAIN avatar field, in any case, means the own small picture, looked up with its
    // extension.
    if (contact.Avatar.isEmpty() || contact.Avatar.compare("MAIN", Qt::CaseInsensitive) == 0)
        return ResolvePicture(folders.UserFile(ownUid, tUserFileKind::SmallPhoto));
    if (contact.Avatar.compare("NONE", Qt::CaseInsensitive) == 0) return {};
    // Any other value is read as a Windows-1251 path and returned as it stands, without checking
    // that the file exists.
    return FromCp1251(contact.Avatar);
}

namespace {

// A copy beside the target, so that the final step is a rename.
QString CopyBeside(const QString& source, const QString& target)
{
    QFile in(source);
    // The source may be reached through a link, since links are followed here, but it must end at
    // a regular file.
    if (OpenRegularFile(in, QIODevice::ReadOnly, tLinks::Follow) != tFileCheck::Regular) return {};
    const QString temporary = target + QStringLiteral(".part");
    QFile out(temporary);
    if (OpenRegularFile(out, QIODevice::WriteOnly | QIODevice::Truncate) != tFileCheck::Regular) return {};
    char buffer[65536];
    for (;;) {
        const qint64 got = in.read(buffer, sizeof buffer);
        // A failed read or a short write removes the partial copy, so no .part file is left
        // behind.
        if (got < 0 || (got > 0 && out.write(buffer, got) != got)) {
            out.close();
            QFile::remove(temporary);
            return {};
        }
        // The error check above runs first, so a failed read is never taken for end of file.
        if (got == 0) break;
    }
    // The copy must be written out before the rename makes it the target; if the flush fails, the
    // copy is discarded.
    if (!out.flush()) {
        out.close();
        QFile::remove(temporary);
        return {};
    }
    return temporary;
}

bool RenameOver(const QString& from, const QString& to)
{
    // rename(2) replaces the target in one step; QFile::rename would refuse.
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

}  // namespace

bool StoreFile(const QString& source, const QString& target, bool copy)
{
    QString moving = source;
    if (copy) {
        moving = CopyBeside(source, target);
        if (moving.isEmpty()) return false;
    }
    // Without copy the source itself is renamed, so it must sit on the same file system as the
    // target.
    if (RenameOver(moving, target)) return true;
    // On failure only the temporary copy is removed; a source that was not copied stays where it
    // was.
    if (copy) QFile::remove(moving);
    return false;
}

QString StorePicture(const QString& source, const QString& base, const QString& extension, bool copy)
{
    const QString target = base + extension.toLower();
    if (!StoreFile(source, target, copy)) return {};
    QStringList variants = PictureExtensions();
    // The empty string adds the bare base to the variants.
    variants.append(QString());
    for (const QString& other : variants)
        if (base + other != target) QFile::remove(base + other);
    return target;
}

bool RemovePicture(const QString& base)
{
    QStringList variants = PictureExtensions();
    variants.append(QString());
    bool removed = true;
    for (const QString& other : variants)
        if (QFileInfo::exists(base + other) && !QFile::remove(base + other)) removed = false;
    return removed;
}

}  // namespace kestrava
