#include "messaging/HistoryFile.h"

#include "base/RegularFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <cerrno>
#include <thread>

namespace kestrava {

tHistoryFile::~tHistoryFile()
{
    Close();
}

void tHistoryFile::Close()
{
    // Closing the last descriptor of the open file releases its flock.
    if (fd_ >= 0) ::close(fd_);
    if (dirFd_ >= 0) ::close(dirFd_);
    fd_ = dirFd_ = -1;
}

tHistoryStatus tHistoryFile::Open(const QString& path, tAccess access)
{
    Close();
    const qsizetype slash = path.lastIndexOf(u'/');
    const QByteArray folder = QFile::encodeName(slash > 0 ? path.left(slash) : QStringLiteral("/"));
    folder_ = folder;
    name_ = QFile::encodeName(path.mid(slash + 1));
    created_ = folderCreated_ = false;
    const bool create = access == tAccess::Write;
    const bool alone = access != tAccess::Read;
    // Histories are private to the user, or to the workstation's group of
    // users in a shared data folder; never to others, whatever the umask.
    // The History folder may not exist yet: its parent, the user folder,
    // tells whether the data folder is shared.
    const QString userFolder = QFile::decodeName(folder).section(u'/', 0, -2);
    const unsigned fileMode = FileModeFor(userFolder.isEmpty() ? QStringLiteral("/") : userFolder);
    const unsigned folderMode = fileMode == 0660u ? 0770u : 0700u;

    // A file removed or replaced between its opening and its locking is
    // opened again, so that no record goes into a file nobody will read.
    for (int attempt = 0; attempt < 3; ++attempt) {
        Close();
        dirFd_ = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dirFd_ < 0 && errno == ENOENT && create && ::mkdir(folder.constData(), folderMode) == 0) {
            folderCreated_ = true;
            dirFd_ = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (dirFd_ < 0) {
            const int error = errno;
            Close();
            return error == ENOENT ? tHistoryStatus::Missing : tHistoryStatus::Failed;
        }
        // O_NONBLOCK keeps a FIFO planted under the name from blocking the
        // opening; the type check below then refuses it.
        const int flags = (create  ? O_RDWR | O_CREAT
                           : alone ? O_RDWR
                                   : O_RDONLY) |
                          O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
        fd_ = ::openat(dirFd_, name_.constData(), create ? flags | O_EXCL : flags, fileMode);
        if (fd_ >= 0 && create) created_ = true;
        if (fd_ < 0 && create && errno == EEXIST) fd_ = ::openat(dirFd_, name_.constData(), flags, fileMode);
        if (fd_ < 0) {
            const int error = errno;
            Close();
            return error == ENOENT ? tHistoryStatus::Missing : tHistoryStatus::Failed;
        }
        struct stat opened {};
        if (::fstat(fd_, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            Close();
            return tHistoryStatus::Failed;
        }
        if (::flock(fd_, (alone ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
            const int error = errno;
            Close();
            return error == EWOULDBLOCK ? tHistoryStatus::InUse : tHistoryStatus::Failed;
        }
        struct stat locked {};
        struct stat named {};
        if (::fstat(fd_, &locked) != 0) {
            Close();
            return tHistoryStatus::Failed;
        }
        const bool same = ::fstatat(dirFd_, name_.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                          named.st_dev == locked.st_dev && named.st_ino == locked.st_ino;
        if (locked.st_nlink > 0 && same) return tHistoryStatus::Ok;
        if (!create && locked.st_nlink == 0) {
            Close();
            return tHistoryStatus::Missing;
        }
    }
    Close();
    return tHistoryStatus::Failed;
}

tHistoryStatus tHistoryFile::OpenWaiting(const QString& path, tAccess access, int waitMs)
{
    tHistoryStatus status = Open(path, access);
    for (int waited = 0; status == tHistoryStatus::InUse && waited < waitMs; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        status = Open(path, access);
    }
    return status;
}

qint64 tHistoryFile::Size()
{
    return Identity().size;
}

tHistoryFile::tIdentity tHistoryFile::Identity()
{
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) return {};
    return {quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool tHistoryFile::ReadAt(qint64 offset, char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t got = ::pread(fd_, data, size_t(size), off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;  // 0: the file was cut meanwhile
        data += got;
        offset += got;
        size -= got;
    }
    return true;
}

bool tHistoryFile::WriteAt(qint64 offset, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t put = ::pwrite(fd_, data, size_t(size), off_t(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        data += put;
        offset += put;
        size -= put;
    }
    return true;
}

bool tHistoryFile::Truncate(qint64 size)
{
    return ::ftruncate(fd_, off_t(size)) == 0;
}

bool tHistoryFile::Sync()
{
    if (fd_ < 0) return false;
    int result = 0;
    do result = ::fdatasync(fd_);
    while (result != 0 && errno == EINTR);
    if (result != 0) return false;
    // A new name lives in its folder: the folder is synced once, so that a
    // crash cannot leave the records without the file that holds them.
    if (created_ && ::fsync(dirFd_) != 0) return false;
    created_ = false;
    if (folderCreated_) {
        const qsizetype slash = folder_.lastIndexOf('/');
        const QByteArray parent = slash > 0 ? folder_.left(slash) : QByteArray("/");
        const int parentFd = ::open(parent.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool synced = parentFd >= 0 && ::fsync(parentFd) == 0;
        if (parentFd >= 0) ::close(parentFd);
        if (!synced) return false;
        folderCreated_ = false;
    }
    return true;
}

bool tHistoryFile::Unlink()
{
    return ::unlinkat(dirFd_, name_.constData(), 0) == 0;
}

namespace history {

namespace {

// Files are read in pieces of this size: a walk needs only the record
// heads, and a long history is never held whole in memory.
constexpr qint64 kWalkChunk = 1 << 20;

}  // namespace

qint64 WalkRecords(tHistoryFile& file, qint64 from, qint64 size, bool multiFile,
                   const std::function<bool(const tRecordRef&)>& visit)
{
    QByteArray buffer;
    qint64 bufferStart = from, bufferEnd = from;
    qint64 at = from;
    constexpr qint64 kLongestHead = kRecordHead + kSenderSize;
    while (size - at >= kMinRecord) {
        // Refill so that the whole head (sender included) is in the buffer.
        if (at + kLongestHead > bufferEnd && bufferEnd < size) {
            const qint64 length = std::min(kWalkChunk, size - at);
            buffer.resize(length);
            if (!file.ReadAt(at, buffer.data(), length)) return -1;
            bufferStart = at;
            bufferEnd = at + length;
        }
        const auto head = ParseRecordHead(buffer.constData() + (at - bufferStart), bufferEnd - at, multiFile);
        if (!head) break;
        const qint64 end = at + RecordSize(multiFile, *head);
        if (end > size) break;  // torn: its text runs past the end
        if (!visit({at, *head})) return end;
        at = end;
    }
    return at;
}

namespace {

std::optional<tRecordHead> ReadHead(tHistoryFile& file, qint64 offset, qint64 size, bool multiFile)
{
    char bytes[kRecordHead + kSenderSize];
    const qint64 length = std::min<qint64>(sizeof bytes, size - offset);
    if (length < kRecordHead || !file.ReadAt(offset, bytes, length)) return std::nullopt;
    return ParseRecordHead(bytes, length, multiFile);
}

// The records the header lists, when its slots are a chain of whole
// records: zeros first, then offsets each of which starts right where the
// one before ends, beginning at the first record when fewer than twenty.
std::optional<std::vector<tRecordRef>> TrustedSlots(tHistoryFile& file, qint64 size, bool multiFile, bool& failed)
{
    std::array<char, kHeaderSize> header{};
    if (!file.ReadAt(0, header.data(), kHeaderSize)) {
        failed = true;
        return std::nullopt;
    }
    std::vector<tRecordRef> listed;
    qint64 expected = 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        const qint64 offset = LoadOffset(header.data() + 8 * slot);
        if (offset == 0) {
            if (!listed.empty()) return std::nullopt;
            continue;
        }
        if (listed.empty() && slot > 0 && offset != kHeaderSize) return std::nullopt;
        if (!listed.empty() && offset != expected) return std::nullopt;
        if (offset < kHeaderSize || offset > size - kMinRecord) return std::nullopt;
        const auto head = ReadHead(file, offset, size, multiFile);
        if (!head) return std::nullopt;
        expected = offset + RecordSize(multiFile, *head);
        if (expected > size) return std::nullopt;
        listed.push_back({offset, *head});
    }
    return listed;
}

}  // namespace

bool LooksSound(tHistoryFile& file, qint64 size, bool multiFile)
{
    bool failed = false;
    const auto listed = TrustedSlots(file, size, multiFile, failed);
    if (!listed) return false;
    if (listed->empty()) return size == kHeaderSize;
    return listed->back().offset + RecordSize(multiFile, listed->back().head) == size;
}

std::optional<std::vector<tRecordRef>> NewestRecords(tHistoryFile& file, qint64 size, bool multiFile)
{
    std::vector<tRecordRef> newest;
    if (size < kHeaderSize) return newest;
    bool failed = false;
    const auto listed = TrustedSlots(file, size, multiFile, failed);
    if (failed) return std::nullopt;
    qint64 from = kHeaderSize;
    if (listed && !listed->empty()) {
        newest = *listed;
        from = newest.back().offset + RecordSize(multiFile, newest.back().head);
    }
    // Without a trusted header every record is walked; with one, only those
    // written after its newest slot.
    const qint64 end = WalkRecords(file, from, size, multiFile, [&newest](const tRecordRef& ref) {
        if (newest.size() == size_t(kSlots)) newest.erase(newest.begin());
        newest.push_back(ref);
        return true;
    });
    if (end < 0) return std::nullopt;
    return newest;
}

namespace {

// The header that lists the newest of `offsets` (oldest first).
std::array<char, kHeaderSize> HeaderOf(const std::vector<qint64>& offsets)
{
    std::array<char, kHeaderSize> header{};
    const size_t count = std::min(offsets.size(), size_t(kSlots));
    for (size_t n = 0; n < count; ++n)
        StoreOffset(header.data() + 8 * (kSlots - count + n), offsets[offsets.size() - count + n]);
    return header;
}

}  // namespace

qint64 RepairForAppend(tHistoryFile& file, bool multiFile)
{
    qint64 size = file.Size();
    if (size < 0) return -1;
    if (size < kHeaderSize) {
        // Created, then cut short by a crash: complete the header with zeros
        // (nothing it could list exists yet).
        const QByteArray zeros(kHeaderSize - size, '\0');
        if (!file.WriteAt(size, zeros.constData(), zeros.size())) return -1;
        size = kHeaderSize;
    }
    // The walk from the first record is the truth: a header that merely
    // looks sound could still point into the middle of a text.
    std::vector<qint64> newest;
    const qint64 end = WalkRecords(file, kHeaderSize, size, multiFile, [&newest](const tRecordRef& ref) {
        if (newest.size() == size_t(kSlots)) newest.erase(newest.begin());
        newest.push_back(ref.offset);
        return true;
    });
    if (end < 0) return -1;
    if (end < size && !file.Truncate(end)) return -1;

    const auto wanted = HeaderOf(newest);
    std::array<char, kHeaderSize> header{};
    if (!file.ReadAt(0, header.data(), kHeaderSize)) return -1;
    if (header != wanted && !file.WriteAt(0, wanted.data(), kHeaderSize)) return -1;
    return end;
}

bool ReadTexts(tHistoryFile& file, const tRecordRef* refs, size_t count, bool multiFile,
               const std::function<bool(const tRecordRef&, const char* cipher)>& visit)
{
    QByteArray buffer;
    size_t i = 0;
    while (i < count) {
        const qint64 start = refs[i].offset;
        qint64 end = start + RecordSize(multiFile, refs[i].head);
        size_t j = i + 1;
        while (j < count && refs[j].offset == end && end - start < kWalkChunk) {
            end += RecordSize(multiFile, refs[j].head);
            ++j;
        }
        buffer.resize(end - start);
        if (!file.ReadAt(start, buffer.data(), buffer.size())) return false;
        for (; i < j; ++i) {
            const char* cipher =
                buffer.constData() + (refs[i].offset - start) + HeadSize(multiFile, refs[i].head.Own());
            if (!visit(refs[i], cipher)) return true;
        }
    }
    return true;
}

bool AppendRecords(tHistoryFile& file, qint64 at, const std::vector<QByteArray>& records, bool* headerWritten)
{
    if (headerWritten) *headerWritten = false;
    if (records.empty()) return true;
    QByteArray joined;
    std::vector<qint64> offsets;
    for (const QByteArray& record : records) {
        offsets.push_back(at + joined.size());
        joined += record;
    }
    // The records first, the header after: a crash in between leaves records
    // the header does not list yet, which the next append enters.
    if (!file.WriteAt(at, joined.constData(), joined.size())) {
        file.Truncate(at);
        return false;
    }

    std::array<char, kHeaderSize> header{};
    if (!file.ReadAt(0, header.data(), kHeaderSize)) return true;
    std::vector<qint64> all;
    for (int slot = 0; slot < kSlots; ++slot) {
        const qint64 offset = LoadOffset(header.data() + 8 * slot);
        if (offset != 0) all.push_back(offset);
    }
    all.insert(all.end(), offsets.begin(), offsets.end());
    const bool written = file.WriteAt(0, HeaderOf(all).data(), kHeaderSize);
    if (headerWritten) *headerWritten = written;
    return true;
}

}  // namespace history
}  // namespace kestrava
