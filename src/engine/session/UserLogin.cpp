#include "session/UserLogin.h"

#include "session/Accounts.h"

#include <QDir>

namespace kestrava {

tLoginOutcome PrepareUserLogin(tAccounts& accounts, const std::vector<tRegistration>& users, const tLoginChoice& choice)
{
    tLoginOutcome outcome;
    if (users.empty() || choice.selected < 0 || size_t(choice.selected) >= users.size()) return outcome;
    outcome.user = users[size_t(choice.selected)];

    // The ticked box lets in only a user who stored it; see LoginAllowed.
    if (!LoginAllowed(outcome.user, choice.typedPassword, choice.noAskTicked)) {
        outcome.verdict = tLoginVerdict::WrongPassword;
        return outcome;
    }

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
            outcome.verdict = tLoginVerdict::Refused;
            outcome.failure = QStringLiteral("Can't create folder ") + folder;
            return outcome;
        }
    }

    if (accounts.LastUserUid() != uid) accounts.WriteLastUserMarker(uid);
    outcome.verdict = tLoginVerdict::LoggedIn;
    return outcome;
}

}  // namespace kestrava
