#pragma once
#include <QFile>
#include <QString>

namespace kestrava {

// Every file of the data folder is opened through here. A FIFO, a device or
// a socket under a file's name would block an open or a read for ever, and a
// link may point anywhere: both are refused, and the caller treats the file
// as missing or unreadable as its own rules say.
enum class tFileCheck {
    Regular,     // opened (or, for CheckRegularFile, present as a regular file)
    Missing,     // no entry of that name
    NotRegular,  // a link, a FIFO, a device, a socket or a folder
    Failed,      // the open failed for another reason (rights, I/O)
};

// Files the user picked anywhere (a picture to send, a background) may be
// reached through a link; files of the data folder may not.
enum class tLinks { Refuse, Follow };

// Opens the file named by file.fileName() without following a link in its
// last component (unless told to) and without waiting on a FIFO, and hands
// the descriptor to `file`. WriteOnly creates a missing file with FileModeFor(its folder); Append and
// Truncate are honoured. The file is left closed unless the answer is
// Regular.
tFileCheck OpenRegularFile(QFile& file, QIODevice::OpenMode mode, tLinks links = tLinks::Refuse);

// The same for code that needs a descriptor: the open(2) flags (O_RDONLY,
// O_WRONLY | O_APPEND | O_CREAT, ...) and the mode for a created file.
// Answers the descriptor, or -1 with `why` set.
int OpenRegularDescriptor(const QString& path, int flags, unsigned mode, tFileCheck* why,
                          tLinks links = tLinks::Refuse);

// What is under the name now, without following a link. For readers that
// hand a path to a library (pictures); the open that follows may still meet
// a file swapped in meanwhile, which only the descriptor forms exclude.
tFileCheck CheckRegularFile(const QString& path);

// The mode for a file created in the folder, before the umask: 0660 in a
// folder shared by the workstation's group of Kestrava users (set-group-id,
// as the data folder's setup leaves every folder of a shared data folder),
// else 0600. Nothing the program creates is ever readable by others.
unsigned FileModeFor(const QString& folder);

}  // namespace kestrava
