#pragma once
#include "app/Folders.h"
#include "app/Frontend.h"
#include "session/MachineKey.h"
#include "session/Registration.h"

#include <QString>
#include <optional>
#include <vector>

namespace kestrava {

class tRandomSource;

enum class tUserFormMode { Registration, Editing };

// What the registration window (or the administrator's tool) was given.
struct tUserInput {
    QString nickName;
    QString password;
    QString confirmation;
    QString groupName;
    std::optional<bool> isMale;  // none: neither "Муж" nor "Жен" chosen
};

// Which boxes a refused request empties.
enum class tClearBoxes { None, Passwords, CurrentPassword };

// The outcome of a request: on success the record now stored; otherwise the
// message to show, of its kind, and the boxes to empty.
struct tAccountResult {
    bool ok = false;
    QString message;  // empty: nothing to show
    tDialogKind kind = tDialogKind::Warning;
    tClearBoxes clear = tClearBoxes::None;
    bool writeAttempted = false;  // the input passed; the file was written, or failed to be
    tRegistration user;
};

// The longest nick name, group or password, in characters.
inline constexpr int kMaxUserTextLength = 4096;

// The first objection to the input, in the order the registration window
// checks: passwords differ, no group, no sex, no name, a text that cannot be
// stored, and (registration only) a nick name already listed, case
// mattering. ok when there is none.
tAccountResult CheckUserInput(const tUserInput& input, tUserFormMode mode, const std::vector<tRegistration>& users);

// Passwords are compared as the Windows-1251 bytes the file holds.
bool PasswordMatches(const tRegistration& user, const QString& typed);

// Whether a login may go on. With "Не спрашивать пароль" ticked, only a user
// whose stored flag already says so gets in without the password: the box
// alone proves nothing. Otherwise the typed password must match.
bool LoginAllowed(const tRegistration& user, const QString& typed, bool noAskTicked);

// Locking needs a password to unlock with.
bool CanLock(const tRegistration& user);
// The unlock window's warning: the wrong-password text and "!", and below it
// the Caps Lock text and "!" when Caps Lock is on.
QString UnlockWarning(const QString& wrongPassword, const QString& capsLockText, bool capsLockOn);

// The accounts of one workstation: its data folder, its key, and where new
// keys and UIDs come from. Each request rereads the folder, so that two
// windows or tools at once see each other's users.
class tAccounts {
public:
    tAccounts(tFolders folders, tMachineKey key, tRandomSource& random);

    // As start-up prepares them: the data folder is made ready
    // (PrepareDataFolder), and the key file is read or created. Fails with a
    // Russian text.
    static std::optional<tAccounts> Open(const tFolders& folders, tRandomSource& random, QString* error = nullptr);

    const tFolders& Folders() const { return folders_; }
    const tMachineKey& MachineKey() const { return key_; }

    std::vector<tRegistration> LoadUserList() const;
    int32_t LastUserUid() const;
    bool WriteLastUserMarker(int32_t uid) const;

    // A new user: a fresh UID taken by creating its folder, the stored
    // answers, a fresh history key, the registration file and the marker.
    tAccountResult Register(const tUserInput& input, bool noAskPassword);
    // Name, group, sex and password of a listed user; UID and history key
    // stay. The marker then names the user.
    tAccountResult Edit(const tRegistration& user, const tUserInput& input, bool noAskPassword);
    // The logged-in user's password; success carries the message
    // "Новый пароль сохранен" and the new record.
    tAccountResult ChangePassword(const tRegistration& loggedIn, const QString& current, const QString& newPassword,
                                  const QString& confirmation, bool noAskPassword);
    // The same without the current password, for an administrator.
    tAccountResult SetPassword(const tRegistration& user, const QString& newPassword, const QString& confirmation,
                               bool noAskPassword);
    // After a login the checks allowed: stores the box's state when it
    // differs from the stored flag; ok (with nothing to show) otherwise.
    tAccountResult StoreNoAskFlag(const tRegistration& user, bool noAskTicked);

    bool Write(const tRegistration& user, const tWriteFaults* faults = nullptr);

private:
    tAccountResult Store(tRegistration user, const QString& failure, tDialogKind failureKind);
    QString KeyDamaged() const;

    tFolders folders_;
    tMachineKey key_;
    tRandomSource* random_;
};

}  // namespace kestrava
