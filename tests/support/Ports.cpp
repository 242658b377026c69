#include "support/Wait.h"

#include "net/Socket.h"

#include <unistd.h>
#include <random>
#include <vector>

namespace kestrava::test {

uint16_t FreeLoopbackPort(int lastHost)
{
    // Mixing in the process ID keeps the choices of parallel test processes apart.
    std::mt19937 random(std::random_device{}() ^ uint32_t(::getpid()));
    for (int attempt = 0; attempt < 200; ++attempt) {
        const auto port = uint16_t(20000 + random() % 30000);
        // The sockets stay open until the try ends and then all close, so a returned port is no
        // longer held by this function.
        std::vector<tSocket> held;
        bool free = true;
        for (int host = 2; host <= lastHost && free; ++host) {
            tSocket sock = ListenTcp("127.0.0." + QByteArray::number(host), port);
            free = sock.IsOpen();
            held.push_back(std::move(sock));
        }
        if (free) return port;
    }
    // Zero when all 200 tries fail.
    return 0;
}

}  // namespace kestrava::test
