#pragma once
#include "base/Rc6.h"
#include "net/Socket.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

namespace kestrava {

class tDiagnostics;
class tErrorLog;

// The TCP server of the peer protocol: one thread accepts, one thread per
// connection reads lines, opens main-protocol lines and hands their payloads
// to the main thread under the hand-over lock: every payload already read
// in one blocking call, in the order they came.
class tListener {
public:
    struct tHooks {
        // Runs the dispatch of payloads from one peer, in order, on the main
        // thread and waits for it; answers how many it took. The main thread
        // takes what fits in a short slice; the rest is handed over again.
        std::function<size_t(std::span<const QByteArray> payloads, const QByteArray& address)> handOver;
        // The plain group list, every name followed by ":".
        std::function<QByteArray()> groupList;
        // A file-data line: the text after "KestravaF:", with the connection
        // it came on, whose further bytes the receiver reads. Answers whether
        // the connection may go on; a refused header or the end of the data
        // closes it, so that raw data is never read as protocol lines.
        std::function<bool(const QByteArray& rest, tLineReader& reader, int fd, const QByteArray& peer)> fileLine;
        tDiagnostics* diagnostics = nullptr;
        tErrorLog* errorLog = nullptr;
    };

    struct tLimits {
        int perAddress = 32;  // concurrent connections from one peer
        int total = 512;      // concurrent connections in all
    };

    explicit tListener(tHooks hooks);
    tListener(tHooks hooks, tLimits limits);
    ~tListener();
    tListener(const tListener&) = delete;
    tListener& operator=(const tListener&) = delete;

    // Binds and starts accepting; false (with errno's text) when the port is taken.
    bool Start(const QByteArray& address, uint16_t port, QString* error = nullptr);
    // Closes every connection and waits for their threads, letting the main
    // thread's events run meanwhile (a thread may be waiting on it).
    void Stop();
    bool IsActive() const { return active_; }
    uint16_t Port() const { return port_; }

    int OpenConnectionCount() const;
    int RejectedConnections() const { return rejected_; }

private:
    struct tConnection {
        tSocket socket;
        QByteArray address;
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void AcceptLoop();
    void Serve(tConnection& connection);
    // Hands the payloads over and empties the list.
    void HandOver(std::vector<QByteArray>& payloads, const QByteArray& address);
    void ReapFinished();

    tHooks hooks_;
    tLimits limits_;
    const tRc6Key wireKey_;
    tSocket listenSocket_;
    std::thread acceptThread_;
    std::atomic<bool> active_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<int> rejected_{0};
    uint16_t port_ = 0;

    mutable std::mutex connectionsMutex_;
    std::map<uint64_t, std::unique_ptr<tConnection>> connections_;
    uint64_t nextId_ = 0;

    std::mutex handOverMutex_;
};

}  // namespace kestrava
