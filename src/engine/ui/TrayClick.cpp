#include "ui/TrayClick.h"

namespace kestrava {

tTrayReaction TrayClickReaction(tTrayButton button, const tTrayClickState& state)
{
    // A nested loop is running: acting now would stack another one on it.
    if (state.departing || state.busy || button == tTrayButton::Other) return tTrayReaction::Nothing;
    if (state.locked) return tTrayReaction::OpenUnlock;
    if (button == tTrayButton::Right) return tTrayReaction::OpenMenu;
    if (state.messagesWait) return tTrayReaction::OpenWaitingWindow;
    return state.mainVisible ? tTrayReaction::HideMain : tTrayReaction::ShowMain;
}

}  // namespace kestrava
