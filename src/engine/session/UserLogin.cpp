/*
 * Checks a chosen user's login before any session exists, in a fixed order: selection, password,
 * the stored "do not ask" flag, the three subfolders, then the last-user marker. Each failing step
 * returns at once with its verdict, so later steps never run for it.
 */
#include "session/UserLogin.h"

#include "app/SettingsFile.h"
#include "session/Accounts.h"
#include "session/DataFolderSetup.h"

#include <QDir>

namespace kestrava {

tLoginOutcome PrepareUserLogin(tAccounts& accounts, const std::vector<tRegistration>& users, const tLoginChoice& choice)
{
    tLoginOutcome outcome;
    // An index outside the list, -1 included, returns the verdict Nothing with an empty user.
    if (users.empty() || choice.selected < 0 || size_t(choice.selected) >= users.size()) return outcome;
    outcome.user = users[size_t(choice.selected)];

    // The ticked box lets in only a user who stored it; see LoginAllowed.
    if (!LoginAllowed(outcome.user, choice.typedPassword, choice.noAskTicked)) {
        outcome.verdict = tLoginVerdict::WrongPassword;
        return outcome;
    }

    // A failure to store the flag only fills flagFailure; the login goes on with the user
    // unchanged.
    if (choice.noAskChanged) {
        const tAccountResult stored = accounts.StoreNoAskFlag(outcome.user, choice.noAskTicked);
        if (stored.ok)
            outcome.user = stored.user;
        else
            outcome.flagFailure = stored.message;
    }

    const tFolders& folders = accounts.Folders();
    const int32_t uid = outcome.user.uid;
    for (const QString& folder :
         {folders.HistoryFolder(uid), folders.ReceivedFilesFolder(uid), folders.PhotoFolder(uid)}) {
        if (!QDir().mkpath(folder)) {
            // Without its folders the session could store nothing: the
            // program cannot work and ends.
            outcome.verdict = tLoginVerdict::Refused;
            const tDataFolderState state{.fault = tFolderFault::CannotCreate, .path = folder};
            // The message uses the language file named in this user's own settings file.
            outcome.failure = FolderFaultText(
                folders, state, ReadStartupKeys(folders.UserFile(uid, tUserFileKind::Settings)).LanguageFile);
            return outcome;
        }
    }

    // The marker is rewritten only when it names another UID; its result is not checked.
    if (accounts.LastUserUid() != uid) accounts.WriteLastUserMarker(uid);
    outcome.verdict = tLoginVerdict::LoggedIn;
    return outcome;
}

}  // namespace kestrava
