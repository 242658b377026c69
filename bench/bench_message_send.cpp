// A message typed into an open message window, until the peer's console
// prints it: the window here, a kestrava-peer process on 127.0.0.3 there,
// over the window's connection on loopback.
#include "messaging/MessageWindows.h"
#include "support/BenchSupport.h"

#include <QProcess>
#include <algorithm>
#include <optional>

using namespace kestrava;
using namespace kestrava::bench;

int main(int argc, char** argv)
{
    // Created before anything else: the session, the process and their signal connections all need
    // a QCoreApplication to exist, and the waits below are served by its events.
    QCoreApplication app(argc, argv);
    // The same port number goes to this workstation and to the peer, so the two listen on one port
    // at different loopback addresses.
    const uint16_t port = test::FreeLoopbackPort(3);
    tWorkstation here(tWorkstation::tOptions{.host = 2, .port = port});
    tSession& session = *here.session;
    // A session that does not start ends the run with status 1 and no figures.
    if (!session.Start()) return 1;

    // The peer gets a fresh data directory, which is removed when main returns.
    QTemporaryDir data;
    QProcess peer;
    QByteArray output;
    // Output chunks are appended to one buffer, because a printed line may arrive split across
    // chunks; the checks below search the whole buffer.
    QObject::connect(&peer, &QProcess::readyReadStandardOutput, [&] { output += peer.readAllStandardOutput(); });
    peer.start(QStringLiteral(KESTRAVA_PEER_TOOL), {"--address", "127.0.0.3", "--port", QString::number(port), "--data",
                                                    data.path(), "--uid", "22222222", "--no-scan"});
    // A peer that has not printed "started " within 20 s ends the run with status 1.
    if (!WaitFor([&] { return output.contains("started "); }, 20000)) return 1;

    // The Welcome greeting to the peer's address must be sent and answered before a window is
    // opened: the wait below needs the peer listed here with an on-line status.
    session.Outbox().SendNetMessage(tNetMessage::Welcome, tSendMode::Queued, tQueueId::Handshake, 0, 0, {},
                                    "127.0.0.3");
    if (!WaitFor([&] { return here.Find(22222222) >= 0 && IsOnlineStatus(here.Contact(22222222).Status); })) return 1;
    tMessageWindows& windows = session.MessageWindows();
    // Empty means no answer yet and keeps the wait going; false means the connection failed and
    // ends the run.
    std::optional<bool> connected;
    // Connected before OpenMessageWindow is called, so a connectionOpened emitted during the call
    // is not missed.
    QObject::connect(&windows, &tMessageWindows::connectionOpened, [&](int32_t, bool ok) { connected = ok; });
    tWindow4Contact* window = windows.OpenMessageWindow(22222222, true);
    if (!WaitFor([&] { return connected.has_value(); }) || !*connected) return 1;

    std::vector<double> times;
    for (int i = 0; i < 500; ++i) {
        // Cleared for each message, so an earlier message's event cannot end this wait.
        output.clear();
        const QString text = QStringLiteral("Сообщение номер %1, http://intranet/%1").arg(i);
        QElapsedTimer clock;
        clock.start();
        const auto sent = window->SendTypedMessage({{tInputItem::Text, text, {}, true}}, false);
        // The line the peer prints: "message", this side's UID and the id that SendTypedMessage
        // returned; for example, UID 11111111 and id 5 give "message 11111111 5".
        const QByteArray event = "message " + QByteArray::number(session.OwnUid()) + ' ' + QByteArray::number(sent.id);
        if (!WaitFor([&] { return output.contains(event); }, 10000)) {
            Report("send to the peer's message event: NO EVENT for message", i, "");
            return 1;
        }
        // Nanoseconds divided by 1e6 give milliseconds with fractions; for example, 3,250,000 ns
        // gives 3.25 ms.
        times.push_back(clock.nsecsElapsed() / 1e6);
        // The delivery report comes back before the next one is typed.
        WaitFor([&] { return window->PendingDeliveries() == 0; }, 2000);
    }
    // Percentiles are taken over the 500 samples; each bound line after them is a fixed figure
    // printed for comparison and is not checked.
    Report("send to the peer's message event over a window: p50", Percentile(times, 0.5), "ms");
    Report("  bound", 15, "ms");
    Report("send to the peer's message event over a window: p99", Percentile(times, 0.99), "ms");
    Report("  bound", 30, "ms");
    // The exit status is 0 whatever the peer does after its input closes; only a missing event or
    // a failed start fails the run.
    peer.closeWriteChannel();
    peer.waitForFinished(10000);
    return 0;
}
