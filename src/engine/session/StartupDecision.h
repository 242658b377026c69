#pragma once
#include <cstdint>

namespace kestrava {

// What the start-up window does each time its activation routine runs.
enum class tStartupAction {
    Wait,       // shown, waiting for the user
    CountDown,  // shown with the progress bar; logs in when it is full
    Login,      // logs in at once; the window is never seen
};

struct tStartupState {
    bool sysAdminSet = false;  // an administrator's address was given: registration mode
    bool changeUser = false;   // reached through a change of user
    bool noAskTicked = false;  // "Не спрашивать пароль" as the selected user stored it
    int delay = 0;             // the user's Startup/Delay, in seconds
};

// The first rule that matches wins: registration mode or a change of user
// waits, a user who is asked for the password waits, a delay counts down,
// and otherwise the user is logged in at once.
tStartupAction DecideStartup(const tStartupState& state);

}  // namespace kestrava
