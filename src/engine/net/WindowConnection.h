#pragma once
#include "net/Socket.h"

#include <QByteArray>
#include <cstdint>

namespace kestrava {

// The connection a message window holds open to its contact's workstation.
// Only the main thread writes on it, and a write never blocks: a peer that
// stops reading makes the write fail, and the line goes to the queues.
class tWindowConnection {
public:
    tWindowConnection(QByteArray address, uint16_t port) : address_(std::move(address)), port_(port) {}

    bool Connect(const QByteArray& sourceAddress, int timeoutMs);
    bool IsOpen() const { return socket_.IsOpen(); }
    // Writes one enciphered line with CR LF; a failure closes the connection.
    bool WriteLine(const QByteArray& payload, const QByteArray& key);
    void Close() { socket_.Close(); }
    const QByteArray& Address() const { return address_; }

private:
    QByteArray address_;
    uint16_t port_;
    tSocket socket_;
};

}  // namespace kestrava
