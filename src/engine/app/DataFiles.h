#pragma once
#include <QStringList>
#include <cstdint>

namespace kestrava {

class tErrorLog;
class tFolders;

// A file of the data folder that is there under its name but is not a
// regular file (a link, a FIFO, a device, a folder).
inline constexpr int kErrorNotRegularFile = 41;

// The user's files that the program opens by name (settings, contacts,
// per-contact settings, registration, logs, own pictures, ...) and the
// workstation's key file that are not regular files. Their readers treat
// them as missing or unreadable without waiting on them; this only finds
// them, so that each is noted once per login.
QStringList IrregularDataFiles(const tFolders& folders, int32_t uid);

// One error log entry per such file; answers how many there were.
int ReportIrregularDataFiles(const tFolders& folders, int32_t uid, tErrorLog& log);

}  // namespace kestrava
