/*
 * Decides whether the process may administer users: root always may, and any other user may when
 * the name of one of its supplementary or effective groups is sudo, wheel or admin.
 */
#include "session/Administrator.h"

#include <grp.h>
#include <unistd.h>
#include <vector>

namespace kestrava {

namespace {

QByteArray GroupName(gid_t gid)
{
    std::vector<char> buffer(16384);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
    return QByteArray(found->gr_name);
}

}  // namespace

bool IsAdministrator(uid_t effectiveUser, const QList<QByteArray>& groupNames)
{
    if (effectiveUser == 0) return true;
    for (const QByteArray& name : groupNames)
        if (name == "sudo" || name == "wheel" || name == "admin") return true;
    return false;
}

bool IsAdministrator()
{
    const int count = ::getgroups(0, nullptr);
    if (count < 0) return IsAdministrator(::geteuid(), {});
    // One spare slot is allocated, then the buffer is cut to what getgroups filled and the
    // effective group is added, because getgroups need not list it; a duplicate does no harm.
    std::vector<gid_t> groups(size_t(count) + 1);
    const int read = ::getgroups(count, groups.data());
    if (read < 0) return IsAdministrator(::geteuid(), {});
    groups.resize(size_t(read));
    groups.push_back(::getegid());
    QList<QByteArray> names;
    for (gid_t gid : groups) names.append(GroupName(gid));
    return IsAdministrator(::geteuid(), names);
}

}  // namespace kestrava
