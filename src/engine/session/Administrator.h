#pragma once
#include <sys/types.h>
#include <QByteArray>
#include <QList>

namespace kestrava {

// Whether this process may register and edit users: it runs as root, or
// its user belongs to one of the groups that administer the machine (sudo,
// wheel or admin). Any failure to read the groups counts as no.
bool IsAdministrator();

// The rule itself, for an effective user and the names of its groups.
bool IsAdministrator(uid_t effectiveUser, const QList<QByteArray>& groupNames);

}  // namespace kestrava
