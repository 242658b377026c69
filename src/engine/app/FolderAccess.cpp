#include "app/FolderAccess.h"

#include "app/PosixAcl.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace kestrava {

namespace {

// The mode an entry of the folder should have.
mode_t Tightened(mode_t mode, bool folder, tFolderSharing sharing)
{
    mode &= 07777 & ~mode_t(S_IRWXO);
    if (sharing == tFolderSharing::Private) return mode & ~mode_t(S_IRWXG | S_ISGID);
    // The group works with what the owner made: every Kestrava user of the
    // workstation logs in as any registered user.
    mode |= (mode & S_IRWXU) >> 3;
    if (folder) mode |= S_ISGID;
    return mode;
}

// "Other" loses everything; in a private folder so do the owning group, named
// entries and the mask.
bool NarrowAcl(const QString& path, tAclKind kind, tFolderSharing sharing)
{
    const auto entries = ReadAcl(path, kind);
    if (!entries) return errno == ENOTSUP || errno == EOPNOTSUPP;
    if (entries->empty()) return true;
    std::vector<tAclEntry> narrowed;
    for (tAclEntry entry : *entries) {
        if (entry.tag == tAclEntry::Other) entry.perm = 0;
        if (sharing == tFolderSharing::Private) {
            if (entry.tag == tAclEntry::User || entry.tag == tAclEntry::Group) continue;
            if (entry.tag == tAclEntry::GroupObj || entry.tag == tAclEntry::Mask) entry.perm = 0;
        }
        narrowed.push_back(entry);
    }
    if (sharing == tFolderSharing::Private) {
        // Without named entries no mask is wanted, and a private folder needs
        // no default list: the umask says the same.
        std::erase_if(narrowed, [](const tAclEntry& e) { return e.tag == tAclEntry::Mask; });
        if (kind == tAclKind::Default) return DeleteDefaultAcl(path);
    }
    if (narrowed == *entries) return true;
    return WriteAcl(path, kind, narrowed);
}

constexpr int kMaxDepth = 64;

// What the walk brings every entry to.
struct tWalk {
    tFolderSharing sharing;
    gid_t group;  // the shared folder's group, which everything in it belongs to
    uid_t owner;  // this account: only its own entries are changed
};

// Tightens one entry this account owns; links and special files are left
// alone.
void TightenEntry(const QByteArray& path, const struct stat& info, const tWalk& walk)
{
    const bool folder = S_ISDIR(info.st_mode);
    if (info.st_uid != walk.owner || (!folder && !S_ISREG(info.st_mode))) return;
    // Made before the folder was set-group-id: the group's members could not
    // use it. A change of group may drop the set-group-id bit: the mode
    // comes after.
    const bool regrouped = walk.sharing == tFolderSharing::Shared && info.st_gid != walk.group &&
                           ::lchown(path.constData(), uid_t(-1), walk.group) == 0;
    const mode_t wanted = Tightened(info.st_mode, folder, walk.sharing);
    if (regrouped || wanted != (info.st_mode & 07777)) ::chmod(path.constData(), wanted);
    const QString name = QFile::decodeName(path);
    NarrowAcl(name, tAclKind::Access, walk.sharing);
    if (folder) NarrowAcl(name, tAclKind::Default, walk.sharing);
}

void TightenBelow(const QByteArray& folder, const tWalk& walk, int depth)
{
    if (depth > kMaxDepth) return;
    DIR* dir = ::opendir(folder.constData());
    if (!dir) return;
    while (const struct dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        const QByteArray path = folder + '/' + entry->d_name;
        struct stat info;
        if (::lstat(path.constData(), &info) != 0) continue;
        TightenEntry(path, info, walk);
        if (S_ISDIR(info.st_mode)) TightenBelow(path, walk, depth + 1);
    }
    ::closedir(dir);
}

}  // namespace

tFolderSharing SharingOf(const QString& folder)
{
    struct stat info;
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return tFolderSharing::Private;
    return (info.st_mode & S_ISGID) ? tFolderSharing::Shared : tFolderSharing::Private;
}

unsigned CreationMask(tFolderSharing sharing)
{
    return sharing == tFolderSharing::Shared ? 007u : 077u;
}

bool TightenFolder(const QString& folder, tFolderSharing sharing)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat info;
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    const tWalk walk{sharing, info.st_gid, ::geteuid()};
    TightenEntry(path, info, walk);
    TightenBelow(path, walk, 0);
    if (::lstat(path.constData(), &info) != 0) return false;
    if (info.st_uid != ::geteuid()) return (info.st_mode & S_IRWXO) == 0;
    return (info.st_mode & 07777) == Tightened(info.st_mode, true, sharing) &&
           NarrowAcl(folder, tAclKind::Access, sharing) && NarrowAcl(folder, tAclKind::Default, sharing);
}

}  // namespace kestrava
