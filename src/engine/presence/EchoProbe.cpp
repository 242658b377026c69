/*
 * Finds which computers in a consecutive run of IPv4 addresses answer, either by ICMP echo on a
 * raw or datagram socket or by non-blocking TCP connects. ProbeAddresses hands the run to
 * ProbeIcmp or ProbeTcp. Each of these supplies send, receive and expire callbacks to
 * RunProbeLoop, which paces the requests, keeps a map from each address to its deadline, and polls
 * the descriptors. The answered callback runs on the probing thread. SplitRange cuts a range into
 * per-thread shares, and DetectProbeKind picks the socket kind the process may open.
 */
#include "presence/EchoProbe.h"

#include "net/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

namespace kestrava {

namespace {

struct tKindNames {
    const char* name;
    const char* word;
};
// Indexed by the enum's value, so the rows must stay in the order RawIcmp, DatagramIcmp,
// TcpConnect.
constexpr tKindNames kKindNames[] = {{"raw ICMP socket", "raw-icmp"},
                                     {"ICMP datagram socket", "datagram-icmp"},
                                     {"TCP connect to the peer port", "tcp-connect"}};

using tClockMs = std::chrono::steady_clock;

// Non-blocking so that the receive loop's recvfrom returns instead of blocking once the socket is
// drained. Returns -1 on failure.
int OpenIcmp(int type)
{
    return ::socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMP);
}

// Internet one's-complement sum over big-endian 16-bit words, returned in network order so it can
// be copied straight into the packet. Example: a header 08 00 followed by zeros sums to 0x0800,
// and its complement 0xF7FF is stored as F7 FF.
uint16_t Checksum(const unsigned char* data, size_t length)
{
    uint32_t sum = 0;
    // i + 1 < length keeps an odd final byte out of the pair loop; the next line adds it as a high
    // byte padded with zero.
    for (size_t i = 0; i + 1 < length; i += 2) sum += uint32_t(data[i]) << 8 | data[i + 1];
    if (length % 2) sum += uint32_t(data[length - 1]) << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return htons(uint16_t(~sum));
}

// Takes the address in host order. Port 0 suits binding to any local port.
sockaddr_in Address(uint32_t hostOrder, uint16_t port = 0)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(hostOrder);
    return sa;
}

int MillisUntil(tClockMs::time_point when)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when - tClockMs::now()).count();
    // Past deadlines give 0, so poll returns at once. Otherwise one millisecond is added because
    // duration_cast truncates: 2.4 ms left becomes 2, then 3, so poll does not wake just before
    // the deadline and spin.
    return ms < 0 ? 0 : int(ms) + 1;
}

using tPending = std::map<uint32_t, tClockMs::time_point>;  // address -> deadline

// Sends paced requests and collects answers until every address has answered
// or run out of time. send() answers whether a reply is now awaited;
// receive() takes what arrived off the pending set; expire() is told of each
// address whose time ran out.
template <typename Send, typename Receive, typename Expire>
void RunProbeLoop(const tProbeOptions& options, uint32_t first, uint32_t count, const std::atomic<bool>& stop,
                  const std::vector<pollfd>& fds, size_t maxPending, Send send, Receive receive, Expire expire)
{
    tPending pending;
    uint32_t next = 0;
    auto nextSend = tClockMs::now();
    const auto timeout = std::chrono::milliseconds(options.timeoutMs);
    while (!stop) {
        const auto now = tClockMs::now();
        // Expiry runs first in each turn, so an address whose deadline has passed is reported
        // before new requests go out.
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->second > now) {
                ++it;
                continue;
            }
            expire(it->first);
            it = pending.erase(it);
        }
        const bool maySend = next < count && pending.size() < maxPending;
        // One request per turn, then continue without polling. With sendIntervalUs 0, requests go
        // out back to back until maxPending or count is reached. When send returns false the
        // address is not tracked.
        if (maySend && now >= nextSend) {
            const uint32_t address = first + next++;
            if (send(address)) pending[address] = now + timeout;
            nextSend = now + std::chrono::microseconds(options.sendIntervalUs);
            continue;
        }
        if (next >= count && pending.empty()) break;
        auto wakeAt = now + std::chrono::milliseconds(50);  // to notice stop
        for (const auto& entry : pending) wakeAt = std::min(wakeAt, entry.second);
        if (maySend) wakeAt = std::min(wakeAt, nextSend);
        // A timeout or error from poll just starts the next turn. const_cast is only because poll
        // takes a non-const array.
        if (::poll(const_cast<pollfd*>(fds.data()), fds.size(), MillisUntil(wakeAt)) > 0) receive(pending);
    }
}

void ProbeIcmp(const tProbeOptions& options, uint32_t first, uint32_t count, const std::atomic<bool>& stop,
               const std::function<void(uint32_t)>& answered)
{
    const bool raw = options.kind == tProbeKind::RawIcmp;
    tSocket sock(OpenIcmp(raw ? SOCK_RAW : SOCK_DGRAM));
    // If the socket cannot be opened, no address is reported.
    if (!sock.IsOpen()) return;
    if (options.sourceAddress != 0) {
        const sockaddr_in local = Address(options.sourceAddress);
        ::bind(sock.Fd(), reinterpret_cast<const sockaddr*>(&local), sizeof local);
    }
    // A raw socket sees every echo reply of the host: the identifier tells
    // ours apart. A datagram socket gets its own replies only.
    static std::atomic<uint16_t> nextIdentifier{uint16_t(::getpid() * 31)};
    // Each call takes its own identifier, so concurrent probers on raw sockets can tell their
    // replies apart. It is copied in host byte order both into the request and in the comparison,
    // so the order is consistent.
    const uint16_t identifier = nextIdentifier.fetch_add(1);
    std::vector<pollfd> fds{{sock.Fd(), POLLIN, 0}};

    // Builds a 40-byte echo request: type, code 0, checksum, identifier and sequence, then 32
    // bytes of payload. The checksum is computed while its field is still zero.
    auto send = [&](uint32_t address) {
        unsigned char packet[8 + 32] = {};
        packet[0] = ICMP_ECHO;
        std::memcpy(packet + 4, &identifier, 2);
        const uint16_t sequence = htons(uint16_t(address - first));
        std::memcpy(packet + 6, &sequence, 2);
        std::memset(packet + 8, 'K', 32);
        const uint16_t sum = Checksum(packet, sizeof packet);
        std::memcpy(packet + 2, &sum, 2);
        const sockaddr_in to = Address(address);
        return ::sendto(sock.Fd(), packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) >= 0;
    };
    // Drains every waiting datagram until recvfrom returns 0 or less.
    auto receive = [&](tPending& pending) {
        unsigned char buffer[1500];
        for (;;) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = ::recvfrom(sock.Fd(), buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n <= 0) return;
            size_t offset = 0;
            if (raw) {
                if (n < 20) continue;
                // A raw socket delivers the IP header too. Its length is the low nibble times
                // four, so 0x45 gives 20.
                offset = size_t(buffer[0] & 0x0F) * 4;
            }
            if (size_t(n) < offset + 8 || buffer[offset] != ICMP_ECHOREPLY) continue;
            uint16_t replyId;
            std::memcpy(&replyId, buffer + offset + 4, 2);
            if (raw && replyId != identifier) continue;
            const uint32_t replier = ntohl(from.sin_addr.s_addr);
            uint16_t sequence;
            std::memcpy(&sequence, buffer + offset + 6, 2);
            // The request was for first + sequence; the reply names who answered.
            const uint32_t asked = first + ntohs(sequence);
            // Matches by sequence first, then by the replier's address. Replies with no pending
            // entry, such as late or repeated ones, are dropped, so answered is called at most
            // once per pending address.
            auto it = pending.find(asked);
            if (it == pending.end()) it = pending.find(replier);
            if (it == pending.end()) continue;
            pending.erase(it);
            answered(replier);
        }
    };
    // size_t(-1) leaves pending unbounded. Expiry needs no cleanup because there is one shared
    // socket.
    RunProbeLoop(options, first, count, stop, fds, size_t(-1), send, receive, [](uint32_t) {});
}

void ProbeTcp(const tProbeOptions& options, uint32_t first, uint32_t count, const std::atomic<bool>& stop,
              const std::function<void(uint32_t)>& answered)
{
    // One socket per connect in flight. fds is rebuilt from this map on every change, and
    // RunProbeLoop holds fds by reference, so it polls the current set.
    std::map<uint32_t, tSocket> sockets;  // connects in flight
    std::vector<pollfd> fds;
    auto rebuild = [&] {
        fds.clear();
        for (const auto& [address, sock] : sockets) fds.push_back({sock.Fd(), POLLOUT, 0});
    };
    auto send = [&](uint32_t address) {
        tSocket sock(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!sock.IsOpen()) return false;
        if (options.sourceAddress != 0) {
            const sockaddr_in local = Address(options.sourceAddress);
            ::bind(sock.Fd(), reinterpret_cast<const sockaddr*>(&local), sizeof local);
        }
        const sockaddr_in to = Address(address, options.tcpPort);
        // Both an immediate connect and a refusal mean the computer answered. Nothing is left
        // pending, so false is returned.
        if (::connect(sock.Fd(), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 || errno == ECONNREFUSED) {
            answered(address);
            return false;
        }
        // Any other failure drops the address without an answer.
        if (errno != EINPROGRESS) return false;
        sockets.emplace(address, std::move(sock));
        rebuild();
        return true;
    };
    // SO_ERROR gives each ready connect's outcome. The address is removed from pending so it is
    // never expired. rebuild runs only after the loop because it clears the fds being iterated.
    auto receive = [&](tPending& pending) {
        for (const pollfd& p : fds) {
            if (p.revents == 0) continue;
            int error = 0;
            socklen_t len = sizeof error;
            ::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &len);
            for (auto it = sockets.begin(); it != sockets.end(); ++it) {
                if (it->second.Fd() != p.fd) continue;
                if (error == 0 || error == ECONNREFUSED) answered(it->first);
                pending.erase(it->first);
                sockets.erase(it);
                break;
            }
        }
        rebuild();
    };
    // Destroys the timed-out connect's socket.
    auto expire = [&](uint32_t address) {
        sockets.erase(address);
        rebuild();
    };
    // Descriptors stay bounded: a few dozen connects in flight per prober.
    RunProbeLoop(options, first, count, stop, fds, 40, send, receive, expire);
}

}  // namespace

const char* ProbeKindName(tProbeKind kind)
{
    return kKindNames[static_cast<int>(kind)].name;
}

const char* ProbeKindWord(tProbeKind kind)
{
    return kKindNames[static_cast<int>(kind)].word;
}

// Opens and closes one socket of each ICMP kind only to test permission.
tProbeKind DetectProbeKind()
{
    // EPERM from a raw socket and EACCES from a datagram socket both mean
    // "not permitted"; either way the next kind is tried.
    for (auto [type, kind] :
         {std::pair{SOCK_RAW, tProbeKind::RawIcmp}, std::pair{SOCK_DGRAM, tProbeKind::DatagramIcmp}}) {
        const int fd = OpenIcmp(type);
        if (fd >= 0) {
            ::close(fd);
            return kind;
        }
    }
    return tProbeKind::TcpConnect;
}

// Example: first 10, last 19, 3 threads gives count 10 and shares {10,4}, {14,3}, {17,3}. threads
// <= 0 gives an empty vector, and last < first gives threads zero-count shares. count is 64-bit
// because 0 through 0xFFFFFFFF holds 2^32 addresses.
std::vector<tProbeShare> SplitRange(uint32_t first, uint32_t last, int threads)
{
    std::vector<tProbeShare> shares(size_t(std::max(threads, 0)));
    if (threads <= 0 || last < first) return shares;
    const uint64_t count = uint64_t(last) - first + 1;
    uint64_t start = first;
    for (int i = 0; i < threads; ++i) {
        const uint64_t share = count / uint64_t(threads) + (uint64_t(i) < count % uint64_t(threads) ? 1 : 0);
        shares[size_t(i)] = {uint32_t(start), uint32_t(share)};
        start += share;
    }
    return shares;
}

void ProbeAddresses(const tProbeOptions& options, uint32_t first, uint32_t count, const std::atomic<bool>& stop,
                    const std::function<void(uint32_t)>& answered)
{
    // An empty run returns before any socket is opened.
    if (count == 0) return;
    if (options.kind == tProbeKind::TcpConnect)
        ProbeTcp(options, first, count, stop, answered);
    else
        ProbeIcmp(options, first, count, stop, answered);
}

}  // namespace kestrava
