#pragma once
// Shared pieces of the whole-system benchmarks: workstations on 127.0.0.x in
// one process, a free port, waiting with the event loop running.
#include "app/Session.h"
#include "net/Socket.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>

namespace kestrava::bench {

inline QByteArray Host(int n)
{
    return "127." + QByteArray::number(n / 65536 % 256) + "." + QByteArray::number(n / 256 % 256) + "." +
           QByteArray::number(n % 256);
}

inline uint16_t FreePort(int lastHost)
{
    std::mt19937 random(std::random_device{}());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto port = uint16_t(20000 + random() % 30000);
        bool free = true;
        std::vector<tSocket> held;
        for (int host = 2; host <= lastHost && free; ++host) {
            held.push_back(ListenTcp(Host(host), port));
            free = held.back().IsOpen();
        }
        if (free) return port;
    }
    return 0;
}

inline bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > timeoutMs) return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// A workstation of a benchmark, with its own data folder.
struct tStation {
    tStation(int host, uint16_t port, const QString& root, tProbeKind kind = tProbeKind::TcpConnect)
    {
        tSessionConfig config;
        config.uid = 10000000 + host;
        config.folders = tFolders(root, root + QStringLiteral("/") + QString::number(host));
        QDir().mkpath(config.folders.UserFolder(config.uid));
        config.ownAddress = config.listenAddress = Host(host);
        config.port = port;
        config.userName = "user" + QByteArray::number(host);
        config.groupName = "Bench";
        config.computerName = "pc" + QByteArray::number(host);
        config.lanGroupName = "BENCH";
        config.seed = uint64_t(host);
        config.probeKind = kind;
        session = std::make_unique<tSession>(config);
    }
    std::unique_ptr<tSession> session;
};

// The longest stretch the main thread spent without coming back to its
// event loop, seen by a 1 ms heartbeat.
class tBusyMeter : public QObject {
public:
    tBusyMeter()
    {
        timer_.setInterval(1);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 now = clock_.nsecsElapsed();
            if (last_ > 0) longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        clock_.start();
        timer_.start();
    }
    double LongestMs() const { return longest_ / 1e6; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

inline void Report(const char* what, double value, const char* unit)
{
    std::printf("%-58s %12.1f %s\n", what, value, unit);
    std::fflush(stdout);
}

}  // namespace kestrava::bench
