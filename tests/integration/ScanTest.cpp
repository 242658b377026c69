#include "support/Wait.h"
#include "support/Workstation.h"

#include <gtest/gtest.h>

namespace kestrava {
namespace {

using test::tWorkstation;
using test::WaitFor;

// Five workstations on 127.0.0.2 .. 127.0.0.6 that know nobody and scan
// 127.0.0.2 .. 127.0.0.20, once with ICMP echo and once with the TCP
// fallback that users without ICMP rights run on.
class ScanTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        kind_ = tProbeKind::TcpConnect;
        if (GetParam()) {
            kind_ = DetectProbeKind();
            if (kind_ == tProbeKind::TcpConnect)
                GTEST_SKIP() << "this process may open no ICMP socket (needs root, CAP_NET_RAW or ping_group_range)";
        }
        port_ = test::FreeLoopbackPort(20);
        ASSERT_NE(port_, 0);
        for (int host = 2; host <= 6; ++host) {
            auto station =
                std::make_unique<tWorkstation>(tWorkstation::tOptions{.host = host, .port = port_, .probeKind = kind_});
            tSettings& s = station->session->Settings();
            s.StartIP = QStringLiteral("127.0.0.2");
            s.FinishIP = QStringLiteral("127.0.0.20");
            s.PingTime = 300;
            stations_.push_back(std::move(station));
        }
        for (auto& station : stations_) ASSERT_TRUE(station->session->Start());
    }

    bool AllKnowAll(size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            tSession& s = *stations_[i]->session;
            if (s.Outbox().Shared().AwaitedAnswers.Count() != 0) return false;
            for (size_t j = 0; j < count; ++j)
                if (i != j && !IsOnlineStatus(stations_[i]->Contact(stations_[j]->Uid()).Status)) return false;
        }
        return true;
    }
    // One periodic scan of the first workstation, as its timer would run it,
    // the evaluation after it, and the probes it sends answered: the next
    // round would discard probes still queued.
    void ScanAgain()
    {
        tSession& s = *stations_[0]->session;
        s.Scanner().TimerScanNetTimer();
        ASSERT_TRUE(WaitFor([&] {
            return !s.Scanner().ScanStarted() && s.Outbox().Shared().HandshakeQueue.IsEmpty() &&
                   s.Outbox().Shared().ConnectionThreads.Running() == 0 &&
                   s.Outbox().Shared().AwaitedAnswers.Count() == 0;
        }));
    }

    tProbeKind kind_ = tProbeKind::TcpConnect;
    uint16_t port_ = 0;
    std::vector<std::unique_ptr<tWorkstation>> stations_;
};

TEST_P(ScanTest, WorkstationsFindEachOtherAndNoticeOneThatStops)
{
    ASSERT_TRUE(WaitFor([&] { return AllKnowAll(5); }, 20000));
    tWorkstation& a = *stations_[0];
    EXPECT_EQ(a.session->Contacts().ContactCount(), 4);  // never itself, never 127.0.0.1
    EXPECT_EQ(a.session->Scanner().ProbeKind(), kind_);

    // The last one stops without a word; its computer still answers.
    const int32_t gone = stations_[4]->Uid();
    stations_.pop_back();
    auto advance = [&](int minutes) {
        for (auto& station : stations_) station->clock->Advance(60 * minutes);
    };
    advance(3);
    ScanAgain();
    EXPECT_TRUE(IsOnlineStatus(a.Contact(gone).Status));
    advance(3);  // silent on the protocol for two rounds
    ScanAgain();
    EXPECT_EQ(a.Contact(gone).Status, tStatusesOnline::Offline);
    ASSERT_TRUE(WaitFor([&] { return AllKnowAll(4); }));

    // Its address leaves the range: the computer no longer answers either.
    a.session->Settings().FinishIP = QStringLiteral("127.0.0.5");
    advance(4);
    ScanAgain();
    EXPECT_EQ(a.Contact(gone).Status, tStatusesOnline::OffComp);
    EXPECT_TRUE(IsOnlineStatus(a.Contact(stations_[1]->Uid()).Status));
}

INSTANTIATE_TEST_SUITE_P(Probes, ScanTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Icmp" : "TcpConnect"; });

}  // namespace
}  // namespace kestrava
