#pragma once
#include "session/Accounts.h"

#include <QString>
#include <optional>

namespace kestrava {

class tRandomSource;

// The workstation's data folder and key as the start-up window prepares them.
struct tDataFolderSetup {
    std::optional<tAccounts> accounts;  // none: the folder or its key is unusable
    QString error;                      // why there are none, to show
    // The folder was created but could not be opened to every user: the
    // start-up says so and carries on.
    bool accessProblem = false;
};

// Creates the data folder when missing and opens it to every user of the
// workstation (a folder that already exists keeps its rights: it may belong
// to another account), then reads or first creates the machine key.
tDataFolderSetup SetUpDataFolder(const tFolders& folders, tRandomSource& random);

}  // namespace kestrava
