// Payloads dispatched per second by one workstation, from one connection and
// from fifty at once: the blocking hand-over to the main thread is the cost.
#include "net/Socket.h"
#include "net/WireLine.h"
#include "support/BenchSupport.h"

#include <sys/socket.h>

#include <thread>

using namespace kestrava;
using namespace kestrava::bench;

namespace {

// Sends the same batch of linesEach IamActive lines over each of `connections` sockets and returns
// lines dispatched per second; 50 connections x 2000 lines gives 100,000 lines to wait for.
double Run(tSession& session, uint16_t port, int connections, int linesEach)
{
    int dispatched = 0;
    // The handle is kept so the connection can be dropped before returning, since the lambda
    // refers to this call's local count.
    const auto counter = QObject::connect(&session.Dispatcher(), &tDispatcher::lineDispatched, [&] { ++dispatched; });
    QByteArray batch;
    for (int i = 0; i < linesEach; ++i)
        batch += ComposeLine("0:" + QByteArray::number(20000000 + i) + ":44444444:IamActive:0") + "\r\n";
    QElapsedTimer elapsed;
    elapsed.start();
    std::vector<std::thread> senders;
    for (int c = 0; c < connections; ++c) {
        senders.emplace_back([&, c] {
            // The source address cycles over c % 200, so fifty connections each come from a
            // different host.
            tSocket sock = ConnectTcp("127.0.0.2", port, Host(3 + c % 200), 5000);
            WriteAll(sock.Fd(), batch);
            // Stay connected until everything was handed over.
            char byte;
            ::recv(sock.Fd(), &byte, 1, 0);
        });
    }
    const int total = connections * linesEach;
    WaitFor([&] { return dispatched >= total; }, 120000);
    // Time is read before the listener stops, so teardown is not counted.
    const double seconds = elapsed.nsecsElapsed() / 1e9;
    // Stopping the listener before the joins lets each sender's blocking recv end; it is restarted
    // for the next Run.
    session.StopListener();
    for (auto& t : senders) t.join();
    session.StartListener();
    QObject::disconnect(counter);
    return dispatched / seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const uint16_t port = test::FreeLoopbackPort(202);
    tWorkstation station({.host = 2, .port = port});
    station.session->StartListener();
    Report("payloads dispatched per second, 1 connection x 100000", Run(*station.session, port, 1, 100000), "/s");
    Report("payloads dispatched per second, 50 connections x 2000", Run(*station.session, port, 50, 2000), "/s");
    return 0;
}
