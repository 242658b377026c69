#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace kestrava {

// How a scan asks whether a computer answers: an ICMP echo on a raw socket
// (root or CAP_NET_RAW), on an unprivileged ICMP datagram socket (allowed by
// net.ipv4.ping_group_range), or, when neither is permitted, a TCP connect to
// the peer port where an answer or a refusal both mean "the computer answers".
enum class tProbeKind { RawIcmp, DatagramIcmp, TcpConnect };

const char* ProbeKindName(tProbeKind kind);
// The same as one word, for consoles and scripts: "raw-icmp", "datagram-icmp", "tcp-connect".
const char* ProbeKindWord(tProbeKind kind);
// The best kind this process may use.
tProbeKind DetectProbeKind();

// One thread's share of a range: its first address and how many it probes.
struct tProbeShare {
    uint32_t first = 0;
    uint32_t count = 0;
};
// count / threads addresses each, the first count % threads one more, in
// consecutive order; a range whose start lies above its end gives nothing.
std::vector<tProbeShare> SplitRange(uint32_t first, uint32_t last, int threads);

struct tProbeOptions {
    tProbeKind kind = tProbeKind::TcpConnect;
    int timeoutMs = 1000;    // per address
    int sendIntervalUs = 0;  // at least this long between two requests
    uint16_t tcpPort = 9754;
    uint32_t sourceAddress = 0;  // host order; 0: any
};

// Probes count addresses from first on, without waiting for one reply before
// sending the next request; calls answered(replying address, host order) for
// each computer that answers, and stops early when stop is set.
void ProbeAddresses(const tProbeOptions& options, uint32_t first, uint32_t count, const std::atomic<bool>& stop,
                    const std::function<void(uint32_t)>& answered);

}  // namespace kestrava
