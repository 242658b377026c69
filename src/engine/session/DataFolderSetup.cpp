#include "session/DataFolderSetup.h"

#include "app/FolderAccess.h"

#include <QDir>

namespace kestrava {

tDataFolderSetup SetUpDataFolder(const tFolders& folders, tRandomSource& random)
{
    tDataFolderSetup setup;
    const QString data = folders.DataFolder();
    if (data.isEmpty()) {
        setup.error = QStringLiteral("Shell function SHGetSpecialFolderPath return an empty string.");
        return setup;
    }
    if (!QDir(data).exists()) {
        if (!QDir().mkpath(data)) {
            setup.error = QStringLiteral("Can't create folder ") + data;
            return setup;
        }
        setup.accessProblem = !GrantEveryoneAccess(data);
    }
    auto key = LoadMachineKey(folders.MachineKeyFile(), random, &setup.error);
    if (key) setup.accounts.emplace(folders, std::move(*key), random);
    return setup;
}

}  // namespace kestrava
