#include "net/WindowConnection.h"

#include "net/WireLine.h"

namespace kestrava {

bool tWindowConnection::Connect(const QByteArray& sourceAddress, int timeoutMs)
{
    socket_ = ConnectTcp(address_, port_, sourceAddress, timeoutMs);
    return socket_.IsOpen();
}

bool tWindowConnection::WriteLine(const QByteArray& payload, const QByteArray& key)
{
    if (!socket_.IsOpen()) return false;
    if (WriteAllNow(socket_.Fd(), ComposeLine(payload, key) + "\r\n")) return true;
    socket_.Close();
    return false;
}

}  // namespace kestrava
