#include "ui/DesktopIdleSource.h"

#include "ui/X11IdleQuery.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QEvent>
#include <QtDebug>

#include <algorithm>
#include <limits>
#include <optional>

namespace kestrava {

namespace {

enum class tUnit { Unknown, Seconds, Milliseconds };

struct tIdleService {
    const char* name;  // also the interface
    const char* path;
    const char* method;
    tUnit unit;
};

constexpr tIdleService kIdleServices[] = {
    {"org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core", "GetIdletime", tUnit::Milliseconds},
    // Documented in seconds, yet some desktops answer in milliseconds: the
    // unit is learnt from how fast the answers grow.
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "GetSessionIdleTime", tUnit::Unknown},
};

std::optional<uint64_t> ReplyValue(const QDBusMessage& reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    const QVariant& value = reply.arguments().first();
    const int type = value.metaType().id();
    if (type != QMetaType::UInt && type != QMetaType::ULongLong) return std::nullopt;
    return value.toULongLong();
}

}  // namespace

struct tDesktopIdleSource::tDBusLayer {
    struct tReading {
        uint64_t value;
        int64_t at;
    };

    tDBusLayer(const QDBusConnection& bus, const QDBusMessage& request, tUnit unit)
        : bus(bus), request(request), unit(unit)
    {
    }

    void Take(uint64_t value, int64_t now)
    {
        if (unit == tUnit::Unknown) Learn(value, now);
        const uint64_t perUnit = unit == tUnit::Seconds ? 1000 : 1;
        idleMs = value > std::numeric_limits<uint64_t>::max() / perUnit ? std::numeric_limits<uint64_t>::max()
                                                                        : value * perUnit;
    }

    // Until the unit is known the answers count as milliseconds: read that
    // way, seconds only make the user look busier, never idle too early.
    void Learn(uint64_t value, int64_t now)
    {
        if (previous && value >= previous->value && now >= previous->at) {
            const uint64_t grown = value - previous->value;
            const uint64_t elapsed = static_cast<uint64_t>(now - previous->at);
            // Between two answers, growing about as fast as the clock.
            if (elapsed >= 20 && grown <= 2 * elapsed + 50 && 2 * grown >= elapsed) {
                unit = tUnit::Milliseconds;
                return;
            }
            // A few steps over seconds without a fall (an input sets it back).
            const uint64_t runGrown = value - runStart->value;
            const uint64_t runElapsed = static_cast<uint64_t>(now - runStart->at);
            if (runElapsed >= 3000 && runGrown >= 2 && runGrown <= runElapsed / 100) {
                unit = tUnit::Seconds;
                return;
            }
        } else {
            runStart = tReading{value, now};
        }
        previous = tReading{value, now};
    }

    QDBusConnection bus;
    QDBusMessage request;
    tUnit unit;
    bool pending = false;
    uint64_t idleMs = 0;
    std::optional<tReading> previous;
    std::optional<tReading> runStart;
};

tDesktopIdleSource::tDesktopIdleSource(tDesktopIdleOptions options) : options_(std::move(options))
{
    started_.start();
    lastInputMs_ = Now();
    // Watched whatever the layer, so that a later fall-back starts with a
    // sensible last-input time.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    if (options_.tryX11) x11_ = tX11IdleQuery::Open();
    if (x11_)
        layer_ = tIdleLayer::X11ScreenSaver;
    else if (options_.tryDBus && OpenDBus())
        layer_ = tIdleLayer::DBusIdleMonitor;
}

tDesktopIdleSource::~tDesktopIdleSource() = default;

int64_t tDesktopIdleSource::Now() const
{
    return options_.clockMs ? options_.clockMs() : started_.elapsed();
}

bool tDesktopIdleSource::OpenDBus()
{
    const QDBusConnection bus =
        options_.dbusConnection.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(options_.dbusConnection);
    if (!bus.isConnected()) return false;
    for (const tIdleService& service : kIdleServices) {
        const QDBusMessage request =
            QDBusMessage::createMethodCall(service.name, service.path, service.name, service.method);
        const std::optional<uint64_t> value = ReplyValue(bus.call(request, QDBus::Block, options_.dbusTimeoutMs));
        if (!value) continue;
        dbus_ = std::make_unique<tDBusLayer>(bus, request, service.unit);
        dbus_->Take(*value, Now());
        return true;
    }
    return false;
}

// One call at a time, answered through the event loop: the tick reads the
// latest answer, at most one call old, and never waits.
void tDesktopIdleSource::AskDBus()
{
    dbus_->pending = true;
    auto* watcher = new QDBusPendingCallWatcher(dbus_->bus.asyncCall(dbus_->request, options_.dbusTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        dbus_->pending = false;
        if (layer_ != tIdleLayer::DBusIdleMonitor) return;
        if (const std::optional<uint64_t> value = ReplyValue(call->reply()))
            dbus_->Take(*value, Now());
        else
            FallBackToOwnEvents();
    });
}

void tDesktopIdleSource::FallBackToOwnEvents()
{
    qWarning().noquote() << "Idle time:" << LayerName() << "stopped answering; using own input events";
    layer_ = tIdleLayer::OwnInputEvents;
}

uint32_t tDesktopIdleSource::IdleSeconds()
{
    uint64_t idleMs = 0;
    if (layer_ == tIdleLayer::X11ScreenSaver) {
        if (const std::optional<uint64_t> ms = x11_->IdleMs())
            idleMs = *ms;
        else
            FallBackToOwnEvents();
    } else if (layer_ == tIdleLayer::DBusIdleMonitor) {
        if (!dbus_->pending) AskDBus();
        idleMs = dbus_->idleMs;
    }
    if (layer_ == tIdleLayer::OwnInputEvents)
        idleMs = static_cast<uint64_t>(std::max<int64_t>(0, Now() - lastInputMs_));
    return static_cast<uint32_t>(std::min<uint64_t>(idleMs / 1000, std::numeric_limits<uint32_t>::max()));
}

QString tDesktopIdleSource::LayerName() const
{
    switch (layer_) {
        case tIdleLayer::X11ScreenSaver:
            return QStringLiteral("X11 screen saver");
        case tIdleLayer::DBusIdleMonitor:
            return QStringLiteral("D-Bus idle monitor (%1)").arg(dbus_->request.service());
        case tIdleLayer::OwnInputEvents:
            break;
    }
    return QStringLiteral("own input events");
}

bool tDesktopIdleSource::eventFilter(QObject* watched, QEvent* event)
{
    // Only what the window system delivers: events the program makes for
    // itself (a hover update when a window appears under the pointer) are
    // not the user's.
    if (event->spontaneous()) {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::MouseMove:
            case QEvent::Wheel:
            case QEvent::TouchBegin:
            case QEvent::TouchUpdate:
            case QEvent::TabletPress:
            case QEvent::TabletMove:
                lastInputMs_ = Now();
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace kestrava
