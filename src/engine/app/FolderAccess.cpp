#include "app/FolderAccess.h"

#include "app/PosixAcl.h"

#include <sys/stat.h>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>

namespace kestrava {

namespace {

// Owner, owning group, others and the mask gain every right; entries for
// named users and groups keep theirs.
std::vector<tAclEntry> Widened(std::vector<tAclEntry> entries)
{
    bool named = false;
    for (tAclEntry& entry : entries) {
        if (entry.tag == tAclEntry::User || entry.tag == tAclEntry::Group)
            named = true;
        else
            entry.perm |= tAclEntry::All;
    }
    for (uint16_t tag : {tAclEntry::UserObj, tAclEntry::GroupObj, tAclEntry::Other, tAclEntry::Mask}) {
        const bool present =
            std::any_of(entries.begin(), entries.end(), [tag](const tAclEntry& e) { return e.tag == tag; });
        if (!present && (tag != tAclEntry::Mask || named)) entries.push_back({tag, tAclEntry::All});
    }
    return entries;
}

bool Unsupported()
{
    return errno == ENOTSUP || errno == EOPNOTSUPP;
}

}  // namespace

bool GrantEveryoneAccess(const QString& folder)
{
    if (!QFileInfo(folder).isDir()) return false;
    const QByteArray path = QFile::encodeName(folder);
    struct stat info;
    if (::stat(path.constData(), &info) != 0) return false;
    if (::chmod(path.constData(), (info.st_mode & 07777) | S_IRWXU | S_IRWXG | S_IRWXO) != 0) return false;

    // With an extended access list the group bits are only its mask: the
    // owning group's own entry must be widened as well.
    const auto access = ReadAcl(folder, tAclKind::Access);
    if (!access) return Unsupported();
    if (!access->empty() && !WriteAcl(folder, tAclKind::Access, Widened(*access))) return false;

    const auto inherited = ReadAcl(folder, tAclKind::Default);
    if (!inherited) return Unsupported();
    return WriteAcl(folder, tAclKind::Default, Widened(*inherited)) || Unsupported();
}

}  // namespace kestrava
