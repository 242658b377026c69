// Peer input as the listener meets it: a line body is opened and the payload
// dispatched by a headless workstation. The first byte chooses whether the
// rest is an enciphered line body or a payload that is dispatched directly.
#include "net/WireLine.h"
#include "session/Session.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdint>

using namespace kestrava;

namespace {

tSession& Station()
{
    static int argc = 1;
    static char name[] = "fuzz_wire_line";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    static tSession* session = [] {
        tSessionConfig config;
        config.folders = tFolders(dir.path(), dir.path());
        config.ownAddress = "127.0.0.2";
        config.uid = 33333333;
        config.userName = "fuzz";
        config.groupName = "fuzz";
        config.seed = 1;
        config.probeKind = tProbeKind::TcpConnect;
        return new tSession(config);
    }();
    return *session;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    tSession& session = Station();
    const QByteArray rest(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const QByteArray payload = (data[0] & 1) ? OpenLineBody(rest) : rest;
    session.Dispatcher().DispatchNetMessage(payload, "127.0.0.3");
    // Replies pile up in the queues; nothing sends them here.
    for (tQueueId q : {tQueueId::Message, tQueueId::Status, tQueueId::Handshake, tQueueId::File})
        session.Outbox().Shared().Queue(q).Clear();
    session.Outbox().Shared().AwaitedAnswers.Clear();
    return 0;
}
