// Text messages and their delivery reports between two workstations in one
// process on loopback: one round trip at a time without and with open
// windows, 200 messages in a row until every report is back, and how long
// the history takes to catch up with a burst of 1,000 received messages.
#include "messaging/History.h"
#include "messaging/MessageWindows.h"
#include "messaging/Receipt.h"
#include "net/WindowConnection.h"
#include "support/BenchSupport.h"

#include <algorithm>
#include <optional>

using namespace kestrava;
using namespace kestrava::bench;

namespace {

bool Open(tSession& session, int32_t uid)
{
    // A window that messages brought up has made its connection already.
    const tWindowConnection* made = session.Outbox().WindowConnection(uid);
    if (made && made->IsOpen()) return true;
    std::optional<bool> connected;
    const auto connection = QObject::connect(&session.MessageWindows(), &tMessageWindows::connectionOpened,
                                             [&](int32_t, bool ok) { connected = ok; });
    session.MessageWindows().OpenMessageWindow(uid, true);
    const bool opened = WaitFor([&] { return connected.has_value(); }) && *connected;
    QObject::disconnect(connection);
    return opened;
}

// One message at a time, each until its report is back; answers the p50 in ms.
std::optional<double> RoundTrips(tWindow4Contact& window, int count)
{
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        QElapsedTimer clock;
        clock.start();
        if (window.SendMessageText("round trip " + QByteArray::number(i)) == 0) return std::nullopt;
        if (!WaitFor([&] { return window.PendingDeliveries() == 0; }, 5000)) return std::nullopt;
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    return Percentile(times, 0.5);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const uint16_t port = test::FreeLoopbackPort(3);
    tWorkstation a(tWorkstation::tOptions{.host = 2, .port = port});
    tWorkstation b(tWorkstation::tOptions{.host = 3, .port = port});
    if (!a.session->Start() || !b.session->Start()) return 1;
    a.Greet(b);
    if (!WaitFor([&] { return a.Find(b.Uid()) >= 0 && b.Find(a.Uid()) >= 0; })) return 1;
    tWindow4Contact& window = *a.session->MessageWindows().WindowFor(b.Uid());

    const auto hidden = RoundTrips(window, 50);
    if (!hidden) return Report("round trip without windows: NO REPORT", 0, ""), 1;
    Report("message and report, no window open: p50", *hidden, "ms");
    Report("  bound", 60, "ms");

    if (!Open(*a.session, b.Uid()) || !Open(*b.session, a.Uid())) return Report("windows: NOT CONNECTED", 0, ""), 1;
    const auto open = RoundTrips(window, 100);
    if (!open) return Report("round trip with windows: NO REPORT", 0, ""), 1;
    Report("message and report, both windows open: p50", *open, "ms");
    Report("  bound", 30, "ms");

    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 200; ++i) window.SendMessageText("burst " + QByteArray::number(i));
    if (!WaitFor([&] { return window.PendingDeliveries() == 0; }, 20000))
        return Report("200 messages: REPORTS MISSING", window.PendingDeliveries(), ""), 1;
    Report("200 messages until all 200 reports are back", clock.nsecsElapsed() / 1e6, "ms");
    Report("  bound", 1000, "ms");

    // B takes 1,000 messages; its history writes them on its ticks.
    int received = 0;
    QObject::connect(&b.session->Receipt(), &tReceipt::messageReceived, [&] { ++received; });
    if (!WaitFor([&] { return b.session->History().QueueLength() == 0; })) return 1;
    for (int i = 0; i < 1000; ++i) window.SendMessageText("history " + QByteArray::number(i));
    if (!WaitFor([&] { return received == 1000; }, 30000))
        return Report("1000 messages: NOT RECEIVED", received, ""), 1;
    clock.restart();
    if (!WaitFor([&] { return b.session->History().QueueLength() == 0; }, 30000))
        return Report("history: NOT WRITTEN", double(b.session->History().QueueLength()), ""), 1;
    Report("history catching up after 1000 received messages", clock.nsecsElapsed() / 1e6, "ms");
    Report("  bound", 2000, "ms");
    return 0;
}
