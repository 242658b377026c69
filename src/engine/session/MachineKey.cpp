/*
 * Creates and reads the workstation's key file and derives the key from its line. LoadMachineKey
 * creates the file only when it is missing: CreateKeyFile writes 255 random bytes to a per-process
 * temporary, links it to the final name without replacing anything, removes the temporary and
 * syncs the folder. Either way, ReadKeyLine then reads the first line, and MachineKeyFromLine
 * picks 39 of its bytes.
 */
#include "session/MachineKey.h"

#include "base/RegularFile.h"
#include "base/SystemRandom.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace kestrava {

namespace {

// Enough for the key line and anything a damaged file may hold before it.
constexpr qint64 kMaxKeyFileRead = 4096;

QString Errno(const QString& text, const QString& path)
{
    return text + path + QStringLiteral(" (ошибка %1)").arg(errno);
}

bool WriteAllTo(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// Puts a fully written temporary file in place unless the name exists.
bool LinkNoReplace(const QByteArray& from, const QByteArray& to)
{
    // EEXIST means another start placed its key first. That counts as success, because the
    // existing file is what gets read next.
    if (::link(from.constData(), to.constData()) == 0 || errno == EEXIST) return true;
    // File systems without hard links may still rename without replacing.
    return ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0 || errno == EEXIST;
}

void SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::optional<QString> CreateKeyFile(const QString& path, tRandomSource& random)
{
    const QByteArray line = RandomFillText(random, kMachineKeyLineLength, kMachineKeyLineLength);
    // The name is path.PID.eight-hex-digits.tmp, the shape SweepCrashLeftovers matches, so the
    // temporary of a process that died is removed later.
    const QString temporary =
        path + QStringLiteral(".%1.%2.tmp").arg(::getpid()).arg(random.Below(UINT32_MAX), 8, 16, QLatin1Char('0'));
    const QByteArray tmpName = QFile::encodeName(temporary);
    // Only the folder's users read the key: with it every password of the
    // workstation is read.
    const mode_t mode = mode_t(FileModeFor(QFileInfo(path).absolutePath()));
    const int fd = ::open(tmpName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) return Errno(QStringLiteral("Невозможно создать файл "), temporary);
    ::fchmod(fd, mode);
    const bool written = WriteAllTo(fd, line) && ::fsync(fd) == 0;
    // errno is saved here and after placing because close and unlink may overwrite it before Errno
    // builds the message.
    const int writeErrno = errno;
    ::close(fd);
    const bool placed = written && LinkNoReplace(tmpName, QFile::encodeName(path));
    const int placeErrno = errno;
    ::unlink(tmpName.constData());
    if (!placed) {
        errno = written ? placeErrno : writeErrno;
        return Errno(QStringLiteral("Невозможно создать файл "), path);
    }
    SyncFolder(QFileInfo(path).absolutePath());
    return std::nullopt;
}

std::optional<QByteArray> ReadKeyLine(const QString& path, QString* error = nullptr)
{
    QFile file(path);
    if (const tFileCheck opened = OpenRegularFile(file, QIODevice::ReadOnly); opened != tFileCheck::Regular) {
        if (error)
            *error = QStringLiteral("Невозможно прочитать файл ") + path + QStringLiteral(": ") +
                     (opened == tFileCheck::NotRegular ? QStringLiteral("это не обычный файл") : file.errorString());
        return std::nullopt;
    }
    // Only the first 4096 bytes are read, and the line ends at the first LF or CR; a file with
    // neither yields every byte read.
    QByteArray line = file.read(kMaxKeyFileRead);
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '\n' || line[i] == '\r') {
            line.truncate(i);
            break;
        }
    }
    return line;
}

}  // namespace

QByteArray RandomFillText(tRandomSource& random, int shortest, int longest)
{
    // Picks a length from shortest to longest; for the key file both are 255, so the line is
    // exactly 255 bytes.
    const int length = shortest + int(random.Below(uint32_t(longest - shortest + 1)));
    QByteArray text;
    text.reserve(length);
    for (int i = 0; i < length; ++i) {
        uint32_t byte;
        do {
            byte = random.Below(255);
        } while (byte == 9 || byte == 12 || byte == 25);
        text.append(char(byte + 1));
    }
    return text;
}

QByteArray MachineKeyFromLine(const QByteArray& line)
{
    QByteArray key;
    // Three bytes from positions 253 to 255, plus every seventh from 7 to 252 (36 bytes), make the
    // 39 of kMachineKeyLength. A 100-byte line gives only positions 7 to 98, which is 14 bytes.
    for (qsizetype position : {253, 254, 255})
        if (position <= line.size()) key.append(line[position - 1]);
    for (qsizetype position = 7; position <= 252 && position <= line.size(); position += 7)
        key.append(line[position - 1]);
    return key;
}

std::optional<tMachineKey> LoadMachineKey(const QString& path, tRandomSource& random, QString* error)
{
    // An existing file, even a damaged one, is never recreated; it is read as it is.
    if (!QFileInfo::exists(path)) {
        try {
            if (auto failure = CreateKeyFile(path, random)) {
                if (error) *error = *failure;
                return std::nullopt;
            }
        } catch (const tRandomError& e) {
            if (error) *error = QStringLiteral("Нет источника случайных чисел: ") + QString::fromLocal8Bit(e.what());
            return std::nullopt;
        }
    }
    const auto line = ReadKeyLine(path, error);
    if (!line) return std::nullopt;
    return tMachineKey{MachineKeyFromLine(*line)};
}

tMachineKey ReadMachineKey(const QString& path)
{
    const auto line = ReadKeyLine(path);
    return line ? tMachineKey{MachineKeyFromLine(*line)} : tMachineKey{};
}

}  // namespace kestrava
