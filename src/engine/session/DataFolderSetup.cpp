/*
 * Readies the data folder and clears what crashed processes left in it. PrepareDataFolder creates
 * the folder privately when it is missing, sets the umask for its sharing, checks write access and
 * tightens rights. It then sweeps key temporaries of dead processes and, in each eight-digit user
 * folder, old temporaries and abandoned registrations. SetUpDataFolder does all this before
 * loading the machine key, and FolderFaultText words any fault.
 */
#include "session/DataFolderSetup.h"

#include "app/Language.h"
#include "app/Settings.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>

namespace kestrava {

namespace {

// The folder's modification time, or its inode's, whichever is later: a
// folder being filled right now is young either way.
bool OlderThan(const QByteArray& path, const QDateTime& now, qint64 seconds)
{
    struct stat info;
    // A path that cannot be stat'ed counts as young, so a failed lookup never leads to a removal.
    if (::lstat(path.constData(), &info) != 0) return false;
    // The later of the two times counts: with mtime 100 s ago, ctime 10 s ago and a 60 s limit,
    // the path is still young.
    const qint64 changed = std::max<qint64>(info.st_mtime, info.st_ctime);
    return now.toSecsSinceEpoch() - changed >= seconds;
}

bool IsRegular(const QByteArray& path)
{
    struct stat info;
    // lstat, not stat, so a symbolic link under a temporary name is never regular here and is left
    // alone.
    return ::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

bool ProcessGone(qint64 pid)
{
    // PIDs out of range count as gone. Signal 0 only probes, and any error other than ESRCH, such
    // as EPERM for another user's process, keeps the file.
    return pid <= 0 || pid > INT32_MAX || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH);
}

std::optional<int32_t> UserFolderUid(const QString& name)
{
    // Exactly eight digits with no leading zero, 10000000 to 99999999, so toInt cannot overflow.
    static const QRegularExpression uidName(QStringLiteral("^[1-9][0-9]{7}$"));
    if (!uidName.match(name).hasMatch()) return std::nullopt;
    return name.toInt();
}

void SweepUserFolder(const tFolders& folders, int32_t uid, const QDateTime& now)
{
    const QString folder = folders.UserFolder(uid);
    const QString prefix = QString::number(uid);
    const QRegularExpression temporary(u'^' + prefix + QStringLiteral("\\.dat\\.[0-9a-f]{8}\\.tmp$"));
    const QString answers = prefix + Extension(tUserFileKind::StoredAnswers);
    QDir dir(folder);
    // Turns false at the first entry that is neither a matched temporary nor the stored answers
    // file, for example a .dat or .bak.
    bool onlyRegistrationLeftovers = true;
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        if (temporary.match(name).hasMatch() && IsRegular(path)) {
            if (OlderThan(path, now, kLeftoverAgeSeconds)) ::unlink(path.constData());
            continue;
        }
        if (name != answers) onlyRegistrationLeftovers = false;
    }
    // A killed registration: the folder that took the UID, perhaps its first
    // stored answers, never a registration. Anything more is a user's data.
    if (!onlyRegistrationLeftovers || !OlderThan(QFile::encodeName(folder), now, kLeftoverAgeSeconds)) return;
    const QByteArray answersPath = QFile::encodeName(dir.filePath(answers));
    if (IsRegular(answersPath)) ::unlink(answersPath.constData());
    ::rmdir(QFile::encodeName(folder).constData());
}

}  // namespace

void SweepCrashLeftovers(const tFolders& folders, const QDateTime& now)
{
    const QDir data(folders.DataFolder());
    static const QRegularExpression keyTemporary(QStringLiteral("^kestrava\\.dat\\.([0-9]+)\\.[0-9a-f]{8}\\.tmp$"));
    for (const QString& name : data.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const auto match = keyTemporary.match(name);
        const QByteArray path = QFile::encodeName(data.filePath(name));
        if (match.hasMatch() && IsRegular(path) && ProcessGone(match.captured(1).toLongLong()))
            ::unlink(path.constData());
    }
    for (const QString& name : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (const auto uid = UserFolderUid(name)) SweepUserFolder(folders, *uid, now);
    }
}

tDataFolderState PrepareDataFolder(const tFolders& folders, const QDateTime& now)
{
    tDataFolderState state;
    const QString data = folders.DataFolder();
    state.path = data;
    if (!QDir(data).exists()) {
        // Nobody but this account until an administrator shares it.
        const mode_t saved = ::umask(077);
        const bool made = QDir().mkpath(data);
        ::umask(saved);
        if (!made) {
            state.fault = tFolderFault::CannotCreate;
            return state;
        }
    }
    state.sharing = SharingOf(data);
    ::umask(mode_t(CreationMask(state.sharing)));
    if (::access(QFile::encodeName(data).constData(), W_OK | X_OK) != 0) {
        state.fault = tFolderFault::CannotWrite;
        return state;
    }
    state.accessProblem = !TightenFolder(data, state.sharing);
    SweepCrashLeftovers(folders, now);
    return state;
}

QString FolderFaultText(const tFolders& folders, const tDataFolderState& state, const QString& languageFile)
{
    const QByteArray key = state.fault == tFolderFault::CannotWrite ? "CantWriteFolder" : "CantCreateFolder";
    // Before any login no language file is known, so the default settings supply one.
    const QString file = languageFile.isEmpty() ? tSettings{}.LanguageFile : languageFile;
    QString text =
        ReadLanguageSection(LanguageFilePath(folders.LanguagesFolder(), file), "Warning").Text("Warning", key);
    if (text.isEmpty())
        text = state.fault == tFolderFault::CannotWrite ? QStringLiteral("Нет права записи в папку")
                                                        : QStringLiteral("Невозможно создать папку");
    return text + u' ' + state.path;
}

tDataFolderSetup SetUpDataFolder(const tFolders& folders, tRandomSource& random)
{
    tDataFolderSetup setup;
    if (folders.DataFolder().isEmpty()) {
        setup.error = QStringLiteral("Shell function SHGetSpecialFolderPath return an empty string.");
        return setup;
    }
    setup.folder = PrepareDataFolder(folders);
    setup.accessProblem = setup.folder.accessProblem;
    if (setup.folder.fault != tFolderFault::None) {
        setup.error = FolderFaultText(folders, setup.folder);
        return setup;
    }
    auto key = LoadMachineKey(folders.MachineKeyFile(), random, &setup.error);
    // On a key failure LoadMachineKey has already put its text in setup.error, and accounts stays
    // empty.
    if (key) setup.accounts.emplace(folders, std::move(*key), random);
    return setup;
}

}  // namespace kestrava
