#pragma once
#include "net/NetMessage.h"

#include <QByteArray>
#include <QDateTime>
#include <condition_variable>
#include <cstdint>
#include <deque>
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
};

enum class tQueueId : uint8_t { Message, Status, Handshake, File };

// Due when the seconds since queueing, across a turn of the year, reach the
// retry interval.
bool IsDue(const ConnectList& record, int32_t secondOfYear, int32_t previousYearSeconds);

// A thread-safe list of queued records; every access takes its lock.
class tQueue {
public:
    void Append(ConnectList record);
    void PushFront(ConnectList record);
    // Removes and returns the first due record from the head.
    std::optional<ConnectList> TakeFirstDue(int32_t secondOfYear, int32_t previousYearSeconds);
    // The oldest TextMessage or MultiMessage line for the address.
    std::optional<ConnectList> TakeFollowUp(const QByteArray& address);
    // Removes every record for the address; answers how many went.
    int RemoveAddress(const QByteArray& address);
    // Drops the head record (the departure's drain after its grace time).
    void DropHead();
    int Count() const;
    bool IsEmpty() const { return Count() == 0; }
    void Clear();
    std::vector<ConnectList> Snapshot() const;

private:
    mutable std::mutex mutex_;
    std::deque<ConnectList> records_;
};

// One sent line that awaits its answer.
struct WaitAnswer {
    QByteArray address;
    int32_t messageId = 0;
    QByteArray line;
    uint8_t command = kUnknownCommand;
};

class tAwaitedAnswers {
public:
    void Append(WaitAnswer record);
    // Removes the first record with the id; true when its command matches.
    bool Take(int32_t messageId, uint8_t command);
    // Removes every record whose command is not TextMessage.
    void PurgeAllButText();
    int Count() const;
    std::vector<WaitAnswer> Snapshot() const;
    void Clear();

private:
    mutable std::mutex mutex_;
    std::deque<WaitAnswer> records_;
};

// The bookkeeping of running connection threads: the number started since
// the list was last emptied and the number destroyed.
class tConnectionThreads {
public:
    void Started();
    void Destroyed();
    int Running() const;
    int Created() const;
    int DestroyedCount() const;
    // Every thread ever started, for the statistics.
    int64_t TotalStarted() const;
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
    tQueue MessageQueue, StatusQueue, HandshakeQueue, FileQueue;
    tAwaitedAnswers AwaitedAnswers;
    tConnectionThreads ConnectionThreads;
    tOpenConnections OpenConnections;
    tDiagnostics Diagnostics;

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
void AddWaitAnswer(tNetShared& shared, const QByteArray& line, const QByteArray& address, const char* tag);

// Whether a queued MultiMessage line has outlived its urgency.
bool MultiMessageExpired(const QByteArray& line, const QDateTime& now);

}  // namespace kestrava
