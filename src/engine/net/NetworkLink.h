#pragma once
#include <QByteArray>
#include <optional>
#include <vector>

namespace kestrava {

// One row of the interface table, as the link test needs it.
struct tInterfaceRow {
    QByteArray name;
    int hardwareType = 0;   // ARPHRD_* of /sys/class/net/<name>/type
    bool wireless = false;  // has /sys/class/net/<name>/wireless
    bool adminUp = false;   // IFF_UP
    bool running = false;   // IFF_RUNNING
    QByteArray operState;   // /sys/class/net/<name>/operstate
};

// The interface table of this host; nothing when it cannot be read.
std::optional<std::vector<tInterfaceRow>> ReadInterfaceTable();

// Whether one interface of a wired kind (Ethernet, token ring, FDDI, PPP,
// SLIP or "other") is administratively up and operational. Loopback and
// wireless adapters do not count.
bool AnyLinkUp(const std::vector<tInterfaceRow>& rows);

// The first non-loopback IPv4 address of this host: from the host-name
// lookup, else of the interface holding the default route, else of any
// interface that is up. Empty when there is none.
QByteArray DetectOwnAddress();

}  // namespace kestrava
