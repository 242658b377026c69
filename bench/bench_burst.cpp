// What an office that starts at nine does to one workstation: three thousand
// workstations greet it within seconds, and a known contact's probe must
// still be answered at once, without the main thread stalling; then the
// workstation leaves while three thousand contacts no longer answer.
#include "base/Base64.h"
#include "net/Socket.h"
#include "net/WireLine.h"
#include "support/BenchSupport.h"

#include <atomic>
#include <thread>

using namespace kestrava;
using namespace kestrava::bench;

namespace {

constexpr int kGreeters = 3000;

// 127.0.1.1 and up, skipping .0 and .255; nothing listens there, so every
// answer to them is one refused connection.
QByteArray GreeterAddress(int i)
{
    return "127.0." + QByteArray::number(1 + i / 250) + '.' + QByteArray::number(1 + i % 250);
}

QByteArray WelcomeLine(int i)
{
    const QByteArray payload = "0:" + QByteArray::number(30000000 + i) + ':' + QByteArray::number(20000000 + i) +
                               ":Welcome:" + EncodeBase64("greeter" + QByteArray::number(i)) + ':' +
                               EncodeBase64("Office") + ":pc" + QByteArray::number(i) +
                               ":OFFICE:1:0:Online:0:" + EncodeBase64("a") + ':' + EncodeBase64("b");
    return ComposeLine(payload) + "\r\n";
}

// Greets the hub from every greeter address, spread over about three
// seconds by four senders, as workstations switched on together would.
void Greet(uint16_t port, std::atomic<int>& refused)
{
    std::vector<std::thread> senders;
    for (int s = 0; s < 4; ++s) {
        senders.emplace_back([&, s] {
            for (int i = s; i < kGreeters; i += 4) {
                tSocket sock = ConnectTcp("127.0.0.2", port, GreeterAddress(i), 5000);
                if (!sock.IsOpen() || !WriteAll(sock.Fd(), WelcomeLine(i))) ++refused;
                std::this_thread::sleep_for(std::chrono::milliseconds(4));
            }
        });
    }
    for (auto& t : senders) t.join();
}

void ProbeAfterBurst(uint16_t port)
{
    tWorkstation hub({.host = 2, .port = port});
    tWorkstation known({.host = 3, .port = port});
    for (tWorkstation* station : {&hub, &known}) {
        station->session->Settings().ReScan = 0;  // no scan of their own
        station->session->StartListener();
        station->session->Supervisor().StartTimer();
    }
    known.Greet(hub);
    WaitFor([&] { return IsOnlineStatus(hub.Contact(known.Uid()).Status); }, 10000);

    int greetings = 0;
    QObject::connect(&hub.session->Dispatcher(), &tDispatcher::lineDispatched,
                     [&](const QByteArray&, const QByteArray& line) { greetings += line.contains(":Welcome:"); });
    bool answered = false;
    QObject::connect(&known.session->Dispatcher(), &tDispatcher::lineDispatched,
                     [&](const QByteArray&, const QByteArray& line) { answered |= line.contains(":IamActive"); });

    tBusyMeter busy;
    QElapsedTimer burst;
    burst.start();
    std::atomic<int> refused = 0;
    std::thread greeters([&] { Greet(port, refused); });
    // The greeters run on their own; this thread keeps serving events.
    WaitFor([&] { return greetings >= kGreeters - refused; }, 120000);
    greeters.join();
    Report("3000 greetings from 3000 addresses: all dispatched", burst.elapsed(), "ms");
    Report("  greetings refused by the hub's listener", refused, "");

    QElapsedTimer probe;
    probe.start();
    known.session->Outbox().SendNetMessage(tNetMessage::AreYouActive, tSendMode::Queued, tQueueId::Handshake, 0, 0, {},
                                           hub.Address());
    const bool done = WaitFor([&] { return answered; }, 180000);
    Report(done ? "probe answered after the burst" : "probe NOT ANSWERED after", probe.elapsed(), "ms");
    Report("longest main-thread stall, burst and probe", busy.LongestMs(), "ms");
    Report("  hub's handshake records still queued", hub.session->Outbox().Shared().HandshakeQueue.Count(), "");
}

void DepartureWithSilentContacts(uint16_t port)
{
    tWorkstation leaving({.host = 4, .port = port});
    tSession& s = *leaving.session;
    s.Supervisor().StartTimer();
    for (int i = 0; i < kGreeters; ++i) {
        tContact c;
        c.UID = 20000000 + i;
        c.IP = GreeterAddress(i);
        c.Status = tStatusesOnline::Online;
        s.Contacts().AddContact(c, -1);
    }
    QElapsedTimer elapsed;
    elapsed.start();
    s.AnnounceDeparture();
    Report("departure with 3000 on-line contacts that no longer answer", elapsed.elapsed(), "ms");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const uint16_t port = test::FreeLoopbackPort(4);
    const QStringList args = app.arguments();
    const bool all = args.size() < 2;
    if (all || args.contains(QStringLiteral("probe"))) ProbeAfterBurst(port);
    if (all || args.contains(QStringLiteral("departure"))) DepartureWithSilentContacts(port);
    return 0;
}
