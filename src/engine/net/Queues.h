#pragma once
#include "net/NetMessage.h"

#include <QByteArray>
#include <QDateTime>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kestrava {

class tFrontend;
class tErrorLog;
class tClock;
class tWindowConnection;

// One queued line.
struct ConnectList {
    QByteArray address;
    QByteArray line;            // the payload, not yet enciphered
    int32_t messageId = 0;      // as given to the composer; 0 marks a new request
    int32_t queuedAt = 0;       // second of the year when queued
    int32_t retryInterval = 0;  // seconds to wait after queuedAt
    // A text message sent again because no answer came: how long to wait for
    // the answer this time (0: the first wait).
    int32_t answerWait = 0;
};

enum class tQueueId : uint8_t { Message, Status, Handshake, File };

// Due when the seconds since queueing, across a turn of the year, reach the
// retry interval.
bool IsDue(const ConnectList& record, int32_t secondOfYear, int32_t previousYearSeconds);

// A thread-safe list of queued records; every access takes its lock.
class tQueue {
public:
    // How records leave: in the order they were queued, or the answers to
    // the peers' requests (records that carry the request's message id)
    // before the requests this workstation started itself, each in the
    // order queued.
    enum class tOrder { Queued, AnswersFirst };

    explicit tQueue(tOrder order = tOrder::Queued) : order_(order) {}

    void Append(ConnectList record);
    void PushFront(ConnectList record);
    // Removes and returns the first due record whose address is not busy.
    std::optional<ConnectList> TakeFirstDue(int32_t secondOfYear, int32_t previousYearSeconds,
                                            const std::vector<QByteArray>& busy = {});
    // The oldest TextMessage or MultiMessage line for the address.
    std::optional<ConnectList> TakeFollowUp(const QByteArray& address);
    // Removes every record for the address; answers how many went.
    int RemoveAddress(const QByteArray& address);
    int Count() const;
    bool IsEmpty() const { return Count() == 0; }
    void Clear();
    // In the order the records leave.
    std::vector<ConnectList> Snapshot() const;

private:
    std::deque<ConnectList>& LaneOf(const ConnectList& record);

    const tOrder order_;
    mutable std::mutex mutex_;
    // Answers, then own requests; with tOrder::Queued only the second is used.
    std::array<std::deque<ConnectList>, 2> lanes_;
};

// One sent line that awaits its answer.
struct WaitAnswer {
    QByteArray address;
    int32_t messageId = 0;
    QByteArray line;
    uint8_t command = kUnknownCommand;
    int32_t sentAt = 0;      // second of the year when written
    int32_t answerWait = 0;  // seconds after which a text message is sent again
};

// A text message whose answer does not come (its receiver was killed, or
// could not store it and stays silent) is sent again after this long, then
// after twice as long each time, up to the last wait.
inline constexpr int32_t kFirstAnswerWait = 60;
inline constexpr int32_t kLastAnswerWait = 3840;

class tAwaitedAnswers {
public:
    void Append(WaitAnswer record);
    // Removes the first record with the id; true when its command matches.
    bool Take(int32_t messageId, uint8_t command);
    // Removes every record whose command is not TextMessage.
    void PurgeAllButText();
    // Removes and answers the TextMessage records whose answer has been
    // awaited for their whole wait.
    std::vector<WaitAnswer> TakeUnanswered(int32_t secondOfYear, int32_t previousYearSeconds);
    int Count() const;
    std::vector<WaitAnswer> Snapshot() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::deque<WaitAnswer> records_;
};

// The bookkeeping of running connection threads: the number started since
// the list was last emptied and the number destroyed, and the addresses
// they deliver to.
class tConnectionThreads {
public:
    // An empty address is not counted as busy.
    void Started(const QByteArray& address = {});
    void Destroyed(const QByteArray& address = {});
    int Running() const;
    int Created() const;
    int DestroyedCount() const;
    // Every thread ever started, for the statistics.
    int64_t TotalStarted() const;
    // The addresses a running thread delivers to: records for them wait,
    // so that lines for one address leave in order by one connection.
    std::vector<QByteArray> BusyAddresses() const;
    // Empties the list, even while threads still run (the departure gives
    // up waiting for them).
    void Reset();
    // Waits until no thread is alive, whatever the list says; false when
    // the time ran out.
    bool WaitIdle(int timeoutMs);

private:
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    int created_ = 0;
    int destroyed_ = 0;
    int alive_ = 0;
    int64_t total_ = 0;
    std::vector<QByteArray> busy_;
};

// A connection thread that ends asks the main thread to pump again, so that
// a burst of records leaves at the pace of the connections, not one gate's
// worth per tick. At most one request waits at a time; none is posted while
// nothing is attached.
class tPumpWake {
public:
    // post: called on the requesting thread to post the pump to the main
    // thread; empty detaches.
    void Attach(std::function<void()> post);
    void Request();
    // The main thread took the request; the next one is posted again.
    void Taken();

private:
    std::mutex mutex_;
    std::function<void()> post_;
    bool pending_ = false;
};

// The connections that message windows hold open, by address.
class tOpenConnections {
public:
    void Add(const QByteArray& address, tWindowConnection* connection);
    void Remove(tWindowConnection* connection);
    tWindowConnection* Find(const QByteArray& address) const;
    int Count() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::pair<QByteArray, tWindowConnection*>> list_;
};

// The diagnostics log as workers see it: the frontend is reached only while
// the session lives and the diagnostics window is visible.
class tDiagnostics {
public:
    void Attach(tFrontend* frontend);
    bool Visible();
    void Log(const QString& line);

private:
    std::mutex mutex_;
    tFrontend* frontend_ = nullptr;
};

// What the session shares with its worker threads. Workers hold it by
// shared pointer, so it outlives a session that ends before they do.
struct tNetShared {
    tQueue MessageQueue, StatusQueue;
    // Answers to the peers go before the scan's greetings and probes.
    tQueue HandshakeQueue{tQueue::tOrder::AnswersFirst};
    tQueue FileQueue;
    tAwaitedAnswers AwaitedAnswers;
    tConnectionThreads ConnectionThreads;
    tOpenConnections OpenConnections;
    tDiagnostics Diagnostics;
    tPumpWake PumpWake;

    std::shared_ptr<const tClock> clock;
    std::shared_ptr<tErrorLog> errorLog;
    QByteArray wireKey;
    QByteArray sourceAddress;  // outgoing connections bind to it
    uint16_t peerPort = 9754;
    int connectTimeoutMs = 5000;
    int reconnectTimeoutMs = 3000;

    tQueue& Queue(tQueueId id);
};

// Records a sent line as awaiting an answer, unless its command never gets
// one. The tag tells the diagnostics log which path sent it.
// `answerWait` is the wait of a text message sent again (0: the first).
void AddWaitAnswer(tNetShared& shared, const QByteArray& line, const QByteArray& address, const char* tag,
                   int32_t answerWait = 0);

// Whether a queued MultiMessage line has outlived its urgency.
bool MultiMessageExpired(const QByteArray& line, const QDateTime& now);

}  // namespace kestrava
