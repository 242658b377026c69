#include "contacts/ContactsFileDisk.h"
#include "contacts/ProfilePictures.h"

#include "base/RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kestrava {

namespace {

QString Bak(const QString& name)
{
    return name + QStringLiteral(".bak");
}

QString New(const QString& name)
{
    return name + QStringLiteral(".new");
}

bool Rename(const QString& from, const QString& to, QString* error)
{
    // rename(2) replaces the target in one step; QFile::rename refuses an
    // existing target.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
    if (error) *error = QStringLiteral("%1 -> %2: %3").arg(from, to, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

// The renames reach the disk only once the folder itself is flushed.
void SyncFolder(const QString& file)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

bool WriteFlushed(const QString& path, const QByteArray& content, QString* error)
{
    QFile file(path);
    bool ok = OpenRegularFile(file, QIODevice::WriteOnly | QIODevice::Truncate) == tFileCheck::Regular &&
              file.write(content) == content.size() && file.flush() && ::fsync(file.handle()) == 0;
    if (!ok && error) *error = path + QStringLiteral(": ") + file.errorString();
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}

}  // namespace

QString ContactsFilePath(const tFolders& folders, int32_t ownUid, bool showGroups)
{
    return folders.UserFile(ownUid, showGroups ? tUserFileKind::GroupedContacts : tUserFileKind::SingleListContacts);
}

void RecoverContactsFile(const QString& name)
{
    const QString bak = Bak(name);
    if (QFileInfo::exists(bak)) {
        if (!QFileInfo::exists(name)) {
            // Interrupted between the two renames: the previous content.
            Rename(bak, name, nullptr);
        } else if (QFileInfo(bak).size() < QFileInfo(name).size()) {
            QFile::remove(bak);
        } else {
            QFile::remove(name);
            Rename(bak, name, nullptr);
        }
    }
    QFile::remove(New(name));
}

std::optional<QByteArray> ReadContactsFileBytes(const QString& name)
{
    QFile file(name);
    // A FIFO named as the contacts file would hold the login for ever.
    const tFileCheck opened = OpenRegularFile(file, QIODevice::ReadOnly);
    if (opened == tFileCheck::Missing) return QByteArray();
    if (opened != tFileCheck::Regular || file.size() > kMaxContactsFileSize) return std::nullopt;
    QByteArray bytes = file.read(kMaxContactsFileSize + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxContactsFileSize) return std::nullopt;
    return bytes;
}

bool ReplaceContactsFile(const QString& name, const QByteArray& content, QString* error)
{
    const QString fresh = New(name), bak = Bak(name);
    if (!WriteFlushed(fresh, content, error)) return false;
    const bool hadFile = QFileInfo::exists(name);
    if (hadFile && !Rename(name, bak, error)) return false;
    if (!Rename(fresh, name, error)) {
        if (hadFile) Rename(bak, name, nullptr);
        return false;
    }
    if (hadFile) QFile::remove(bak);
    SyncFolder(name);
    return true;
}

void DeleteStoredContactFiles(const tFolders& folders, int32_t ownUid, int32_t contactUid)
{
    QFile::remove(folders.HistoryFile(ownUid, contactUid));
    // The small picture is found by the picture lookup under its plain name
    // and under its ".jpg" name: every form of it goes, and the photo.
    const QString plain = folders.PhotoFolder(ownUid) + u'/' + QString::number(contactUid);
    const QString small = folders.ContactSmallPhoto(ownUid, contactUid);
    QFile::remove(small);
    for (const QString& base : {plain, small})
        for (const QString& extension : PictureExtensions()) QFile::remove(base + extension);
    QFile::remove(folders.ContactLargePhoto(ownUid, contactUid));
}

}  // namespace kestrava
