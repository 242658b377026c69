#include "base/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFileInfo>
#include <cerrno>

namespace kestrava {

namespace {

int FlagsFor(QIODevice::OpenMode mode)
{
    const bool reads = mode.testFlag(QIODevice::ReadOnly), writes = mode.testFlag(QIODevice::WriteOnly);
    const bool appends = mode.testFlag(QIODevice::Append);
    int flags = reads && writes ? O_RDWR | O_CREAT : writes ? O_WRONLY | O_CREAT : O_RDONLY;
    if (appends) flags |= O_APPEND;
    // As QFile: writing alone, without appending, starts the file afresh.
    if (mode.testFlag(QIODevice::Truncate) || (writes && !reads && !appends)) flags |= O_TRUNC;
    if (mode.testFlag(QIODevice::NewOnly)) flags |= O_EXCL;
    return flags;
}

}  // namespace

int OpenRegularDescriptor(const QString& path, int flags, unsigned mode, tFileCheck* why, tLinks links)
{
    tFileCheck ignored;
    if (!why) why = &ignored;
    const QByteArray name = QFile::encodeName(path);
    // O_TRUNC would empty a regular file before the check; it is applied
    // once the descriptor is known to be one.
    const bool truncate = flags & O_TRUNC;
    int fd;
    do {
        fd = ::open(name.constData(),
                    (flags & ~O_TRUNC) | (links == tLinks::Refuse ? O_NOFOLLOW : 0) | O_NONBLOCK | O_CLOEXEC | O_NOCTTY,
                    mode_t(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // ELOOP: a link; ENXIO: a FIFO without a reader opened for writing.
        *why = errno == ENOENT                                                          ? tFileCheck::Missing
               : errno == ELOOP || errno == ENXIO || errno == EISDIR || errno == ENODEV ? tFileCheck::NotRegular
                                                                                        : tFileCheck::Failed;
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *why = S_ISREG(info.st_mode) ? tFileCheck::Failed : tFileCheck::NotRegular;
        ::close(fd);
        return -1;
    }
    // Reads and writes of a regular file never wait on O_NONBLOCK, but the
    // flag is dropped so that nothing downstream sees EAGAIN.
    const int status = ::fcntl(fd, F_GETFL);
    if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    if (truncate && ::ftruncate(fd, 0) != 0) {
        *why = tFileCheck::Failed;
        ::close(fd);
        return -1;
    }
    *why = tFileCheck::Regular;
    return fd;
}

tFileCheck OpenRegularFile(QFile& file, QIODevice::OpenMode mode, tLinks links)
{
    if (file.isOpen()) file.close();
    tFileCheck why;
    const int fd = OpenRegularDescriptor(file.fileName(), FlagsFor(mode),
                                         FileModeFor(QFileInfo(file.fileName()).absolutePath()), &why, links);
    if (fd < 0) return why;
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return tFileCheck::Failed;
    }
    return tFileCheck::Regular;
}

tFileCheck CheckRegularFile(const QString& path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? tFileCheck::Missing : tFileCheck::Failed;
    return S_ISREG(info.st_mode) ? tFileCheck::Regular : tFileCheck::NotRegular;
}

unsigned FileModeFor(const QString& folder)
{
    struct stat info;
    const bool shared = ::stat(QFile::encodeName(folder).constData(), &info) == 0 && (info.st_mode & S_ISGID);
    return shared ? 0660u : 0600u;
}

}  // namespace kestrava
