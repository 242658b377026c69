#pragma once
#include <QString>

namespace kestrava {

// The single-instance mark: an exclusive flock on "KestravaIsMyLove" in the
// user's runtime folder, held until the process ends (a crash releases it).
// Its only effect is the "already running" flag, which chooses the message
// shown when the listener cannot take its port; nothing stops here.
class tInstanceLock {
public:
    // Takes the lock in folder, or in RuntimeFolder() when folder is empty.
    explicit tInstanceLock(const QString& folder = {});
    ~tInstanceLock();

    tInstanceLock(const tInstanceLock&) = delete;
    tInstanceLock& operator=(const tInstanceLock&) = delete;

    // Another holder had the lock when this one tried. A lock file that
    // cannot be opened counts as not running, with a warning in the log.
    bool AlreadyRunning() const { return alreadyRunning_; }
    bool Held() const { return fd_ >= 0; }

    // $XDG_RUNTIME_DIR when set and absolute; else /tmp/kestrava-<uid>,
    // created private to the user when missing.
    static QString RuntimeFolder();
    static QString LockFileName() { return QStringLiteral("KestravaIsMyLove"); }

private:
    int fd_ = -1;
    bool alreadyRunning_ = false;
};

}  // namespace kestrava
