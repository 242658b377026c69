/*
 * Alternates the tray icon while messages wait, and remembers what the tray shows so unchanged
 * icons and tips are not sent again.
 */
#include "ui/TrayFlash.h"

#include "ui/StatusImages.h"
#include "ui/TrayTip.h"

namespace kestrava {

tTrayFlash::tStep tTrayFlash::Tick(const std::optional<QString>& waitingName, bool locked)
{
    tStep step;
    if (!waitingName) {
        step.stop = true;
        intervalMs_ = kLongMs;
        return step;
    }
    step.tip = SafeTrayName(*waitingName);
    // The stored interval is that of the phase now ending: after a short phase the message icon
    // follows, after a long one the blank or padlock.
    if (intervalMs_ != kLongMs) {
        intervalMs_ = kLongMs;
        step.icon = IconList::MessageWaiting;
    } else {
        intervalMs_ = kShortMs;
        step.icon = locked ? IconList::Locked : IconList::Blank;
    }
    step.intervalMs = intervalMs_;
    return step;
}

bool tTrayShown::Change(int icon, const QString& tip)
{
    if (icon == icon_ && tip == tip_) return false;
    icon_ = icon;
    tip_ = tip;
    return true;
}

}  // namespace kestrava
