#include "session/Registration.h"

#include "app/Folders.h"
#include "base/Rc6.h"
#include "base/RegularFile.h"
#include "base/SystemRandom.h"
#include "session/MachineKey.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace kestrava {

namespace {

constexpr int kLineCount = 8;  // lines 0 to 7; the fill after them is never read
// Everything of a file but the four free texts: fill, UID, sex, flag, the
// line ends and the last fill at their longest.
constexpr qsizetype kFixedPartMax = 34 + 8 + 2 + 1 + kLineCount + 16;

bool HasLineBreakOrNul(const QByteArray& text)
{
    return text.contains('\n') || text.contains('\r') || text.contains('\0');
}

// Random text as RandomFillText makes it: bytes 1 to 255 but LF, CR and 26.
bool IsFillText(QByteArrayView text, qsizetype shortest, qsizetype longest)
{
    if (text.size() < shortest || text.size() > longest) return false;
    for (char c : text)
        if (c == '\0' || c == '\n' || c == '\r' || c == 26) return false;
    return true;
}

// Eight upper-case hexadecimal digits, as the writer puts the UID.
bool IsUidLine(QByteArrayView line, int32_t uid)
{
    return line == QByteArray::number(uint32_t(uid), 16).toUpper().rightJustified(8, '0');
}

class tTemporaryFile {
public:
    explicit tTemporaryFile(const QString& path) : name_(QFile::encodeName(path)) {}
    ~tTemporaryFile()
    {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) ::unlink(name_.constData());
    }
    bool Create()
    {
        // The password and the history key: nobody outside the folder's
        // users may read them, whatever the umask.
        const mode_t mode = mode_t(FileModeFor(QFileInfo(QFile::decodeName(name_)).absolutePath()));
        fd_ = ::open(name_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd_ >= 0) ::fchmod(fd_, mode);
        if (fd_ < 0) kept_ = true;  // not ours: another writer's, or nothing
        return fd_ >= 0;
    }
    bool Write(const char* data, qsizetype size)
    {
        qsizetype done = 0;
        while (done < size) {
            const ssize_t n = ::write(fd_, data + done, size_t(size - done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += n;
        }
        return true;
    }
    bool Flush() { return ::fsync(fd_) == 0 && ::close(std::exchange(fd_, -1)) == 0; }
    bool RenameTo(const QString& target)
    {
        if (::rename(name_.constData(), QFile::encodeName(target).constData()) != 0) return false;
        kept_ = true;
        return true;
    }
    // As a crash would leave it.
    void Abandon() { kept_ = true; }

private:
    QByteArray name_;
    int fd_ = -1;
    bool kept_ = false;
};

void SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

QByteArray ComposeRegistrationText(const tRegistration& user, tRandomSource& random)
{
    QByteArray plain = RandomFillText(random, 25, 34) + '\n';
    plain += QByteArray::number(uint32_t(user.uid), 16).toUpper().rightJustified(8, '0') + '\n';
    plain += user.nickName + '\n';
    plain += user.password + '\n';
    plain += user.groupName + '\n';
    plain += QByteArray(user.isMale ? "01" : "00") + '\n';
    plain += user.historyKey + '\n';
    plain += char(2 + (user.noAskPassword ? 1 : 0));
    plain += '\n';
    // A whole block of fill when the length is a multiple already: readers
    // expect the fill line to be there.
    const int fill = int(16 - plain.size() % 16);
    plain += RandomFillText(random, fill, fill);
    return plain;
}

std::optional<tRegistration> ParseRegistrationText(const QByteArray& plain, int32_t uid)
{
    // Exactly the writer's layout, line by line: whatever else a damaged
    // file holds, it must not let anybody in, nor change a name or a key.
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    while (lines.size() < kLineCount) {
        const qsizetype end = plain.indexOf('\n', start);
        if (end < 0) return std::nullopt;
        lines.append(QByteArrayView(plain).sliced(start, end - start));
        start = end + 1;
    }
    const QByteArrayView fill = QByteArrayView(plain).sliced(start);
    if (plain.size() % 16 != 0 || !IsFillText(fill, 1, 16)) return std::nullopt;
    if (!IsFillText(lines[0], 25, 34) || !IsUidLine(lines[1], uid)) return std::nullopt;
    for (int text : {2, 3, 4})
        if (lines[text].contains('\r') || lines[text].contains('\0')) return std::nullopt;
    if (lines[5] != "00" && lines[5] != "01") return std::nullopt;
    if (!IsFillText(lines[6], 16, 25)) return std::nullopt;
    if (lines[7] != "\x02" && lines[7] != "\x03") return std::nullopt;
    tRegistration user;
    user.uid = uid;
    user.nickName = lines[2].toByteArray();
    user.password = lines[3].toByteArray();
    user.groupName = lines[4].toByteArray();
    user.isMale = lines[5] == "01";
    user.historyKey = lines[6].toByteArray();
    user.noAskPassword = lines[7] == "\x03";
    return user;
}

std::optional<tRegistration> ReadRegistration(const QByteArray& file, const tMachineKey& key, int32_t uid)
{
    if (key.bytes.isEmpty() || file.size() % 16 != 0 || file.size() < kMinRegistrationFileSize ||
        file.size() > kMaxRegistrationFileSize)
        return std::nullopt;
    return ParseRegistrationText(DecipherText(file, key.bytes), uid);
}

bool CanStoreRegistration(const tRegistration& user)
{
    if (user.uid <= 0) return false;
    if (HasLineBreakOrNul(user.nickName) || HasLineBreakOrNul(user.password) || HasLineBreakOrNul(user.groupName))
        return false;
    // The reader takes nothing else for a history key.
    if (!IsFillText(user.historyKey, 16, 25)) return false;
    const qsizetype texts =
        user.nickName.size() + user.password.size() + user.groupName.size() + user.historyKey.size();
    return texts <= kMaxRegistrationFileSize - kFixedPartMax;
}

bool WriteRegistrationFile(const tFolders& folders, const tMachineKey& key, const tRegistration& user,
                           tRandomSource& random, const tWriteFaults* faults)
{
    if (!key.Writable() || !CanStoreRegistration(user)) return false;
    QByteArray cipher;
    QString temporaryPath;
    const QString target = folders.UserFile(user.uid, tUserFileKind::Registration);
    try {
        cipher = EncipherBlocks(ComposeRegistrationText(user, random), key.bytes);
        temporaryPath = target + QStringLiteral(".%1.tmp").arg(random.Below(UINT32_MAX), 8, 16, QLatin1Char('0'));
    } catch (const tRandomError&) {
        return false;
    }
    tTemporaryFile temporary(temporaryPath);
    // A crash leaves every file as it is at that point.
    auto crash = [&](tWriteStep step) {
        if (!faults || faults->crashAfter != step) return false;
        temporary.Abandon();
        return true;
    };
    if (!temporary.Create() || crash(tWriteStep::Created)) return false;
    const qsizetype size = faults && faults->failHalfWay ? cipher.size() / 2 : cipher.size();
    if (!temporary.Write(cipher.constData(), size) || size != cipher.size() || crash(tWriteStep::Written)) return false;
    if (!temporary.Flush() || crash(tWriteStep::Flushed)) return false;
    if (!temporary.RenameTo(target)) return false;
    SyncFolder(folders.UserFolder(user.uid));
    if (crash(tWriteStep::Renamed)) return false;
    QFile::remove(folders.UserFile(user.uid, tUserFileKind::RegistrationBackup));
    return true;
}

}  // namespace kestrava
