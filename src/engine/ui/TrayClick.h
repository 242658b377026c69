#pragma once

namespace kestrava {

enum class tTrayButton { Left, Right, Other };

enum class tTrayReaction { Nothing, OpenUnlock, OpenWaitingWindow, HideMain, ShowMain, OpenMenu };

struct tTrayClickState {
    bool departing = false;
    bool busy = false;  // a menu, a pop-up list or a modal dialog is open
    bool locked = false;
    bool messagesWait = false;  // the flash timer runs
    bool mainVisible = false;
};

// What a released mouse button on the tray icon does.
tTrayReaction TrayClickReaction(tTrayButton button, const tTrayClickState& state);

}  // namespace kestrava
