#pragma once
#include "app/IdleSource.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace kestrava {

class tX11IdleQuery;

// Where the time of the user's last input comes from, best first.
enum class tIdleLayer { X11ScreenSaver, DBusIdleMonitor, OwnInputEvents };

struct tDesktopIdleOptions {
    bool tryX11 = true;
    bool tryDBus = true;
    // The D-Bus connection to ask, by name; empty means the session bus.
    QString dbusConnection;
    // The longest wait for one D-Bus answer; a slower desktop service is
    // given up for good so that the main thread never waits on it again.
    int dbusTimeoutMs = 100;
    // Monotonic milliseconds; empty means a timer started at construction.
    std::function<int64_t()> clockMs;
};

// The desktop's last-input time. Picks at construction the first layer that
// answers: the X11 screen-saver extension, else the desktop's idle-time D-Bus
// service, else the input events of the program's own windows. A layer that
// fails later is left for the own events, which are watched from the start.
// Needs the application object; use from the thread that made it.
class tDesktopIdleSource final : public QObject, public tIdleSource {
public:
    explicit tDesktopIdleSource(tDesktopIdleOptions options = {});
    ~tDesktopIdleSource() override;

    uint32_t IdleSeconds() override;

    tIdleLayer Layer() const { return layer_; }
    // For the diagnostics log, e.g. "D-Bus idle monitor (org.gnome.Mutter.IdleMonitor)".
    QString LayerName() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct tDBusLayer;

    int64_t Now() const;
    bool OpenDBus();
    void AskDBus();
    void FallBackToOwnEvents();

    tDesktopIdleOptions options_;
    QElapsedTimer started_;
    int64_t lastInputMs_ = 0;
    tIdleLayer layer_ = tIdleLayer::OwnInputEvents;
    std::unique_ptr<tX11IdleQuery> x11_;
    std::unique_ptr<tDBusLayer> dbus_;
};

}  // namespace kestrava
