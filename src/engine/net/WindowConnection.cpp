#include "net/WindowConnection.h"

#include "net/WireLine.h"

#include <sys/socket.h>
#include <QSocketNotifier>

namespace kestrava {

tWindowConnection::tWindowConnection(QByteArray address, uint16_t port) : address_(std::move(address)), port_(port)
{
    timeout_.setSingleShot(true);
    QObject::connect(&timeout_, &QTimer::timeout, [this] { Finish(false); });
}

tWindowConnection::~tWindowConnection() = default;

void tWindowConnection::Open(const QByteArray& sourceAddress, int timeoutMs, tDone done)
{
    Close();
    done_ = std::move(done);
    socket_ = StartConnectTcp(address_, port_, sourceAddress);
    if (!socket_.IsOpen()) {
        // Reported from the event loop all the same, so that callers see one
        // order of events.
        timeout_.start(0);
        return;
    }
    // A window's lines are short; a peer that stops reading should not
    // gather megabytes here: past this, lines go to the queues instead.
    const int bufferBytes = 64 * 1024;
    ::setsockopt(socket_.Fd(), SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
    notifier_ = std::make_unique<QSocketNotifier>(socket_.Fd(), QSocketNotifier::Write);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Finish(ConnectSucceeded(socket_.Fd())); });
    timeout_.start(timeoutMs);
}

void tWindowConnection::Finish(bool connected)
{
    timeout_.stop();
    DropNotifier();
    connected_ = connected && socket_.IsOpen();
    if (!connected_) socket_.Close();
    if (tDone done = std::exchange(done_, nullptr)) done(connected_);
}

void tWindowConnection::DropNotifier()
{
    if (!notifier_) return;
    // It may be the caller: it goes once the event loop is back, and hears
    // nothing of the descriptor meanwhile.
    notifier_->setEnabled(false);
    notifier_.release()->deleteLater();
}

bool tWindowConnection::WriteLine(const QByteArray& payload, const QByteArray& key)
{
    if (!IsOpen()) return false;
    if (!PeerGone() && WriteAllNow(socket_.Fd(), ComposeLine(payload, key) + "\r\n")) return true;
    Close();
    return false;
}

void tWindowConnection::Close()
{
    timeout_.stop();
    DropNotifier();
    done_ = nullptr;
    connected_ = false;
    socket_.Close();
}

}  // namespace kestrava
