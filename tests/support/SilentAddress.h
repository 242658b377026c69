#pragma once
#include "net/Socket.h"

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace kestrava::test {

// A listening socket whose backlog is full: connects to it get no answer at
// all, like a switched-off computer's, until the caller's time-out. A
// connection thread sent there keeps running however slow the build.
class tSilentAddress {
public:
    tSilentAddress(const QByteArray& address, uint16_t port);
    const QByteArray address;

private:
    tSocket listening_;
    std::vector<tSocket> fillers_;
};

}  // namespace kestrava::test
