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
#include <cerrno>
#include <cstring>

namespace kestrava {

tListener::tListener(tHooks hooks) : hooks_(std::move(hooks)) {}

tListener::tListener(tHooks hooks, tLimits limits) : hooks_(std::move(hooks)), limits_(limits) {}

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
    QByteArray line;
    while (!stopping_ && reader.ReadLine(line) == tLineReader::tResult::Line) {
        if (!line.startsWith(kLinePrefix)) {
            if (line.startsWith(kFileLinePrefix)) {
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
        const QByteArray payload = OpenLineBody(line.mid(kLinePrefixLength));
        if (hooks_.diagnostics) hooks_.diagnostics->Log(QStringLiteral("Принял: ") + FromCp1251(payload));
        if (payload == kGetListOfGroups) {
            const QByteArray groups = hooks_.groupList ? hooks_.groupList() : QByteArray();
            WriteAll(fd, groups + "\r\n");
            continue;
        }
        const QByteArray address = PeerAddress(fd);
        if (address.isEmpty()) break;
        std::lock_guard lock(handOverMutex_);
        if (stopping_) break;
        try {
            if (hooks_.handOver) hooks_.handOver(payload, address);
        } catch (...) {
            if (hooks_.errorLog) hooks_.errorLog->ErrorLog(19);
        }
    }
}

}  // namespace kestrava
