/*
 * Decides how a window comes up and whether it sounds when content arrives. A shown window is
 * brought forward according to its mode and whether it is minimized. A hidden window follows the
 * mode table, except that a locked program only flashes the main tray icon. A shown text window
 * uses the window's own sound switch, and a hidden one uses the SoundOn setting and has that
 * switch cleared. Service messages use the same table, but a shown one that is not minimized is
 * raised quietly, and both tray modes use the service window's own icon.
 */
#include "messaging/ArrivalPresentation.h"

namespace kestrava {

// Each action has a fixed short word, and an unknown value gives "none".
QLatin1StringView ArrivalActionName(tArrivalAction action)
{
    switch (action) {
        case tArrivalAction::None:
            return QLatin1StringView("none");
        case tArrivalAction::ToFront:
            return QLatin1StringView("front");
        case tArrivalAction::FlashForward:
            return QLatin1StringView("flash");
        case tArrivalAction::RaiseQuietly:
            return QLatin1StringView("raise");
        case tArrivalAction::OverAll:
            return QLatin1StringView("overall");
        case tArrivalAction::OnTaskBar:
            return QLatin1StringView("taskbar");
        case tArrivalAction::MainTrayFlash:
            return QLatin1StringView("maintray");
        case tArrivalAction::OwnTrayFlash:
            return QLatin1StringView("tray");
        case tArrivalAction::OwnTrayStill:
            return QLatin1StringView("traystill");
    }
    return QLatin1StringView("none");
}

tArrivalPresentation PresentArrival(const tArrivalState& state)
{
    tArrivalPresentation p;
    // In every mode except smOverAll, a shown window that is not minimized keeps action None and
    // is left as it is.
    if (state.shown) {
        p.sound = state.temporarySound;
        if (state.mode == tShowArrivedMessage::smOverAll)
            p.action = tArrivalAction::ToFront;
        else if (state.minimized)
            p.action = tArrivalAction::FlashForward;
        return p;
    }
    // A hidden window sounds by the global setting and has its own sound switch reset.
    p.sound = state.soundOn;
    p.clearTemporarySound = true;
    // While the program is locked, the mode is ignored and only the main tray icon flashes.
    if (state.locked) {
        p.action = tArrivalAction::MainTrayFlash;
        return p;
    }
    switch (state.mode) {
        case tShowArrivedMessage::smOverAll:
            p.action = tArrivalAction::OverAll;
            break;
        case tShowArrivedMessage::smOnTaskBar:
            p.action = tArrivalAction::OnTaskBar;
            break;
        // With one tray icon, a text message flashes the main window's icon instead of adding one
        // of its own.
        case tShowArrivedMessage::smOneInTray:
            p.action = tArrivalAction::MainTrayFlash;
            break;
        case tShowArrivedMessage::smAllInTray:
            p.action = tArrivalAction::OwnTrayFlash;
            break;
        case tShowArrivedMessage::smAllUnFlash:
            p.action = tArrivalAction::OwnTrayStill;
            break;
    }
    return p;
}

tArrivalAction PresentServiceMessage(tShowArrivedMessage mode, bool shown, bool minimized)
{
    // Unlike PresentArrival, a shown service window that is not minimized is raised quietly
    // instead of left as it is.
    if (shown) {
        if (mode == tShowArrivedMessage::smOverAll) return tArrivalAction::ToFront;
        return minimized ? tArrivalAction::FlashForward : tArrivalAction::RaiseQuietly;
    }
    switch (mode) {
        case tShowArrivedMessage::smOverAll:
            return tArrivalAction::OverAll;
        case tShowArrivedMessage::smOnTaskBar:
            return tArrivalAction::OnTaskBar;
        case tShowArrivedMessage::smOneInTray:
        case tShowArrivedMessage::smAllInTray:
            // Both tray modes give the service window its own flashing icon.
            return tArrivalAction::OwnTrayFlash;
        case tShowArrivedMessage::smAllUnFlash:
            return tArrivalAction::OwnTrayStill;
    }
    return tArrivalAction::None;
}

}  // namespace kestrava
