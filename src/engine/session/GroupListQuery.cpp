/*
 * Fetches the administrator's group list over TCP. AskGroupList connects, sends one request line
 * and reads one reply line through ReadReplyLine under a single deadline; ParseGroupReply then
 * splits that line on colons. Every failure yields an empty list.
 */
#include "session/GroupListQuery.h"

#include "net/NetMessage.h"
#include "net/Socket.h"
#include "net/WireLine.h"

#include <poll.h>
#include <sys/socket.h>
#include <QDeadlineTimer>
#include <cerrno>
#include <optional>

namespace kestrava {

namespace {

// One line, LF excluded, read as a whole within the deadline: a peer that
// trickles bytes cannot hold the window longer than the time-out.
std::optional<QByteArray> ReadReplyLine(int fd, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray received;
    char chunk[4096];
    for (;;) {
        const qsizetype lf = received.indexOf('\n');
        if (lf >= 0) {
            if (lf > kMaxLineLength) return std::nullopt;
            QByteArray line = received.left(lf);
            if (line.endsWith('\r')) line.chop(1);
            return line;
        }
        // While no LF has arrived, having more than the line limit buffered ends the read instead
        // of growing the buffer.
        if (received.size() > kMaxLineLength) return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        // The remaining time shrinks across loops, so retries after EINTR or partial reads never
        // extend the deadline; at zero, poll returns 0 and the read fails.
        const int ready = ::poll(&p, 1, int(deadline.remainingTime()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        // Zero means the peer closed before sending an LF.
        if (n <= 0) return std::nullopt;
        received.append(chunk, n);
    }
}

}  // namespace

QList<QByteArray> ParseGroupReply(const QByteArray& line)
{
    QList<QByteArray> groups;
    for (const QByteArray& group : line.split(':')) {
        // "a:b:" splits into a, b and an empty piece, giving a and b; "a::b" gives only a.
        if (group.isEmpty()) break;
        groups.append(group);
    }
    return groups;
}

QList<QByteArray> AskGroupList(const QByteArray& address, uint16_t port, int timeoutMs)
{
    const tSocket socket = ConnectTcp(address, port, {}, timeoutMs, timeoutMs);
    if (!socket.IsOpen() || !WriteAll(socket.Fd(), ComposeLine(kGetListOfGroups) + "\r\n")) return {};
    const auto line = ReadReplyLine(socket.Fd(), timeoutMs);
    return line ? ParseGroupReply(*line) : QList<QByteArray>{};
}

}  // namespace kestrava
