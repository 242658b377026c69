#pragma once
#include "app/Settings.h"

#include <QLatin1StringView>

namespace kestrava {

// How a window comes up for new content. The engine decides; the window's
// view (or the frontend) carries it out.
enum class tArrivalAction {
    None,           // visible and not minimized: left as it is
    ToFront,        // visible: a minimized one is restored, then brought to the front
    FlashForward,   // visible but minimized: flashes and comes forward without restoring
    RaiseQuietly,   // visible: topmost for a moment, not moved, sized or activated
    OverAll,        // hidden: shown restored over every window, without taking the focus
    OnTaskBar,      // hidden: shown minimized on the taskbar, flashing
    MainTrayFlash,  // hidden: only the main window's tray icon flashes
    OwnTrayFlash,   // hidden: the window's own tray icon, flashing
    OwnTrayStill,   // hidden: the window's own tray icon, no flashing
};

QLatin1StringView ArrivalActionName(tArrivalAction action);

// What the arrival of a text message does to its window.
struct tArrivalState {
    tShowArrivedMessage mode = tShowArrivedMessage::smOnTaskBar;
    bool shown = false;  // on the screen, minimized or not
    bool minimized = false;
    bool locked = false;         // the program is locked
    bool temporarySound = true;  // the window's sound switch
    bool soundOn = true;         // the SoundOn setting
};

struct tArrivalPresentation {
    tArrivalAction action = tArrivalAction::None;
    bool sound = false;
    // The window's sound switch goes back off (a hidden window's).
    bool clearTemporarySound = false;
};

tArrivalPresentation PresentArrival(const tArrivalState& state);

// Whether a window left in this state holds unread messages.
inline bool LeftUnread(bool shown, bool minimized)
{
    return !shown || minimized;
}

// How the service window comes up for a posted message.
tArrivalAction PresentServiceMessage(tShowArrivedMessage mode, bool shown, bool minimized);

// The icons of the main icon list the tray shows for an own tray icon.
inline constexpr int kMessageTrayIcon = 8;
inline constexpr int kServiceTrayIcon = 9;
inline constexpr int kStillTrayIcon = 10;
inline constexpr int kServiceFlashIcon = 13;

}  // namespace kestrava
