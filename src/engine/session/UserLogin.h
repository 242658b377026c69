#pragma once
#include "session/Registration.h"

#include <QString>
#include <vector>

namespace kestrava {

class tAccounts;

// What the start-up window holds when "Войти" is pressed (or the start
// timer runs out).
struct tLoginChoice {
    int selected = -1;  // index into the user list; -1: nobody is selected
    QString typedPassword;
    bool noAskTicked = false;
    // An odd number of clicks on "Не спрашивать пароль": the box's state is
    // stored in the registration file.
    bool noAskChanged = false;
};

enum class tLoginVerdict {
    Nothing,        // no user to log in: the button does nothing
    WrongPassword,  // the caption flashes, the password box is emptied
    Refused,        // `failure` is shown and the program ends: a folder of the user cannot be made
    LoggedIn,
};

struct tLoginOutcome {
    tLoginVerdict verdict = tLoginVerdict::Nothing;
    tRegistration user;   // as stored after the login
    QString flagFailure;  // the box could not be stored: shown, the login goes on
    QString failure;      // shown, the login stops
};

// The part of a login that comes before any session exists: the password,
// the stored "do not ask" flag, the user's subfolders (History, RcvdFiles,
// Photo) and the last-user marker. Nothing is created for a login that
// does not get this far.
tLoginOutcome PrepareUserLogin(tAccounts& accounts, const std::vector<tRegistration>& users,
                               const tLoginChoice& choice);

}  // namespace kestrava
