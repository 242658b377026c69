/*
 * Wraps IPv4 TCP sockets over POSIX calls. tSocket owns one descriptor and passes it on only by
 * move or Release. The free functions connect (a non-blocking start, a poll wait, then back to
 * blocking with a send time-out), listen, write, check whether the peer has closed, and set socket
 * options. tLineReader buffers received bytes, splits them into LF lines under a length cap, and
 * afterwards hands out any leftover bytes raw. Addresses pass between ParseIPv4, FormatIPv4 and
 * MakeAddress as host-order uint32 and become network order only inside a sockaddr_in.
 */
#include "net/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>

#include <cstring>

namespace kestrava {

// The self-check matters: without it, Close would shut the descriptor that Release then hands back
// to this same object.
tSocket& tSocket::operator=(tSocket&& other) noexcept
{
    if (this != &other) {
        Close();
        fd_ = other.Release();
    }
    return *this;
}

// After Release, neither Close nor the destructor touches the descriptor, so closing it becomes
// the caller's job.
int tSocket::Release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void tSocket::Close()
{
    // Resetting to -1 makes a second Close, or the destructor after Close, a no-op rather than
    // closing a number the system may have reused.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void tSocket::Shutdown() const
{
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

std::optional<uint32_t> ParseIPv4(const QByteArray& dotted)
{
    in_addr addr{};
    if (::inet_pton(AF_INET, dotted.constData(), &addr) != 1) return std::nullopt;
    return ntohl(addr.s_addr);
}

QByteArray FormatIPv4(uint32_t hostOrder)
{
    in_addr addr{};
    addr.s_addr = htonl(hostOrder);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &addr, text, sizeof text);
    return QByteArray(text);
}

namespace {

// StartConnectTcp passes port 0 when binding a source address, which lets the system choose the
// local port.
sockaddr_in MakeAddress(uint32_t hostOrder, uint16_t port)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(hostOrder);
    return sa;
}

}  // namespace

void SetSendTimeout(int fd, int milliseconds)
{
    timeval tv{};
    // 2500 ms becomes tv_sec 2 and tv_usec 500000; a zero timeval means the operation never times
    // out.
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

void SetReceiveTimeout(int fd, int milliseconds)
{
    timeval tv{};
    tv.tv_sec = milliseconds / 1000;
    tv.tv_usec = (milliseconds % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

tSocket StartConnectTcp(const QByteArray& address, uint16_t port, const QByteArray& sourceAddress)
{
    const auto target = ParseIPv4(address);
    // An unparsable target fails before any socket exists, whereas an unparsable source address is
    // simply skipped at the bind step.
    if (!target) return {};
    tSocket sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!sock.IsOpen()) return {};
    if (!sourceAddress.isEmpty()) {
        const auto source = ParseIPv4(sourceAddress);
        if (source) {
            const sockaddr_in local = MakeAddress(*source, 0);
            // Returning an empty tSocket destroys sock, and that closes the descriptor.
            if (::bind(sock.Fd(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return {};
        }
    }
    const sockaddr_in remote = MakeAddress(*target, port);
    // On a non-blocking socket, connect normally fails with EINPROGRESS, and that counts as
    // started; errno is read immediately, before any other call can change it.
    if (::connect(sock.Fd(), reinterpret_cast<const sockaddr*>(&remote), sizeof remote) != 0 && errno != EINPROGRESS)
        return {};
    return sock;
}

bool ConnectSucceeded(int fd)
{
    int error = 0;
    socklen_t len = sizeof error;
    // SO_ERROR holds the outcome of the finished attempt; a failed getsockopt also counts as not
    // connected.
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
}

tSocket ConnectTcp(const QByteArray& address, uint16_t port, const QByteArray& sourceAddress, int timeoutMs,
                   int sendTimeoutMs)
{
    tSocket sock = StartConnectTcp(address, port, sourceAddress);
    if (!sock.IsOpen()) return {};
    // POLLOUT reports that the attempt is over, whether it succeeded or failed; ConnectSucceeded
    // tells which.
    pollfd p{sock.Fd(), POLLOUT, 0};
    int ready;
    do {
        // A negative timeoutMs waits without limit; each EINTR retry restarts the full timeout.
        ready = ::poll(&p, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    // ready 0 means the time ran out, and below 0 means poll failed; in both cases sock closes on
    // return.
    if (ready <= 0 || !ConnectSucceeded(sock.Fd())) return {};
    // Clearing O_NONBLOCK makes later WriteAll calls block, bounded only by the send time-out set
    // next.
    const int flags = ::fcntl(sock.Fd(), F_GETFL);
    ::fcntl(sock.Fd(), F_SETFL, flags & ~O_NONBLOCK);
    SetSendTimeout(sock.Fd(), sendTimeoutMs);
    return sock;
}

bool PeerClosed(int fd)
{
    // With timeout 0, poll never waits; POLLRDHUP reports a half-close by the peer.
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, 0);
    } while (ready < 0 && errno == EINTR);
    // No events means the peer is still there; a poll failure counts as closed.
    if (ready <= 0) return ready < 0;
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) return true;
    // Readable: an end of stream reads as nothing. Bytes the peer sent are
    // left where they are.
    char byte;
    ssize_t n;
    do {
        n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    // A read of 0 is an orderly end of stream. EAGAIN means nothing is pending, so the peer is
    // still open. Any other error, such as a reset, counts as closed.
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

tSocket ListenTcp(const QByteArray& address, uint16_t port, int* error)
{
    // fail copies errno before sock's destructor runs close on return, which could otherwise
    // overwrite errno.
    auto fail = [error](tSocket&&) {
        if (error) *error = errno;
        return tSocket();
    };
    tSocket sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!sock.IsOpen()) return fail(std::move(sock));
    const int one = 1;
    ::setsockopt(sock.Fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    uint32_t host = INADDR_ANY;
    if (!address.isEmpty()) {
        const auto parsed = ParseIPv4(address);
        if (!parsed) {
            // Setting errno by hand gives the caller a meaningful code for a parse failure, since
            // no system call failed.
            errno = EINVAL;
            return fail(std::move(sock));
        }
        host = *parsed;
    }
    const sockaddr_in local = MakeAddress(host, port);
    if (::bind(sock.Fd(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) return fail(std::move(sock));
    if (::listen(sock.Fd(), SOMAXCONN) != 0) return fail(std::move(sock));
    return sock;
}

bool WriteAll(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error instead of SIGPIPE.
        // Partial sends loop: for 10000 bytes sent as 6000, the next send starts at offset 6000
        // with 4000 left.
        const ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // Returning 0, or failing, including EAGAIN once a send time-out runs out, ends the write
        // with false; empty data returns true without calling send.
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

bool WriteAllNow(int fd, const QByteArray& data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        // MSG_DONTWAIT makes a full send buffer fail at once with EAGAIN; bytes already sent stay
        // sent, so false may follow a partial write.
        const ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

void SetKeepAlive(int fd, int idleSeconds, int intervalSeconds, int probes)
{
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idleSeconds, sizeof idleSeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &intervalSeconds, sizeof intervalSeconds);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

QByteArray PeerAddress(int fd)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // An unconnected socket or a non-IPv4 peer yields an empty result.
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0 || sa.sin_family != AF_INET) return {};
    return FormatIPv4(ntohl(sa.sin_addr.s_addr));
}

uint16_t LocalPort(int fd)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // Gives 0 on failure, and also for a socket not yet bound.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
    return ntohs(sa.sin_port);
}

bool tLineReader::Fill()
{
    // Consumed lines are dropped in one remove only when more data is needed, rather than one
    // remove per line.
    if (start_ > 0) {
        buffer_.remove(0, start_);
        start_ = 0;
    }
    char chunk[16384];
    ssize_t n;
    do {
        // Blocks until data arrives, limited only by any receive time-out set on the descriptor.
        n = ::recv(fd_, chunk, sizeof chunk, 0);
    } while (n < 0 && errno == EINTR);
    // End of stream, an error or a time-out all return false and leave the buffered bytes intact.
    if (n <= 0) return false;
    buffer_.append(chunk, n);
    return true;
}

tLineReader::tResult tLineReader::ReadLine(QByteArray& line)
{
    // scanned keeps bytes already searched for LF from being searched again after each Fill.
    qsizetype scanned = start_;
    for (;;) {
        const qsizetype lf = buffer_.indexOf('\n', scanned);
        if (lf >= 0) {
            // The cap counts the bytes before the LF, CR included. With maxLine_ 16384, 16384 text
            // bytes plus CR give 16385, so the result is TooLong. start_ does not move, so
            // repeated calls return TooLong again.
            if (lf - start_ > maxLine_) return tResult::TooLong;
            qsizetype end = lf;
            // Only one CR is removed; the end > start_ test keeps an empty line from reading the
            // byte before it.
            if (end > start_ && buffer_[end - 1] == '\r') --end;
            line = buffer_.mid(start_, end - start_);
            start_ = lf + 1;
            return tResult::Line;
        }
        // A tail without LF that is already past the cap fails before more is read, so the buffer
        // stays within the cap plus one chunk.
        if (buffer_.size() - start_ > maxLine_) return tResult::TooLong;
        const qsizetype pending = buffer_.size() - start_;
        if (!Fill()) return tResult::Closed;
        // Fill compacts the buffer to start_ 0: with 100 pending bytes, the next search starts at
        // 100.
        scanned = start_ + pending;
    }
}

qsizetype tLineReader::ReadRaw(char* into, qsizetype maxBytes)
{
    if (maxBytes <= 0) return 0;
    // When bytes are buffered, only those are returned, even if fewer than maxBytes; no recv tops
    // them up.
    if (start_ < buffer_.size()) {
        const qsizetype n = std::min(maxBytes, buffer_.size() - start_);
        std::memcpy(into, buffer_.constData() + start_, size_t(n));
        start_ += n;
        return n;
    }
    // Nothing buffered: bulk data goes straight to the caller, uncopied.
    ssize_t n;
    do {
        n = ::recv(fd_, into, size_t(maxBytes), 0);
    } while (n < 0 && errno == EINTR);
    // End of stream and errors both return 0.
    return n > 0 ? n : 0;
}

}  // namespace kestrava
