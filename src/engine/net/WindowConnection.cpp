#include "net/WindowConnection.h"

#include "net/WireLine.h"

#include <sys/socket.h>

namespace kestrava {

bool tWindowConnection::Connect(const QByteArray& sourceAddress, int timeoutMs)
{
    socket_ = ConnectTcp(address_, port_, sourceAddress, timeoutMs);
    if (!socket_.IsOpen()) return false;
    // A window's lines are short; a peer that stops reading should not
    // gather megabytes here: past this, lines go to the queues instead.
    const int bufferBytes = 64 * 1024;
    ::setsockopt(socket_.Fd(), SOL_SOCKET, SO_SNDBUF, &bufferBytes, sizeof bufferBytes);
    return true;
}

bool tWindowConnection::WriteLine(const QByteArray& payload, const QByteArray& key)
{
    if (!socket_.IsOpen()) return false;
    if (WriteAllNow(socket_.Fd(), ComposeLine(payload, key) + "\r\n")) return true;
    socket_.Close();
    return false;
}

}  // namespace kestrava
