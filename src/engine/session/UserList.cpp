#include "session/UserList.h"

#include "app/ErrorLog.h"
#include "app/Folders.h"
#include "base/Clock.h"
#include "base/RegularFile.h"
#include "session/MachineKey.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace kestrava {

namespace {

// A folder name that is a UID as the program writes it: decimal digits,
// no sign, no leading zero, within 32 bits.
std::optional<int32_t> FolderUid(const QString& name)
{
    if (name.isEmpty() || name.size() > 9 || name[0] == u'0') return std::nullopt;
    for (QChar c : name)
        if (c < u'0' || c > u'9') return std::nullopt;
    return name.toInt();
}

// What a registration file turned out to be; Unsound: it is there, but is
// no registration of this workstation (damage, another key, not a regular
// file).
enum class tRead { Sound, Missing, Unsound };

std::optional<tRegistration> ReadRegistrationFile(const QString& path, const tMachineKey& key, int32_t uid,
                                                  tRead* read = nullptr)
{
    tRead ignored;
    if (!read) read = &ignored;
    *read = tRead::Unsound;
    // The size is checked before reading, so that a huge or special file
    // in a user folder is neither loaded nor waited on.
    QFile file(path);
    if (CheckRegularFile(path) == tFileCheck::Missing) {
        *read = tRead::Missing;
        return std::nullopt;
    }
    if (OpenRegularFile(file, QIODevice::ReadOnly) != tFileCheck::Regular || file.size() < kMinRegistrationFileSize ||
        file.size() > kMaxRegistrationFileSize)
        return std::nullopt;
    auto user = ReadRegistration(file.read(kMaxRegistrationFileSize + 1), key, uid);
    if (user) *read = tRead::Sound;
    return user;
}

// Noted in the user's own error log, which the administrator reads when the
// user is missing from the list or logs in with an older password.
void NoteDamagedRegistration(const tFolders& folders, int32_t uid)
{
    const tSystemClock clock;
    tErrorLog(clock, folders.UserFile(uid, tUserFileKind::ErrorLog), {}).ErrorLog(kErrorDamagedRegistration);
}

}  // namespace

std::vector<tRegistration> LoadUserList(const tFolders& folders, const tMachineKey& key)
{
    std::vector<tRegistration> users;
    if (key.bytes.isEmpty()) return users;
    QDirIterator entries(folders.DataFolder(), QDir::Dirs | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const auto uid = FolderUid(entries.fileName());
        if (!uid) continue;
        const QString current = folders.UserFile(*uid, tUserFileKind::Registration);
        tRead read;
        auto user = ReadRegistrationFile(current, key, *uid, &read);
        if (read == tRead::Unsound) NoteDamagedRegistration(folders, *uid);
        if (!user) {
            const QString backup = folders.UserFile(*uid, tUserFileKind::RegistrationBackup);
            user = ReadRegistrationFile(backup, key, *uid);
            // The rename replaces the unsound file in one step; when this
            // account may not write there, the user is still listed.
            if (user) ::rename(QFile::encodeName(backup).constData(), QFile::encodeName(current).constData());
        }
        if (user) users.push_back(std::move(*user));
    }
    return users;
}

int FindUser(const std::vector<tRegistration>& users, int32_t uid)
{
    for (size_t i = 0; i < users.size(); ++i)
        if (users[i].uid == uid) return int(i);
    return -1;
}

int32_t ReadLastUserMarker(const tFolders& folders)
{
    const QStringList markers =
        QDir(folders.DataFolder()).entryList({tFolders::LastUserMarkerPattern()}, QDir::Files, QDir::Unsorted);
    for (const QString& name : markers) {
        qsizetype digits = 0;
        while (digits < name.size() && name[digits] >= u'0' && name[digits] <= u'9') ++digits;
        if (digits > 0 && digits <= 9) return name.left(digits).toInt();
    }
    return 0;
}

bool WriteLastUserMarker(const tFolders& folders, int32_t uid)
{
    const QString marker = folders.LastUserMarker(uid);
    QFile file(marker);
    if (OpenRegularFile(file, QIODevice::WriteOnly) != tFileCheck::Regular) return false;
    file.close();
    const QString keep = QFileInfo(marker).fileName();
    QDir data(folders.DataFolder());
    for (const QString& name : data.entryList({tFolders::LastUserMarkerPattern()}, QDir::Files, QDir::Unsorted))
        if (name != keep) data.remove(name);
    return true;
}

}  // namespace kestrava
