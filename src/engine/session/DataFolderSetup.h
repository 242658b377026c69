#pragma once
#include "app/FolderAccess.h"
#include "session/Accounts.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace kestrava {

class tRandomSource;

// Why a data folder cannot be used; the start shows the language file's
// text for it with the path, and the program ends.
enum class tFolderFault { None, CannotCreate, CannotWrite };

struct tDataFolderState {
    tFolderFault fault = tFolderFault::None;
    QString path;  // the folder at fault
    tFolderSharing sharing = tFolderSharing::Private;
    // The folder's rights could not be brought to what its sharing wants:
    // the start says so and carries on.
    bool accessProblem = false;
};

// Made ready before anything is read or written there: the data folder is
// created when missing (private to this account), the process's umask is
// set for its sharing, the folder and what this account owns in it are
// tightened (FolderAccess.h), and what killed writes and registrations left
// behind is swept (SweepCrashLeftovers). A folder this account cannot write
// in is a fault.
tDataFolderState PrepareDataFolder(const tFolders& folders, const QDateTime& now = QDateTime::currentDateTimeUtc());

// A temporary file or a half-made user folder younger than this may belong
// to a write or a registration running at this moment in another process.
inline constexpr qint64 kLeftoverAgeSeconds = 60;

// Removes, in the data folder only and only under our own temporary names:
// "kestrava.dat.PID.X.tmp" of a key write whose process is gone, and in
// each user folder "UID.dat.XXXXXXXX.tmp" older than kLeftoverAgeSeconds;
// and a user folder that a killed registration left without a registration
// (no ".dat", no ".bak", nothing but the first stored answers and temporary
// files), so that its UID is free again. Anything else stays.
void SweepCrashLeftovers(const tFolders& folders, const QDateTime& now);

// The workstation's data folder and key as the start-up window prepares them.
struct tDataFolderSetup {
    std::optional<tAccounts> accounts;  // none: the folder or its key is unusable
    QString error;                      // why there are none, to show
    tDataFolderState folder;
    bool accessProblem = false;  // as folder.accessProblem
};

// PrepareDataFolder, then the machine key read or first created. The error
// of a folder fault is `faultText` + " " + path.
tDataFolderSetup SetUpDataFolder(const tFolders& folders, tRandomSource& random);

// The text of a folder fault in Russian: the language file's [Warning] text
// (CantCreateFolder, CantWriteFolder) from the file the settings name, the
// default one before any login, then the path.
QString FolderFaultText(const tFolders& folders, const tDataFolderState& state,
                        const QString& languageFile = QString());

}  // namespace kestrava
