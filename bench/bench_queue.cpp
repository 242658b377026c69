// Delivery through the outgoing queues: a burst of text messages to one
// peer, and one message to each of two hundred peers.
#include "support/BenchSupport.h"

using namespace kestrava;
using namespace kestrava::bench;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const uint16_t port = test::FreeLoopbackPort(202);
    tWorkstation sender({.host = 2, .port = port});
    sender.session->Start();
    tSession& s = *sender.session;

    {
        // The peer lives in this block, so it is destroyed before the 200-peer part starts.
        tWorkstation peer({.host = 3, .port = port});
        peer.session->StartListener();
        int arrived = 0;
        // The handler counts each dispatched line that contains ":TextMessage:", which is the kind
        // field between colons.
        QObject::connect(&peer.session->Dispatcher(), &tDispatcher::lineDispatched,
                         [&](const QByteArray&, const QByteArray& line) {
                             if (line.contains(":TextMessage:")) ++arrived;
                         });
        // The difference of TotalStarted before and after the burst gives the number of connection
        // threads the burst started, reported below as TCP connections.
        const int64_t threadsBefore = s.Outbox().Shared().ConnectionThreads.TotalStarted();
        QElapsedTimer elapsed;
        elapsed.start();
        for (int i = 0; i < 1000; ++i)
            s.Outbox().SendNetMessage(tNetMessage::TextMessage, tSendMode::Queued, tQueueId::Message, 0, peer.Uid(),
                                      "message " + QByteArray::number(i), "127.0.0.3");
        // The wait's result is not checked: if it times out, the printed time is about 120,000 ms.
        WaitFor([&] { return arrived == 1000; }, 120000);
        Report("1000 text messages to one peer: time until all arrived", elapsed.elapsed(), "ms");
        Report("1000 text messages to one peer: TCP connections used",
               double(s.Outbox().Shared().ConnectionThreads.TotalStarted() - threadsBefore), "");
        // Waits until every connection thread has ended, so none are still running during the
        // second part's timing.
        WaitFor([&] { return s.Outbox().Shared().ConnectionThreads.Running() == 0; }, 30000);
    }

    {
        std::vector<std::unique_ptr<tWorkstation>> peers;
        int arrived = 0;
        // Hosts 3 to 202 give 200 peers, and all 200 handlers add to the one arrived counter.
        for (int host = 3; host < 203; ++host) {
            peers.push_back(std::make_unique<tWorkstation>(tWorkstation::tOptions{.host = host, .port = port}));
            peers.back()->session->StartListener();
            QObject::connect(&peers.back()->session->Dispatcher(), &tDispatcher::lineDispatched,
                             [&](const QByteArray&, const QByteArray& line) {
                                 if (line.contains(":TextMessage:")) ++arrived;
                             });
        }
        QElapsedTimer elapsed;
        elapsed.start();
        for (const auto& peer : peers)
            s.Outbox().SendNetMessage(tNetMessage::TextMessage, tSendMode::Queued, tQueueId::Message, 0, peer->Uid(),
                                      "hello", peer->Address());
        WaitFor([&] { return arrived == 200; }, 120000);
        Report("one text message to each of 200 peers: time until all arrived", elapsed.elapsed(), "ms");
        // 200 × 25 = 5000 ms is printed as a comparison figure and is not checked.
        Report("  bound of one record per 25 ms tick: 200 x 25 ms", 200 * 25, "ms");
        WaitFor([&] { return s.Outbox().Shared().ConnectionThreads.Running() == 0; }, 30000);
    }
    return 0;
}
