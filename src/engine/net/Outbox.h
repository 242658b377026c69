#pragma once
#include "net/NetMessage.h"
#include "net/Queues.h"

#include <QByteArray>
#include <array>
#include <functional>
#include <map>
#include <memory>

namespace kestrava {

class tClock;
class tContactTable;
class tDepartureSequence;
class tErrorLog;
class tFrontend;
class tLoginSequence;
class tRandom;
class tWindowConnection;
struct tRunState;
struct tSettings;

enum class tSendMode { Direct, Queued };

// Everything that leaves this workstation goes through here: the composer
// of protocol lines, the four queues with the awaited answers, the pump
// that hands queued lines to connection threads, and the connections that
// message windows hold open. Main thread, except what tNetShared shares
// with the connection threads.
class tOutbox {
public:
    struct tConfig {
        int32_t ownUid = 0;
        QByteArray ownAddress;  // outgoing connections bind to it
        uint16_t port = 9754;   // dialled on the peers
        int connectTimeoutMs = 5000;
        int reconnectTimeoutMs = 3000;
        QByteArray wireKey;
    };

    tOutbox(const tConfig& config, std::shared_ptr<const tClock> clock, std::shared_ptr<tErrorLog> errorLog,
            tRandom& random, const tSettings& settings, const tContactTable& contacts, const tRunState& run,
            tFrontend& frontend, tLoginSequence& login, tDepartureSequence& departure);
    ~tOutbox();
    tOutbox(const tOutbox&) = delete;
    tOutbox& operator=(const tOutbox&) = delete;

    tNetShared& Shared() { return *shared_; }
    const tNetShared& Shared() const { return *shared_; }
    // A line for the diagnostics window, when it is visible.
    void Diagnostics(const QString& line) { shared_->Diagnostics.Log(line); }

    // --- composer ---------------------------------------------------------------
    // The arguments a command takes from the state of the subsystem that
    // owns it (own presence, own profile, ...), given the receiver's UID.
    using tArguments = std::function<QByteArray(int32_t receiverUid)>;
    void SetArguments(tNetMessage command, tArguments build);
    // Answers the message id the line carries (a fresh one for id 0), which
    // its reply will carry too; 0 when nothing could be composed.
    int32_t SendNetMessage(tNetMessage command, tSendMode mode, tQueueId queue, int32_t messageId, int32_t receiverUid,
                           const QByteArray& argument, const QByteArray& address);
    // The payload the composer builds (header and arguments) for an id.
    QByteArray ComposePayload(tNetMessage command, int32_t messageId, int32_t receiverUid,
                              const QByteArray& argument) const;
    // Held by the internet relay for the next InetRequest line.
    QByteArray InetCharset, InetAddress;

    // --- the connections message windows hold to their contacts ---------------
    // Starts connecting and returns at once; `done` hears from the event loop
    // how it went (and must not close the connection itself). False when the
    // UID is no contact's or the program is closing.
    bool OpenWindowConnection(int32_t uid, std::function<void(bool connected)> done = {});
    void CloseWindowConnection(int32_t uid);
    tWindowConnection* WindowConnection(int32_t uid) const;

    // --- pump ---------------------------------------------------------------------
    // Whether the network link is up (the supervision's link test); until
    // one is set, it is.
    void SetLinkTest(std::function<bool()> linkUp);
    // Sends the first due record of the queue whose address no connection
    // thread serves; answers whether one was taken.
    bool PumpQueue(tQueueId queue);
    // As many records as the gate lets through, one per queue and round.
    void PumpAll();
    void DailyPurgeCheck();
    // Text messages whose answer did not come in time go back to the queue,
    // once a second at most.
    void ResendUnanswered();
    // More running connection threads than this close the flow gate.
    int PumpGate() const;

private:
    void DrainStatusQueue();
    void WaitForConnectionThreads(const std::function<void(const QString&)>& mark);
    void ClearQueues(const std::function<void(const QString&)>& mark);

    const tConfig config_;
    std::shared_ptr<const tClock> clock_;
    std::shared_ptr<tNetShared> shared_;
    tRandom& random_;
    const tSettings& settings_;
    const tContactTable& contacts_;
    const tRunState& run_;
    std::function<bool()> linkUp_;
    std::array<tArguments, kNetMessageCount> arguments_;
    std::map<int32_t, std::unique_ptr<tWindowConnection>> windowConnections_;
    bool purgedThisHour_ = false;
    int32_t lastResendCheck_ = -1;
};

}  // namespace kestrava
