/*
 * Takes the single-instance flock. It picks the lock folder, makes the /tmp fallback private to
 * the effective user, and opens the lock file without following links. It then tries a
 * non-blocking exclusive lock. Only a refusal with EWOULDBLOCK sets the already-running flag. On
 * success the descriptor stays open until destruction, and after any failure it is closed.
 */
#include "app/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <cerrno>
#include <cstring>

namespace kestrava {

namespace {

Q_LOGGING_CATEGORY(lcInstance, "kestrava.instance")

// A folder in /tmp may have been made by someone else beforehand: use it
// only when it is ours and closed to others.
bool PrivateFolder(const QByteArray& path)
{
    // EEXIST is accepted because the folder may already exist. lstat then demands a real
    // directory, not a link, owned by this user, with no group or other bits.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

QString UserRuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QDir::isAbsolutePath(runtime) ? runtime : QString();
}

}  // namespace

QString tInstanceLock::RuntimeFolder()
{
    const QString runtime = UserRuntimeFolder();
    return runtime.isEmpty() ? QStringLiteral("/tmp/kestrava-%1").arg(::geteuid()) : runtime;
}

tInstanceLock::tInstanceLock(const QString& folder)
{
    const QString dir = folder.isEmpty() ? RuntimeFolder() : folder;
    const QByteArray dirPath = QFile::encodeName(dir);
    // Only the /tmp fallback is checked. A given folder or $XDG_RUNTIME_DIR is used as it is.
    if (folder.isEmpty() && UserRuntimeFolder().isEmpty() && !PrivateFolder(dirPath)) {
        qCWarning(lcInstance).noquote() << "Runtime folder unusable:" << dir;
        return;
    }
    const QByteArray file = QFile::encodeName(dir + u'/' + LockFileName());
    fd_ = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) {
        const int error = errno;
        qCWarning(lcInstance).noquote() << "Lock file cannot be opened:" << QFile::decodeName(file) << "errno" << error
                                        << std::strerror(error);
        return;
    }
    // Success keeps fd_ open, because closing it would release the lock.
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    const int error = errno;
    // Any other errno leaves the flag false and is only logged.
    alreadyRunning_ = error == EWOULDBLOCK;
    if (!alreadyRunning_)
        qCWarning(lcInstance).noquote() << "Lock file cannot be locked:" << QFile::decodeName(file) << "errno" << error
                                        << std::strerror(error);
    ::close(fd_);
    fd_ = -1;
}

tInstanceLock::~tInstanceLock()
{
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace kestrava
