// Fifty workstations greet one at once: how long until it lists them all
// on-line with every handshake closed, and how long its main thread was
// busy in one go meanwhile (all workstations share that thread here).
#include "support/BenchSupport.h"

using namespace kestrava;
using namespace kestrava::bench;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const uint16_t port = test::FreeLoopbackPort(52);
    std::vector<std::unique_ptr<tWorkstation>> stations;
    for (int host = 2; host <= 52; ++host) {
        stations.push_back(std::make_unique<tWorkstation>(tWorkstation::tOptions{.host = host, .port = port}));
        stations.back()->session->Start();
    }
    tSession& hub = *stations[0]->session;
    auto settled = [&] {
        int online = 0;
        for (const tContact& c : hub.Contacts().ContactTable) online += IsOnlineStatus(c.Status);
        if (online < 50) return false;
        for (auto& station : stations)
            if (station->session->Outbox().Shared().AwaitedAnswers.Count() != 0) return false;
        return true;
    };
    tBusyMeter busy;
    QElapsedTimer elapsed;
    elapsed.start();
    for (size_t i = 1; i < stations.size(); ++i)
        stations[i]->session->Outbox().SendNetMessage(tNetMessage::Welcome, tSendMode::Queued, tQueueId::Handshake, 0,
                                                      0, {}, "127.0.0.2");
    const bool done = WaitFor(settled, 120000);
    Report(done ? "50 greet one: time until 50 on-line, no handshake open" : "50 greet one: NOT SETTLED after",
           elapsed.elapsed(), "ms");
    Report("50 greet one: longest main-thread stretch without events", busy.LongestMs(), "ms");
    return done ? 0 : 1;
}
