#include "net/Listener.h"

#include "app/ErrorLog.h"
#include "base/Cp1251.h"
#include "net/NetMessage.h"
#include "net/Queues.h"
#include "net/WireLine.h"

#include <sys/socket.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace kestrava {

tListener::tListener(tHooks hooks) : tListener(std::move(hooks), tLimits{}) {}

tListener::tListener(tHooks hooks, tLimits limits) : hooks_(std::move(hooks)), limits_(limits), wireKey_(WireKey()) {}

tListener::~tListener()
{
    Stop();
}

bool tListener::Start(const QByteArray& address, uint16_t port, QString* error)
{
    if (active_) return true;
    int code = 0;
    listenSocket_ = ListenTcp(address, port, &code);
    if (!listenSocket_.IsOpen()) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(code));
        return false;
    }
    port_ = LocalPort(listenSocket_.Fd());
    stopping_ = false;
    active_ = true;
    acceptThread_ = std::thread([this] { AcceptLoop(); });
    return true;
}

void tListener::Stop()
{
    if (!active_) return;
    stopping_ = true;
    listenSocket_.Shutdown();
    if (acceptThread_.joinable()) acceptThread_.join();
    listenSocket_.Close();
    {
        std::lock_guard lock(connectionsMutex_);
        for (auto& [id, connection] : connections_) connection->socket.Shutdown();
    }
    // A connection thread may be waiting for the main thread inside a
    // hand-over; keep serving events until every one has ended.
    for (;;) {
        ReapFinished();
        if (OpenConnectionCount() == 0) break;
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread()) {
            QEventLoop loop;
            QTimer::singleShot(5, &loop, &QEventLoop::quit);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        } else {
            QThread::msleep(5);
        }
    }
    active_ = false;
}

int tListener::OpenConnectionCount() const
{
    std::lock_guard lock(connectionsMutex_);
    return int(connections_.size());
}

void tListener::ReapFinished()
{
    std::vector<std::unique_ptr<tConnection>> finished;
    {
        std::lock_guard lock(connectionsMutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (it->second->done) {
                finished.push_back(std::move(it->second));
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& connection : finished)
        if (connection->thread.joinable()) connection->thread.join();
}

void tListener::AcceptLoop()
{
    while (!stopping_) {
        const int fd = ::accept4(listenSocket_.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                QThread::msleep(50);
                continue;
            }
            break;  // the listening socket was shut down
        }
        ReapFinished();
        auto connection = std::make_unique<tConnection>();
        connection->socket = tSocket(fd);
        connection->address = PeerAddress(fd);
        std::unique_lock lock(connectionsMutex_);
        int fromPeer = 0;
        for (const auto& [id, other] : connections_)
            if (!other->done && other->address == connection->address) ++fromPeer;
        // A flood from one host, or from all, must not exhaust the process:
        // connections over a cap are closed at once.
        if (int(connections_.size()) >= limits_.total || fromPeer >= limits_.perAddress) {
            ++rejected_;
            continue;
        }
        SetKeepAlive(fd, 30, 10, 3);
        SetSendTimeout(fd, 10000);
        tConnection* raw = connection.get();
        connections_.emplace(nextId_, std::move(connection));
        try {
            raw->thread = std::thread([this, raw] {
                Serve(*raw);
                std::lock_guard lock(connectionsMutex_);
                raw->socket.Close();
                raw->done = true;
            });
        } catch (...) {
            ++rejected_;
            connections_.erase(nextId_);
            continue;
        }
        ++nextId_;
    }
}

void tListener::Serve(tConnection& connection)
{
    const int fd = connection.socket.Fd();
    tLineReader reader(fd, kMaxLineLength);
    // Payloads read but not yet handed over. They wait only while the next
    // line is already buffered, so that a peer that sends many lines at once
    // costs one hand-over for all of them, and one that sends a single line
    // has it dispatched at once.
    constexpr size_t kMostPayloads = 256;
    std::vector<QByteArray> payloads;
    QByteArray line;
    for (;;) {
        if (!payloads.empty() && (!reader.HasLine() || payloads.size() >= kMostPayloads))
            HandOver(payloads, connection.address);
        if (stopping_ || reader.ReadLine(line) != tLineReader::tResult::Line) break;
        if (!line.startsWith(kLinePrefix)) {
            if (line.startsWith(kFileLinePrefix)) {
                // The file receiver takes the connection over; what came before goes first.
                HandOver(payloads, connection.address);
                bool goOn = false;
                try {
                    goOn = hooks_.fileLine &&
                           hooks_.fileLine(line.mid(kFileLinePrefixLength), reader, fd, connection.address);
                } catch (...) {
                }
                if (!goOn) break;
            }
            continue;
        }
        const QByteArray payload = OpenLineBody(line.mid(kLinePrefixLength), wireKey_);
        if (hooks_.diagnostics) hooks_.diagnostics->Log(QStringLiteral("Принял: ") + FromCp1251(payload));
        if (payload == kGetListOfGroups) {
            HandOver(payloads, connection.address);
            const QByteArray groups = hooks_.groupList ? hooks_.groupList() : QByteArray();
            WriteAll(fd, groups + "\r\n");
            continue;
        }
        if (connection.address.isEmpty()) break;
        payloads.push_back(payload);
    }
    // Lines that came whole before the connection ended are still dispatched.
    HandOver(payloads, connection.address);
}

void tListener::HandOver(std::vector<QByteArray>& payloads, const QByteArray& address)
{
    std::span<const QByteArray> rest(payloads);
    while (!rest.empty() && hooks_.handOver) {
        std::lock_guard lock(handOverMutex_);
        if (stopping_) break;
        try {
            // At least one is taken, so that a broken hand-over cannot spin.
            rest = rest.subspan(std::clamp<size_t>(hooks_.handOver(rest, address), 1, rest.size()));
        } catch (...) {
            if (hooks_.errorLog) hooks_.errorLog->ErrorLog(19);
            break;
        }
    }
    payloads.clear();
}

}  // namespace kestrava
