// Text messages and their delivery reports between two workstations in one
// process on loopback: one round trip at a time without and with open
// windows, 200 messages in a row until every report is back, and 1,000
// messages at once with the history flushes they cost.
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
    Report("  bound", 15, "ms");

    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 200; ++i) window.SendMessageText("burst " + QByteArray::number(i));
    if (!WaitFor([&] { return window.PendingDeliveries() == 0; }, 20000))
        return Report("200 messages: REPORTS MISSING", window.PendingDeliveries(), ""), 1;
    Report("200 messages until all 200 reports are back", clock.nsecsElapsed() / 1e6, "ms");
    Report("  bound", 1000, "ms");

    // 1,000 messages at once: B acknowledges each only once its record is on
    // disk, so the time until every report is back includes B's writing and
    // A's own records; the flushes show how many records each one carried.
    int received = 0;
    QObject::connect(&b.session->Receipt(), &tReceipt::messageReceived, [&] { ++received; });
    if (!WaitFor([&] { return a.session->History().QueueLength() == 0 && b.session->History().QueueLength() == 0; }))
        return 1;
    const int64_t syncsA = a.session->History().SyncCount(), syncsB = b.session->History().SyncCount();
    clock.restart();
    for (int i = 0; i < 1000; ++i) window.SendMessageText("history " + QByteArray::number(i));
    if (!WaitFor([&] { return window.PendingDeliveries() == 0; }, 30000))
        return Report("1000 messages: REPORTS MISSING", window.PendingDeliveries(), ""), 1;
    Report("1000 messages at once until all 1000 reports are back", clock.nsecsElapsed() / 1e6, "ms");
    Report("  bound", 1000, "ms");
    Report("  messages received and stored", received, "");
    Report("  flushes (fdatasync) at the receiver", double(b.session->History().SyncCount() - syncsB), "");
    Report("  flushes (fdatasync) at the sender", double(a.session->History().SyncCount() - syncsA), "");
    return 0;
}
