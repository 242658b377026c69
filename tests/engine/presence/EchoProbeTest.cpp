/*
 * Sends each probe kind to forty loopback addresses and expects every address to be reported
 * exactly once, then expects no report when the flag passed to ProbeAddresses is already set.
 * Permitted opens and closes one ICMP socket of the kind's type to learn whether the process may
 * probe that way, so a refused kind is skipped rather than failed.
 */
#include "net/Socket.h"
#include "presence/EchoProbe.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

namespace kestrava {
namespace {

bool Permitted(tProbeKind kind)
{
    if (kind == tProbeKind::TcpConnect) return true;
    const int fd = ::socket(AF_INET, kind == tProbeKind::RawIcmp ? SOCK_RAW : SOCK_DGRAM, IPPROTO_ICMP);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

class EchoProbeTest : public ::testing::TestWithParam<tProbeKind> {};

TEST_P(EchoProbeTest, EveryLoopbackAddressAnswersOnceAndStopEndsEarly)
{
    if (!Permitted(GetParam())) GTEST_SKIP() << ProbeKindName(GetParam()) << " is not permitted to this process";
    tProbeOptions options;
    options.kind = GetParam();
    options.timeoutMs = 500;
    options.sendIntervalUs = 100;
    options.tcpPort = 1;  // nothing listens: the refusal is the answer
    std::mutex mutex;
    std::multiset<uint32_t> answered;
    // Passed as false, the flag lets all forty answers through; set to true at 494, it ends the
    // run before any answer.
    const std::atomic<bool> keepGoing{false};
    const uint32_t first = *ParseIPv4("127.0.1.1");
    ProbeAddresses(options, first, 40, keepGoing, [&](uint32_t address) {
        std::lock_guard lock(mutex);
        answered.insert(address);
    });
    ASSERT_EQ(answered.size(), 40u);
    for (uint32_t a = first; a < first + 40; ++a) EXPECT_EQ(answered.count(a), 1u) << FormatIPv4(a).constData();

    const std::atomic<bool> stop{true};
    answered.clear();
    ProbeAddresses(options, first, 40, stop, [&](uint32_t address) { answered.insert(address); });
    EXPECT_TRUE(answered.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, EchoProbeTest,
                         ::testing::Values(tProbeKind::RawIcmp, tProbeKind::DatagramIcmp, tProbeKind::TcpConnect),
                         [](const auto& info) {
                             // gtest accepts only letters, digits and underscores in parameter
                             // names, so any '-' in the kind's word becomes '_'.
                             std::string name = ProbeKindWord(info.param);
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
}  // namespace kestrava
