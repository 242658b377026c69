#pragma once
#include "net/Socket.h"

#include <QByteArray>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace kestrava {

// The connection a message window holds open to its contact's workstation.
// Only the main thread opens and writes it, and neither waits: the connect
// finishes in the event loop, and a peer that stops reading makes a write
// fail, so that the line goes to the queues instead.
class tWindowConnection {
public:
    using tDone = std::function<void(bool connected)>;

    tWindowConnection(QByteArray address, uint16_t port);
    ~tWindowConnection();
    tWindowConnection(const tWindowConnection&) = delete;
    tWindowConnection& operator=(const tWindowConnection&) = delete;

    // Starts connecting and returns at once. `done` runs later from the event
    // loop when the attempt succeeded, failed or ran out of time, unless the
    // connection was closed or destroyed first. `done` must not destroy the
    // connection.
    void Open(const QByteArray& sourceAddress, int timeoutMs, tDone done);
    bool IsOpen() const { return connected_ && socket_.IsOpen(); }
    bool IsConnecting() const { return !connected_ && socket_.IsOpen(); }
    // Writes one enciphered line with CR LF. A peer that closed its end (it
    // restarted, say) is noticed first: a line written there would be lost
    // without an error. Any failure closes the connection.
    bool WriteLine(const QByteArray& payload, const QByteArray& key);
    void Close();
    // Whether the peer has closed its end; the connection stays as it is.
    bool PeerGone() const { return IsOpen() && PeerClosed(socket_.Fd()); }
    const QByteArray& Address() const { return address_; }

private:
    void Finish(bool connected);
    void DropNotifier();

    QByteArray address_;
    uint16_t port_;
    tSocket socket_;
    bool connected_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer timeout_;
    tDone done_;
};

}  // namespace kestrava
