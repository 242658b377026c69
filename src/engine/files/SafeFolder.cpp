/*
 * Handles folders and files through open descriptors. A folder handle is opened once and descended
 * with links refused. A part file is created under a free numbered name, written with steady
 * write-back, and then renamed into place without replacing anything, and a sweep deletes leftover
 * part files. A part file only borrows its folder's descriptor, so the folder handle must stay
 * open until the part file is published or discarded.
 */
#include "files/SafeFolder.h"

#include "files/FileNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace kestrava {

namespace {

// Candidates tried before a name counts as taken for good.
constexpr int kMaxNumberedNames = 10000;
// Room left for the part suffix, so that the part file's name fits too.
constexpr int kFinalNameBytes = kMaxNameBytes - int(sizeof kPartSuffix - 1);
// A large file is handed to the disk in windows of this size while it
// arrives. Left to the page cache, gigabytes of dirty pages pile up, and the
// kernel then throttles every writer of the program at once, the main
// thread's history and lists too.
constexpr int64_t kWriteBehindBytes = 32 << 20;

void SetError(int* error, int value)
{
    if (error) *error = value;
}

bool Exists(int folder, const QByteArray& name)
{
    struct stat st;
    // Any error other than ENOENT, such as EACCES, counts the name as taken, so a name is used
    // only when it is known to be absent.
    return ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

}  // namespace

tFolderHandle& tFolderHandle::operator=(tFolderHandle&& other) noexcept
{
    if (this != &other) {
        // The descriptor held before is closed first, so assignment never leaks one.
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

tFolderHandle::~tFolderHandle()
{
    if (fd_ >= 0) ::close(fd_);
}

tFolderHandle tFolderHandle::Open(const QString& path, bool requireOwner, int* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, errno);
        return {};
    }
    // The descriptor is wrapped before the owner check, so returning an empty handle on EPERM
    // closes it.
    tFolderHandle handle(fd);
    struct stat st;
    if (requireOwner && (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid())) {
        SetError(error, EPERM);
        return {};
    }
    return handle;
}

tFolderHandle tFolderHandle::Descend(const QString& relative, int* error) const
{
    if (fd_ < 0) {
        SetError(error, EBADF);
        return {};
    }
    // The loop works on a duplicate, so replacing current never closes this handle's own
    // descriptor.
    tFolderHandle current = Duplicate();
    for (const QString& step : relative.split(u'/', Qt::SkipEmptyParts)) {
        const QByteArray name = QFile::encodeName(step);
        // "." and ".." are refused with EINVAL, so a relative path cannot climb above the base.
        // Empty steps, as in "a//b", are already skipped by the split.
        if (step == QLatin1String(".") || step == QLatin1String("..")) {
            SetError(error, EINVAL);
            return {};
        }
        // An existing entry is accepted here. The openat that follows fails with O_NOFOLLOW when
        // that entry is a link, and with O_DIRECTORY when it is not a folder.
        if (::mkdirat(current.fd_, name.constData(), 0777) != 0 && errno != EEXIST) {
            SetError(error, errno);
            return {};
        }
        const int fd = ::openat(current.fd_, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            SetError(error, errno);
            return {};
        }
        current = tFolderHandle(fd);
    }
    return current;
}

tFolderHandle tFolderHandle::Duplicate() const
{
    // A failed duplication gives a handle holding -1.
    return tFolderHandle(fd_ < 0 ? -1 : ::fcntl(fd_, F_DUPFD_CLOEXEC, 0));
}

int64_t tFolderHandle::FreeBytes() const
{
    struct statvfs st;
    if (fd_ < 0 || ::fstatvfs(fd_, &st) != 0) return -1;
    // f_bavail counts the blocks free to unprivileged users, and it is multiplied by the fragment
    // size. The result is -1 when there is no handle or fstatvfs fails.
    return int64_t(st.f_bavail) * int64_t(st.f_frsize);
}

tPartFile::tPartFile(tPartFile&& other) noexcept
    : folder_(other.folder_),
      fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      part_(std::move(other.part_)),
      written_(other.written_),
      started_(other.started_),
      settled_(other.settled_)
{
}

tPartFile& tPartFile::operator=(tPartFile&& other) noexcept
{
    if (this != &other) {
        // This object's own unpublished part file is removed before it takes over the other's.
        Discard();
        folder_ = other.folder_;
        fd_ = std::exchange(other.fd_, -1);
        name_ = std::move(other.name_);
        part_ = std::move(other.part_);
        written_ = other.written_;
        started_ = other.started_;
        settled_ = other.settled_;
    }
    return *this;
}

tPartFile tPartFile::Create(const tFolderHandle& folder, const QString& name, int* error)
{
    tPartFile file;
    file.folder_ = folder.Fd();
    file.name_ = name;
    // With a name, candidates 1 to 10000 from NumberedName are tried, and the part file is created
    // with O_EXCL. Without a name, a random "~" hex name is tried each round, and only an O_EXCL
    // collision moves on.
    for (int n = 1; n <= kMaxNumberedNames; ++n) {
        QByteArray final;
        if (name.isEmpty()) {
            file.part_ = "~" + QByteArray::number(QRandomGenerator::global()->generate(), 16) + kPartSuffix;
        } else {
            final = QFile::encodeName(NumberedName(name, n, kFinalNameBytes));
            // The finished name is checked rather than the part name, so a part file is opened
            // only when its final name is free at that moment. Publish checks again.
            if (Exists(file.folder_, final)) continue;
            file.part_ = final + kPartSuffix;
        }
        const int fd =
            ::openat(file.folder_, file.part_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            file.fd_ = fd;
            return file;
        }
        if (errno != EEXIST) {
            SetError(error, errno);
            return {};
        }
    }
    SetError(error, EEXIST);
    return {};
}

bool tPartFile::Write(const char* data, size_t length, int* error)
{
    while (length > 0) {
        const ssize_t n = ::write(fd_, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 without progress is reported as ENOSPC.
            SetError(error, n < 0 ? errno : ENOSPC);
            return false;
        }
        data += n;
        length -= size_t(n);
        written_ += n;
    }
    // For example, with the 32 MiB window, reaching 32 MiB starts write-back of [0, 32M). Reaching
    // 64 MiB starts [32M, 64M), waits for [0, 32M) and then drops those cached pages.
    return written_ - started_ < kWriteBehindBytes || WriteBehind(error);
}

bool tPartFile::WriteBehind(int* error)
{
    // Start the new window's write-back, then wait for the one before it,
    // so that one window is always on its way to the disk.
    const auto failed = [&] {
        // Some file systems cannot do this at all; only a disk's own errors
        // count as the write's.
        if (errno != EIO && errno != ENOSPC && errno != EDQUOT) return false;
        SetError(error, errno);
        return true;
    };
    if (::sync_file_range(fd_, started_, written_ - started_, SYNC_FILE_RANGE_WRITE) != 0 && failed()) return false;
    if (started_ > settled_) {
        if (::sync_file_range(fd_, settled_, started_ - settled_,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0 &&
            failed())
            return false;
        ::posix_fadvise(fd_, settled_, started_ - settled_, POSIX_FADV_DONTNEED);
        settled_ = started_;
    }
    started_ = written_;
    return true;
}

QString tPartFile::Publish(int* error)
{
    if (fd_ < 0) {
        SetError(error, EBADF);
        return {};
    }
    // When close fails, the part file is unlinked and no name is published.
    if (::close(fd_) != 0) {
        // The data may not all have reached the disk (a full disk over NFS).
        SetError(error, errno);
        fd_ = -1;
        ::unlinkat(folder_, part_.constData(), 0);
        return {};
    }
    fd_ = -1;
    // An unnamed part file keeps its random "~" name as its final name.
    if (name_.isEmpty()) return QFile::decodeName(part_);
    for (int n = 1; n <= kMaxNumberedNames; ++n) {
        const QString candidate = NumberedName(name_, n, kFinalNameBytes);
        const QByteArray final = QFile::encodeName(candidate);
        // RENAME_NOREPLACE means a candidate created by anyone since Create moves on to the next
        // number. The answer is a file name, not a path.
        if (::renameat2(folder_, part_.constData(), folder_, final.constData(), RENAME_NOREPLACE) == 0)
            return candidate;
        if (errno != EEXIST) {
            SetError(error, errno);
            break;
        }
    }
    // When every number was taken without another error, the error becomes EEXIST.
    if (error && *error == 0) *error = EEXIST;
    ::unlinkat(folder_, part_.constData(), 0);
    return {};
}

void tPartFile::Discard()
{
    // After Publish, fd_ is -1, so discarding a published file leaves it in place.
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
    ::unlinkat(folder_, part_.constData(), 0);
}

namespace {

int SweepBelow(int folder, int depth)
{
    // On success fdopendir takes over the descriptor and closedir closes it. On failure it is
    // closed here.
    DIR* dir = ::fdopendir(folder);
    if (!dir) {
        ::close(folder);
        return 0;
    }
    int removed = 0;
    const uid_t self = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..") continue;
        struct stat st;
        // Entries that cannot be examined or are not owned by the effective user are skipped, and
        // links are examined rather than followed.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || st.st_uid != self) continue;
        if (S_ISREG(st.st_mode) && name.endsWith(kPartSuffix)) {
            if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
        } else if (S_ISDIR(st.st_mode) && depth > 0) {
            const int child = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) removed += SweepBelow(child, depth - 1);
        }
    }
    ::closedir(dir);
    return removed;
}

}  // namespace

int SweepPartFiles(const QString& folder, int depth)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened sweeps nothing and answers 0.
    return fd < 0 ? 0 : SweepBelow(fd, depth);
}

}  // namespace kestrava
