/*
 * Checks how tDesktopIdleSource chooses where to read the user's idle time from: the X11 screen
 * saver on xcb, a D-Bus idle monitor, or the program's own input events as the last resort. Each
 * test sets a fake clock through clockMs and turns off the layers it does not want with tryX11 and
 * tryDBus. The D-Bus tests start a private dbus-daemon and a tFakeDesktop that serves the kMutter
 * and kScreenSaver names from its own thread, so answers can be changed, failed or withheld while
 * the program waits. Settle polls until the source has read an answer given after the test's last
 * change.
 */
#include "support/Wait.h"
#include "ui/DesktopIdleSource.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QWheelEvent>

#include <functional>
#include <memory>
#include <vector>

// QEvent lets a class of this name mark an event as the window system's own,
// which is how input reaches the program; Qt's test library does the same.
class QSpontaneKeyEvent {
public:
    static void setSpontaneous(QEvent* event) { event->setSpontaneous(); }
};

using namespace kestrava;

namespace {

// The clock reads nowMs by reference, so the caller's variable must outlive the source, and
// changing it moves the clock.
tDesktopIdleOptions FakeClockOptions(const int64_t& nowMs)
{
    tDesktopIdleOptions options;
    options.clockMs = [&nowMs] { return nowMs; };
    return options;
}

TEST(DesktopIdleSource, X11LayerOnlyOnXcb)
{
    tDesktopIdleOptions options;
    // With D-Bus off, only the X11 layer or the fallback can be chosen.
    options.tryDBus = false;
    tDesktopIdleSource source(options);
    if (QGuiApplication::platformName() == QLatin1StringView("xcb")) {
        EXPECT_EQ(source.Layer(), tIdleLayer::X11ScreenSaver);
        EXPECT_EQ(source.LayerName(), "X11 screen saver");
    } else {
        // Even where an X server answers (DISPLAY set), offscreen or Wayland
        // input does not pass through it.
        EXPECT_EQ(source.Layer(), tIdleLayer::OwnInputEvents);
        EXPECT_EQ(source.LayerName(), "own input events");
    }
}

TEST(DesktopIdleSource, OwnWindowsInputResetsTheIdleTime)
{
    struct tCase {
        const char* name;
        std::function<QEvent*()> make;
        bool fromWindowSystem;
        bool counts;
    };
    const QPointF at(5, 5);
    const std::vector<tCase> cases = {
        {"key press", [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"); }, true, true},
        {"mouse press",
         [&] { return new QMouseEvent(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, {}); }, true,
         true},
        {"mouse move", [&] { return new QMouseEvent(QEvent::MouseMove, at, at, Qt::NoButton, {}, {}); }, true, true},
        {"wheel",
         [&] { return new QWheelEvent(at, at, {}, QPoint(0, 120), Qt::NoButton, {}, Qt::NoScrollPhase, false); }, true,
         true},
        {"hover update made by the program",
         [&] { return new QMouseEvent(QEvent::MouseMove, at, at, Qt::NoButton, {}, {}); }, false, false},
        {"key press made by the program",
         [] { return new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"); }, false, false},
    };

    QLineEdit widget;
    widget.show();
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock starts at 1,000,000 ms, and the source counts idle time from its construction.
        int64_t now = 1'000'000;
        tDesktopIdleOptions options = FakeClockOptions(now);
        options.tryX11 = options.tryDBus = false;
        tDesktopIdleSource source(options);
        ASSERT_EQ(source.Layer(), tIdleLayer::OwnInputEvents);
        EXPECT_EQ(source.IdleSeconds(), 0u);
        // 90,999 ms of idle time reads as 90 seconds: whole seconds, rounded down.
        now += 90'999;
        EXPECT_EQ(source.IdleSeconds(), 90u);

        std::unique_ptr<QEvent> event(c.make());
        // Only events marked as coming from the window system count as the user's input; events
        // the program makes are left unmarked.
        if (c.fromWindowSystem) QSpontaneKeyEvent::setSpontaneous(event.get());
        // Sent through the application's notify, the path input takes to reach a widget.
        qApp->notify(&widget, event.get());
        EXPECT_EQ(source.IdleSeconds(), c.counts ? 0u : 90u);
        now += 2'500;
        // After 2,500 ms more, a reset reads 2 seconds, and without a reset 90,999 + 2,500 =
        // 93,499 ms reads 93.
        EXPECT_EQ(source.IdleSeconds(), c.counts ? 2u : 93u);
    }
}

// A desktop idle service on a private bus. Answers from its own thread, as a
// desktop would from its own process, while the program's thread waits.
class tFakeIdleService final : public QDBusVirtualObject {
public:
    // Answer replies with the value; Fail sends an error reply; Hang sends no reply, so the caller
    // waits.
    enum class tMode { Answer, Fail, Hang };

    QString introspect(const QString&) const override { return {}; }

    // Runs on the desktop's thread while the test thread calls Set and Calls, hence the mutex.
    // Every call is counted, answered or not. GetIdletime gets a 64-bit value, and any other
    // member gets the value cut to 32 bits.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        QMutexLocker lock(&mutex_);
        ++calls_;
        if (mode_ == tMode::Fail) connection.send(message.createErrorReply(QDBusError::Failed, "out of order"));
        if (mode_ != tMode::Answer) return true;
        const QVariant answer = message.member() == "GetIdletime" ? QVariant::fromValue<qulonglong>(value_)
                                                                  : QVariant::fromValue<uint>(uint(value_));
        connection.send(message.createReply(answer));
        return true;
    }

    // value is in the service's own unit; the tests divide milliseconds by that unit before
    // calling this.
    void Set(uint64_t value, tMode mode = tMode::Answer)
    {
        QMutexLocker lock(&mutex_);
        value_ = value;
        mode_ = mode;
    }

    int Calls()
    {
        QMutexLocker lock(&mutex_);
        return calls_;
    }

private:
    QMutex mutex_;
    uint64_t value_ = 0;
    tMode mode_ = tMode::Answer;
    int calls_ = 0;
};

constexpr const char* kMutter = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kScreenSaver = "org.freedesktop.ScreenSaver";

// The desktop side of a private bus: its own connection and thread, and the
// idle services it offers. Gone with it, so that cases never meet.
class tFakeDesktop {
public:
    // The counter gives each desktop's connection its own name, so a desktop made for one case
    // never reuses the name of another.
    explicit tFakeDesktop(const QString& address)
        : connection_(QDBusConnection::connectToBus(address, QStringLiteral("idle-test-desktop-%1").arg(++count_)))
    {
        thread_.start();
    }

    ~tFakeDesktop()
    {
        // Each service is deleted on its own thread before that thread is stopped and the bus
        // connection dropped.
        for (tFakeIdleService* service : services_) service->deleteLater();
        thread_.quit();
        thread_.wait();
        QDBusConnection::disconnectFromBus(connection_.name());
    }

    tFakeIdleService& Offer(const char* name)
    {
        auto* service = new tFakeIdleService;
        // Moved to the desktop's thread, so calls from the program are handled there while the
        // test thread waits for replies.
        service->moveToThread(&thread_);
        services_.push_back(service);
        const QString path =
            name == QLatin1StringView(kMutter) ? "/org/gnome/Mutter/IdleMonitor/Core" : "/org/freedesktop/ScreenSaver";
        // The object path is fixed by the service name: one path for kMutter and another for every
        // other name.
        EXPECT_TRUE(connection_.registerVirtualObject(path, service));
        EXPECT_TRUE(connection_.registerService(name));
        return *service;
    }

private:
    static inline int count_ = 0;
    QDBusConnection connection_;
    QThread thread_;
    std::vector<tFakeIdleService*> services_;
};

class DesktopIdleDBus : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        // Without dbus-daemon there is no private bus, so the tests are skipped rather than
        // failed.
        if (daemon.isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(dir_.isValid());
        QFile config(dir_.filePath("bus.conf"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        // The bus listens on a socket in the temporary folder and lets any connection own any name
        // and send anywhere.
        config.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                    "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\"/>"
                                    "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                                    "</policy></busconfig>")
                         .arg(dir_.path())
                         .toUtf8());
        config.close();
        // --print-address=1 makes the daemon write its address to standard output, and the first
        // line is read below.
        daemon_.start(daemon, {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"});
        ASSERT_TRUE(daemon_.waitForReadyRead(10'000)) << daemon_.readAllStandardError().toStdString();
        address_ = QString::fromUtf8(daemon_.readLine().trimmed());
        // The program's side reaches the bus through the named connection kProgram, which
        // MakeSource passes to the source.
        ASSERT_TRUE(QDBusConnection::connectToBus(address_, kProgram).isConnected());
    }

    void TearDown() override
    {
        // Dropped before the daemon is killed, so no connection outlives its bus.
        QDBusConnection::disconnectFromBus(kProgram);
        daemon_.kill();
        daemon_.waitForFinished();
    }

    std::unique_ptr<tFakeDesktop> MakeDesktop() { return std::make_unique<tFakeDesktop>(address_); }

    std::unique_ptr<tDesktopIdleSource> MakeSource()
    {
        tDesktopIdleOptions options = FakeClockOptions(now_);
        // X11 is turned off, so only the D-Bus services on the private bus or the fallback can be
        // chosen.
        options.tryX11 = false;
        options.dbusConnection = kProgram;
        return std::make_unique<tDesktopIdleSource>(options);
    }

    // Polls the source until the service has been asked twice more: the
    // second call is made only once the answer to the first, given after the
    // test's last change, has been read.
    static void Settle(tDesktopIdleSource& source, tFakeIdleService& service)
    {
        // Two calls past the current count, as the comment above explains.
        const int target = service.Calls() + 2;
        ASSERT_TRUE(test::WaitFor(
            [&] {
                source.IdleSeconds();
                return service.Calls() >= target;
            },
            5000));
    }

    static constexpr const char* kProgram = "idle-test-program";
    int64_t now_ = 0;

private:
    QTemporaryDir dir_;
    QProcess daemon_;
    QString address_;
};

// The user stays away four seconds, then ten minutes; the service answers in
// its own unit, which for the freedesktop service has to be learnt.
TEST_F(DesktopIdleDBus, ReadsEachServiceInItsUnit)
{
    struct tCase {
        std::vector<const char*> offered;  // the first one is expected in use
        uint64_t msPerUnit;
    };
    // kMutter offered beside kScreenSaver, then kScreenSaver alone answering in milliseconds, and
    // then in seconds, where msPerUnit is 1000.
    for (const tCase& c : {tCase{{kMutter, kScreenSaver}, 1}, tCase{{kScreenSaver}, 1}, tCase{{kScreenSaver}, 1000}}) {
        SCOPED_TRACE(std::string(c.offered.front()) + " in units of " + std::to_string(c.msPerUnit) + " ms");
        const auto desktop = MakeDesktop();
        std::vector<tFakeIdleService*> services;
        for (const char* name : c.offered) services.push_back(&desktop->Offer(name));
        tFakeIdleService& used = *services.front();
        now_ = 50'000;
        auto source = MakeSource();
        ASSERT_EQ(source->Layer(), tIdleLayer::DBusIdleMonitor);
        EXPECT_EQ(source->LayerName(), QStringLiteral("D-Bus idle monitor (%1)").arg(c.offered.front()));

        for (uint64_t idleMs = 0; idleMs <= 4000; idleMs += 500) {
            now_ = 50'000 + int64_t(idleMs);
            // For example, 3,500 ms of idle time is set as 3 in the seconds case and as 3,500 in
            // the milliseconds case.
            used.Set(idleMs / c.msPerUnit);
            Settle(*source, used);
            // While the unit is unknown the answer may read short, never long.
            EXPECT_LE(source->IdleSeconds(), idleMs / 1000) << idleMs;
        }
        // Ten minutes is 600 units in seconds or 600,000 in milliseconds, and either must read 600
        // seconds.
        used.Set(600'000 / c.msPerUnit);
        Settle(*source, used);
        EXPECT_EQ(source->IdleSeconds(), 600u);
        // Services offered after the first are never asked.
        for (size_t i = 1; i < services.size(); ++i) EXPECT_EQ(services[i]->Calls(), 0) << c.offered[i];
    }
}

// A service that fails or keeps the caller waiting, at start-up or later, is
// passed over for good after a short wait.
TEST_F(DesktopIdleDBus, BrokenServiceIsLeftForGood)
{
    for (const tFakeIdleService::tMode broken : {tFakeIdleService::tMode::Fail, tFakeIdleService::tMode::Hang}) {
        SCOPED_TRACE(broken == tFakeIdleService::tMode::Fail ? "failing" : "hanging");
        const auto desktop = MakeDesktop();
        // kMutter is broken from the start, so the source has to settle on kScreenSaver within two
        // seconds.
        desktop->Offer(kMutter).Set(0, broken);
        tFakeIdleService& screenSaver = desktop->Offer(kScreenSaver);
        QElapsedTimer waited;
        waited.start();
        auto source = MakeSource();
        EXPECT_LT(waited.elapsed(), 2000);
        ASSERT_EQ(source->Layer(), tIdleLayer::DBusIdleMonitor);
        EXPECT_TRUE(source->LayerName().contains(kScreenSaver));

        // The service in use breaks later on, and the source must fall back to its own input
        // events within two seconds.
        screenSaver.Set(0, broken);
        waited.restart();
        EXPECT_TRUE(test::WaitFor(
            [&] {
                source->IdleSeconds();
                return source->Layer() == tIdleLayer::OwnInputEvents;
            },
            5000));
        EXPECT_LT(waited.elapsed(), 2000);

        // Healthy again, it is not asked again; no input since construction.
        screenSaver.Set(0);
        const int calls = screenSaver.Calls();
        now_ += 7'000;
        // The source was built at now_, and now_ has moved on by 7,000 ms, so it reads 7 seconds
        // each time.
        for (int tick = 0; tick < 5; ++tick) EXPECT_EQ(source->IdleSeconds(), 7u);
        // No call reaches the healed service, even over 200 ms.
        EXPECT_FALSE(test::WaitFor([&] { return screenSaver.Calls() > calls; }, 200));
        EXPECT_EQ(source->Layer(), tIdleLayer::OwnInputEvents);
    }
}

TEST_F(DesktopIdleDBus, NoServiceMeansOwnEvents)
{
    // With nothing offered on the bus, the source falls back to its own input events.
    EXPECT_EQ(MakeSource()->Layer(), tIdleLayer::OwnInputEvents);
}

}  // namespace
