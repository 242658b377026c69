#pragma once
#include "net/Handler.h"
#include "net/NetMessage.h"

#include <QObject>
#include <array>
#include <functional>
#include <span>
#include <vector>

namespace kestrava {

class tClock;
class tContacts;
class tErrorLog;
class tFrontend;
class tOutbox;
struct tSettings;

// The single entry point of every received main-protocol line: the header
// checks, the awaited-answer bookkeeping and the protocol-level replies.
// What a command means is decided by the handler its subsystem registered;
// the dispatcher knows none. Main thread only.
class tDispatcher : public QObject {
    Q_OBJECT

public:
    using tHandler = std::function<tHandled(const tReceived&)>;

    tDispatcher(int32_t ownUid, tContacts& contacts, tOutbox& outbox, const tSettings& settings, tFrontend& frontend,
                const tClock& clock, tErrorLog& errorLog);

    // One handler per command; a later registration takes the command over.
    // With an error number, a failure of the handler is logged under it and
    // the dispatch goes on; without, the failure ends the dispatch.
    void On(tNetMessage command, tHandler handler, int errorNumber = 0);

    tRefresh DispatchNetMessage(const QByteArray& payload, const QByteArray& address);
    bool AddressAllowed(const QByteArray& address) const;
    // The allow-list test, then the dispatch.
    tRefresh CriticalParser(const QByteArray& payload, const QByteArray& address);
    // Runs on the main thread for a listener thread: the dispatch of the
    // payloads from one peer, in order, for as long as a short slice lasts,
    // then one refresh for them all. Answers how many were taken (at least
    // one when any was given).
    size_t HandOver(std::span<const QByteArray> payloads, const QByteArray& address);

signals:
    // Every payload that reached the dispatcher, with its sender's address.
    void lineDispatched(const QByteArray& address, const QByteArray& payload);

private:
    struct tRoute {
        tHandler handler;
        int errorNumber = 0;
    };

    void Reply(const tReceived& line, bool answered, const tHandled& handled);
    void Refresh(const tRefresh& wanted, const std::vector<int32_t>& windows);

    const int32_t ownUid_;
    tContacts& contacts_;
    tOutbox& outbox_;
    const tSettings& settings_;
    tFrontend& frontend_;
    const tClock& clock_;
    tErrorLog& errorLog_;
    std::array<tRoute, kNetMessageCount> routes_;
    // Window refreshes that failed are tried again after the next lines.
    std::vector<int32_t> windowsToRefresh_;
};

}  // namespace kestrava
