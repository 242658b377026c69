#pragma once
#include "messaging/HistoryFormat.h"

#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace kestrava {

enum class tHistoryStatus {
    Ok,
    Missing,  // no such file
    InUse,    // another open file holds the lock
    Failed,   // a link, not a regular file, or an input/output error
};

// One history file, opened without following a symbolic link (neither the
// file nor its folder may be one) and locked with flock: readers share the
// lock, a writer holds it alone. flock belongs to the open file, so a reader
// in this very process (the viewer) is seen as "in use" as well as another
// process. The lock is released when the object goes.
class tHistoryFile {
public:
    enum class tAccess {
        Read,       // shared with other readers
        Write,      // alone; creates the file when it is missing
        Exclusive,  // alone, an existing file only (to delete it)
    };

    // The identity of a file's content at one moment, for caches.
    struct tIdentity {
        quint64 device = 0, inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        bool operator==(const tIdentity&) const = default;
    };

    tHistoryFile() = default;
    tHistoryFile(const tHistoryFile&) = delete;
    tHistoryFile& operator=(const tHistoryFile&) = delete;
    ~tHistoryFile();

    // Write also creates the History folder when the user folder has none.
    tHistoryStatus Open(const QString& path, tAccess access);
    // The same, trying again for up to `waitMs` while another holder has the
    // file (a writer keeps it for a moment only).
    tHistoryStatus OpenWaiting(const QString& path, tAccess access, int waitMs);
    void Close();

    qint64 Size();
    tIdentity Identity();
    bool ReadAt(qint64 offset, char* data, qint64 size);
    bool WriteAt(qint64 offset, const char* data, qint64 size);
    bool Truncate(qint64 size);
    // Makes what was written durable (fdatasync), and the file's name too
    // when this opening created it or its folder.
    bool Sync();
    // Removes the file from its folder while the lock is held.
    bool Unlink();

private:
    int fd_ = -1;
    int dirFd_ = -1;
    QByteArray name_;
    QByteArray folder_;
    bool created_ = false;        // the name is new: its folder is synced too
    bool folderCreated_ = false;  // the History folder is new: its parent too
};

namespace history {

// Where one record starts, and its head.
struct tRecordRef {
    qint64 offset = 0;
    tRecordHead head;
};

// Calls `visit` for every whole record from `from` to the end of the file
// and answers where the last whole one ends; a record whose length runs past
// the end ends the walk. Answers -1 after a read failure. `visit` may stop
// the walk by answering false.
qint64 WalkRecords(tHistoryFile& file, qint64 from, qint64 size, bool multiFile,
                   const std::function<bool(const tRecordRef&)>& visit);

// The newest records of a file (at most twenty, oldest first); nothing
// after a read failure. The header is trusted only when its slots form an
// unbroken chain of records inside the file; otherwise the records are found
// by walking from the start. Records written after the newest slot (the
// header update was lost) are found too.
std::optional<std::vector<tRecordRef>> NewestRecords(tHistoryFile& file, qint64 size, bool multiFile);

// Whether the header lists an unbroken chain of records that ends where the
// file ends: no crash left its mark at the tail. Cheap: it reads only the
// header and the heads of the records it lists.
bool LooksSound(tHistoryFile& file, qint64 size, bool multiFile);

// Brings a file opened for writing back to a sound state after a crash: a
// short header is completed, a torn last record is cut off, and the header
// lists the newest records. It walks the whole file, so a writer does it
// once and then only when someone else changed the file. Answers where the
// next record goes, or -1.
qint64 RepairForAppend(tHistoryFile& file, bool multiFile);

// Reads the enciphered texts of `count` records (in file order) in large
// pieces and hands each to `visit`, which may stop the reading by answering
// false. False after a read failure.
bool ReadTexts(tHistoryFile& file, const tRecordRef* refs, size_t count, bool multiFile,
               const std::function<bool(const tRecordRef&, const char* cipher)>& visit);

// Appends whole records (already encoded) at `at` and enters them into the
// header. `at` comes from RepairForAppend. Once the records are written they
// count as stored: a header that then fails to follow is mended by the next
// append. A failed record write is rolled back so a retry adds no copy.
bool AppendRecords(tHistoryFile& file, qint64 at, const std::vector<QByteArray>& records,
                   bool* headerWritten = nullptr);

}  // namespace history
}  // namespace kestrava
