#pragma once
#include <QByteArray>
#include <QList>
#include <cstdint>

namespace kestrava {

inline constexpr int kGroupQueryTimeoutMs = 5000;

// The group names of a reply line: each is followed by ":", and the list
// ends at the first empty name.
QList<QByteArray> ParseGroupReply(const QByteArray& line);

// Asks the administrator's workstation for its groups: one request line,
// then one reply line of at most 16384 bytes that must arrive whole within
// the time-out (a CR before its LF is dropped). Connecting has the same
// time-out. Empty on any failure: the user can still type a group.
QList<QByteArray> AskGroupList(const QByteArray& address, uint16_t port, int timeoutMs = kGroupQueryTimeoutMs);

}  // namespace kestrava
