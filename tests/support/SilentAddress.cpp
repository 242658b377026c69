/*
 * Listens on the address, cuts its backlog to zero, then starts four non-blocking connects that
 * fill the queue, so later connects hang unanswered.
 */
#include "support/SilentAddress.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace kestrava::test {

tSilentAddress::tSilentAddress(const QByteArray& address, uint16_t port)
    : address(address), listening_(ListenTcp(address, port))
{
    EXPECT_TRUE(listening_.IsOpen()) << address.constData();
    // Listening again with no room: the connections below fill it.
    ::listen(listening_.Fd(), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    // ParseIPv4 is dereferenced, so the address must be a dotted IPv4 address.
    to.sin_addr.s_addr = htonl(*ParseIPv4(address));
    for (int i = 0; i < 4; ++i) {
        tSocket sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        ::connect(sock.Fd(), reinterpret_cast<const sockaddr*>(&to), sizeof to);
        // The fillers live as long as the object; closing them would free places in the queue.
        fillers_.push_back(std::move(sock));
    }
}

}  // namespace kestrava::test
