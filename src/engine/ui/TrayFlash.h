#pragma once
#include <QString>
#include <optional>

namespace kestrava {

// The tray icon's flashing while messages wait: the message icon for 997 ms,
// then the blank (or, locked, the padlock) for 250 ms.
class tTrayFlash {
public:
    static constexpr int kLongMs = 997;
    static constexpr int kShortMs = 250;

    struct tStep {
        bool stop = false;  // nothing waits: the normal icon comes back, the timer stops
        int icon = 0;       // main icon list index to show
        int intervalMs = kLongMs;
        QString tip;  // the waiting contact's name, already safe for the tray
    };

    // One tick. `waitingName` is the display name of the first contact whose
    // messages wait, none when nobody's do.
    tStep Tick(const std::optional<QString>& waitingName, bool locked);
    // A timer (re)started now begins with the long phase.
    void Restart() { intervalMs_ = kLongMs; }
    int IntervalMs() const { return intervalMs_; }

private:
    int intervalMs_ = kLongMs;
};

// What the tray currently shows, so that the shell is only told of changes.
class tTrayShown {
public:
    // True when the icon or the tip differ from what is shown; records them.
    bool Change(int icon, const QString& tip);
    void Forget() { icon_ = -1; }

private:
    int icon_ = -1;
    QString tip_;
};

}  // namespace kestrava
