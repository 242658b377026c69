/*
 * Checks and stores the user registrations in the data folder. Free functions validate the form
 * input, compare passwords and decide locking. A tAccounts comes only from Open, after the data
 * folder is prepared and the machine key loaded, and it writes the registration files under that
 * key. Register claims a free UID by creating its folder, then writes the default stored answers
 * and the registration, and removes both when the store fails. Edit, SetPassword and
 * StoreNoAskFlag rewrite an existing registration through Store, which sets writeAttempted on each
 * result it gives.
 */
#include "session/Accounts.h"

#include "base/Cp1251.h"
#include "base/SystemRandom.h"
#include "session/DataFolderSetup.h"
#include "session/UserList.h"

#include <sys/stat.h>
#include <QDir>
#include <QSaveFile>
#include <cerrno>

namespace kestrava {

namespace {

// Draws of a free UID before giving up; with tens of millions of UIDs a
// workstation never comes near needing more than one or two.
constexpr int kUidAttempts = 1000;

tAccountResult Refusal(const QString& message, tDialogKind kind = tDialogKind::Warning,
                       tClearBoxes clear = tClearBoxes::None)
{
    // A refusal keeps the user in the dialog: a warning by default, with no box cleared.
    return {.ok = false, .message = message, .kind = kind, .clear = clear};
}

tAccountResult Success(tRegistration user)
{
    // Always an information dialog, carrying the user as stored.
    return {.ok = true, .kind = tDialogKind::Information, .user = std::move(user)};
}

// The file keeps one line per text, in Windows-1251.
bool Storable(const QString& text)
{
    for (QChar c : text)
        if (c == u'\n' || c == u'\r' || c == u'\0') return false;
    // Line breaks and NUL are refused first; then any character Windows-1251 lacks comes back
    // different after the round trip, and the text fails.
    return FromCp1251(ToCp1251(text)) == text;
}

// The objection to texts the file cannot hold, if any.
std::optional<tAccountResult> TextObjection(std::initializer_list<const QString*> texts)
{
    for (const QString* text : texts)
        if (!Storable(*text))
            return Refusal(QStringLiteral(
                "Имя, группа и пароль не могут содержать переводов строк и знаков вне кодировки Windows-1251!"));
    // Every text is checked for its encoding before any for its length, so a text failing both
    // gets the encoding message.
    for (const QString* text : texts)
        if (text->size() > kMaxUserTextLength)
            return Refusal(
                QStringLiteral("Имя, группа и пароль не могут быть длиннее %1 знаков!").arg(kMaxUserTextLength));
    return std::nullopt;
}

// The three stored answers every new user starts with.
void WriteStoredAnswers(const QString& path)
{
    QSaveFile file(path);
    // When the file cannot be opened, nothing is written and registration goes on without stored
    // answers.
    if (!file.open(QIODevice::WriteOnly)) return;
    // Three answers, each ended by CRLF; QSaveFile replaces the target only on commit.
    file.write(ToCp1251(QStringLiteral("Ок\r\nСм.отгрузку\r\nПривет!\r\n")));
    file.commit();
}

}  // namespace

tAccountResult CheckUserInput(const tUserInput& input, tUserFormMode mode, const std::vector<tRegistration>& users)
{
    // The first failing check decides the message; a password mismatch clears both password boxes.
    if (input.password != input.confirmation)
        return Refusal(QStringLiteral("Пароли не совпадают!"), tDialogKind::Warning, tClearBoxes::Passwords);
    if (input.groupName.trimmed().isEmpty()) return Refusal(QStringLiteral("Укажите группу!"));
    // isMale is optional: unset means no sex was chosen, whichever value a set one would hold.
    if (!input.isMale) return Refusal(QStringLiteral("Укажите пол пользователя!"));
    if (input.nickName.trimmed().isEmpty()) return Refusal(QStringLiteral("Укажите имя пользователя!"));
    if (auto objection = TextObjection({&input.nickName, &input.groupName, &input.password})) return *objection;
    if (mode == tUserFormMode::Registration) {
        const QByteArray nick = ToCp1251(input.nickName);
        // Names are compared as Windows-1251 bytes, exact and case-sensitive, and only when
        // registering.
        for (const tRegistration& user : users)
            if (user.nickName == nick) return Refusal(QStringLiteral("Такое имя пользователя уже есть в списке!"));
    }
    return {.ok = true};
}

bool PasswordMatches(const tRegistration& user, const QString& typed)
{
    // The typed text is converted and compared byte for byte with the stored password.
    return ToCp1251(typed) == user.password;
}

bool LoginAllowed(const tRegistration& user, const QString& typed, bool noAskTicked)
{
    // Skipping the password needs both the ticked box and the stored flag; otherwise the password
    // must match.
    return (noAskTicked && user.noAskPassword) || PasswordMatches(user, typed);
}

bool CanLock(const tRegistration& user)
{
    // A user with an empty password cannot lock.
    return !user.password.isEmpty();
}

QString UnlockWarning(const QString& wrongPassword, const QString& capsLockText, bool capsLockOn)
{
    QString text = wrongPassword + u'!';
    // With caps lock on, a second line follows: for "A" and "B" the text is "A!\r\nB!".
    if (capsLockOn) text += QStringLiteral("\r\n") + capsLockText + u'!';
    return text;
}

tAccounts::tAccounts(tFolders folders, tMachineKey key, tRandomSource& random)
    : folders_(std::move(folders)), key_(std::move(key)), random_(&random)
{
}

std::optional<tAccounts> tAccounts::Open(const tFolders& folders, tRandomSource& random, QString* error)
{
    const tDataFolderState state = PrepareDataFolder(folders);
    if (state.fault != tFolderFault::None) {
        // error may be null; with a folder fault, nothing past the folder check runs.
        if (error) *error = FolderFaultText(folders, state);
        return std::nullopt;
    }
    auto key = LoadMachineKey(folders.MachineKeyFile(), random, error);
    if (!key) return std::nullopt;
    return tAccounts(folders, std::move(*key), random);
}

std::vector<tRegistration> tAccounts::LoadUserList() const
{
    return kestrava::LoadUserList(folders_, key_);
}

int32_t tAccounts::LastUserUid() const
{
    return ReadLastUserMarker(folders_);
}

bool tAccounts::WriteLastUserMarker(int32_t uid) const
{
    return kestrava::WriteLastUserMarker(folders_, uid);
}

bool tAccounts::Write(const tRegistration& user, const tWriteFaults* faults)
{
    return WriteRegistrationFile(folders_, key_, user, *random_, faults);
}

QString tAccounts::KeyDamaged() const
{
    return QStringLiteral("Файл ключа ") + folders_.MachineKeyFile() +
           QStringLiteral(" повреждён: данные пользователей не записываются");
}

tAccountResult tAccounts::Store(tRegistration user, const QString& failure, tDialogKind failureKind)
{
    // A damaged key refuses before any write, and its message is appended to the failure text;
    // writeAttempted is set on all three paths.
    tAccountResult result = !key_.Writable() ? Refusal(failure + QStringLiteral("\r\n") + KeyDamaged(), failureKind)
                            : !Write(user)   ? Refusal(failure, failureKind)
                                             : Success(std::move(user));
    result.writeAttempted = true;
    return result;
}

tAccountResult tAccounts::Register(const tUserInput& input, bool noAskPassword)
{
    // The input is checked against the list as it is on disk now; a damaged key refuses before any
    // folder is made.
    tAccountResult check = CheckUserInput(input, tUserFormMode::Registration, LoadUserList());
    if (!check.ok) return check;
    const QString cannotCreate = QStringLiteral("Невозможно создать файлы пользователя ");
    if (!key_.Writable()) return Refusal(cannotCreate + QStringLiteral("\r\n") + KeyDamaged());
    try {
        // Creating the folder is what takes the UID: of two registrations
        // at once that draw the same one, the second finds it taken.
        int32_t uid = 0;
        for (int attempt = 0; attempt < kUidAttempts && uid == 0; ++attempt) {
            const int32_t candidate = 10000000 + int32_t(random_->Below(89999999));
            // EEXIST means the UID is taken and another draw follows. Any other error, or EEXIST
            // on the last attempt, refuses with the candidate's number.
            if (::mkdir(QFile::encodeName(folders_.UserFolder(candidate)).constData(), 0777) == 0)
                uid = candidate;
            else if (errno != EEXIST || attempt + 1 == kUidAttempts)
                return Refusal(QStringLiteral("Невозможно создать папку ") + QString::number(candidate));
        }
        // The umask set with the data folder gives it its rights.
        const QString folder = folders_.UserFolder(uid);
        const QString answers = folders_.UserFile(uid, tUserFileKind::StoredAnswers);
        WriteStoredAnswers(answers);
        tRegistration user{.uid = uid,
                           .nickName = ToCp1251(input.nickName),
                           .password = ToCp1251(input.password),
                           .groupName = ToCp1251(input.groupName),
                           .isMale = *input.isMale,
                           .historyKey = RandomFillText(*random_, 16, 25),
                           .noAskPassword = noAskPassword};
        // The store's failure message names the new UID.
        tAccountResult result = Store(std::move(user), cannotCreate + QString::number(uid), tDialogKind::Warning);
        if (result.ok) {
            // The marker makes the new user the last one used; its own result is not checked.
            WriteLastUserMarker(uid);
        } else {
            // Nothing of a user that was never stored stays behind.
            QFile::remove(answers);
            // rmdir removes only an empty folder, so the folder goes only once the answers file is
            // gone.
            QDir().rmdir(folder);
        }
        return result;
    } catch (const tRandomError& e) {
        // A failing random source, in the UID draw or the history key, turns into a refusal.
        return Refusal(cannotCreate + QStringLiteral("\r\n") + QString::fromLocal8Bit(e.what()));
    }
}

tAccountResult tAccounts::Edit(const tRegistration& user, const tUserInput& input, bool noAskPassword)
{
    // An empty user list, so a name that is unchanged or taken is not refused when editing.
    tAccountResult check = CheckUserInput(input, tUserFormMode::Editing, {});
    if (!check.ok) return check;
    // The copy keeps the UID and the history key; only the form's fields and the flag change.
    tRegistration edited = user;
    edited.nickName = ToCp1251(input.nickName);
    edited.password = ToCp1251(input.password);
    edited.groupName = ToCp1251(input.groupName);
    edited.isMale = *input.isMale;
    edited.noAskPassword = noAskPassword;
    tAccountResult result =
        Store(std::move(edited), QStringLiteral("Невозможно создать файлы пользователя ") + QString::number(user.uid),
              tDialogKind::Warning);
    if (result.ok) WriteLastUserMarker(user.uid);
    return result;
}

tAccountResult tAccounts::ChangePassword(const tRegistration& loggedIn, const QString& current,
                                         const QString& newPassword, const QString& confirmation, bool noAskPassword)
{
    // Only the current-password box is cleared here; the new password is checked by SetPassword.
    if (!PasswordMatches(loggedIn, current))
        return Refusal(QStringLiteral("Действующий пароль неверен!"), tDialogKind::Warning,
                       tClearBoxes::CurrentPassword);
    return SetPassword(loggedIn, newPassword, confirmation, noAskPassword);
}

tAccountResult tAccounts::SetPassword(const tRegistration& user, const QString& newPassword,
                                      const QString& confirmation, bool noAskPassword)
{
    if (newPassword != confirmation)
        return Refusal(QStringLiteral("Новый и подтверждающий пароли не совпадают!"), tDialogKind::Warning,
                       tClearBoxes::Passwords);
    // Only the new password is checked for the file's encoding and length.
    if (auto objection = TextObjection({&newPassword})) return *objection;
    tRegistration changed = user;
    changed.password = ToCp1251(newPassword);
    changed.noAskPassword = noAskPassword;
    tAccountResult result =
        Store(std::move(changed), QStringLiteral("Невозможно изменить файлы пользователя "), tDialogKind::Error);
    // Success replaces the empty message, so the dialog confirms the change.
    if (result.ok) result.message = QStringLiteral("Новый пароль сохранен");
    return result;
}

tAccountResult tAccounts::StoreNoAskFlag(const tRegistration& user, bool noAskTicked)
{
    // An unchanged flag returns success without a write, so Store never sets writeAttempted on it.
    if (user.noAskPassword == noAskTicked) return Success(user);
    tRegistration changed = user;
    changed.noAskPassword = noAskTicked;
    return Store(std::move(changed),
                 QStringLiteral("Невозможно создать файлы пользователя ") + QString::number(user.uid),
                 tDialogKind::Error);
}

}  // namespace kestrava
