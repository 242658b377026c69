/*
 * Reads the passwd entry of the real user and returns the GECOS full name, else the login name;
 * empty when the lookup fails or its buffer is too small.
 */
#include "session/AccountName.h"

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace kestrava {

QString AccountFullName()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
    const QString gecos = QString::fromLocal8Bit(found->pw_gecos ? found->pw_gecos : "");
    // Only the text before the first comma is kept: "Full Name,Room 4" gives "Full Name".
    const QString fullName = gecos.section(u',', 0, 0).trimmed();
    return fullName.isEmpty() ? QString::fromLocal8Bit(found->pw_name).trimmed() : fullName;
}

}  // namespace kestrava
