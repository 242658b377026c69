/*
 * Start-up waits while sysAdmin or change-user is set or no-ask is unticked; otherwise counts down
 * while delay is positive, else logs in.
 */
#include "session/StartupDecision.h"

namespace kestrava {

tStartupAction DecideStartup(const tStartupState& state)
{
    if (state.sysAdminSet || state.changeUser) return tStartupAction::Wait;
    if (!state.noAskTicked) return tStartupAction::Wait;
    if (state.delay > 0) return tStartupAction::CountDown;
    return tStartupAction::Login;
}

}  // namespace kestrava
