/*
 * Tests the supervision side of presence: splitting a scan range over probe threads, deciding from
 * interface rows whether a link is up, minute arithmetic, the status changes a finished ping scan
 * makes, the greetings sent to scan answers, the half-open connection warning, and the order and
 * error handling of the tick's duties. The fixture pins the clock to one day through At and adds
 * contacts with chosen seen and line minutes through Add. The tick is driven by calling
 * CatchIP_TimerTimer directly, and tests that arm its timer stop it before they end.
 */
#include "net/NetworkLink.h"
#include "presence/EchoProbe.h"
#include "support/Workstation.h"

#include <gtest/gtest.h>
#include <net/if_arp.h>
#include <QCoreApplication>
#include <stdexcept>

namespace kestrava {
namespace {

using test::tWorkstation;

TEST(ScanSplit, SharesTheRangeOverTheThreadsInOrder)
{
    // Returns how many shares got each size, and on the way checks that every non-empty share
    // begins where the previous ones ended, so the range is covered in order without gaps.
    auto counts = [](uint32_t first, uint32_t last, int threads) {
        std::map<uint32_t, int> histogram;  // addresses per thread -> threads
        uint32_t next = first;
        for (const tProbeShare& share : SplitRange(first, last, threads)) {
            ++histogram[share.count];
            if (share.count) {
                EXPECT_EQ(share.first, next);
            }
            next += share.count;
        }
        return histogram;
    };
    // 100 addresses over 70 threads give 30 shares of 2 and 40 of 1, which add up to 100; 10
    // addresses leave 60 shares empty; a last below the first gives 70 empty shares.
    EXPECT_EQ(counts(1000, 1099, 70), (std::map<uint32_t, int>{{1, 40}, {2, 30}}));
    EXPECT_EQ(counts(1000, 1009, 70), (std::map<uint32_t, int>{{0, 60}, {1, 10}}));
    EXPECT_EQ(counts(1010, 1009, 70), (std::map<uint32_t, int>{{0, 70}}));
    // 253 addresses: 27 shares of 3 and 43 of 4 make 81 + 172 = 253.
    EXPECT_EQ(counts(0xC0A80002, 0xC0A800FE, 70), (std::map<uint32_t, int>{{3, 27}, {4, 43}}));
    // The whole space holds 2^32 addresses, one more than uint32_t can represent; 2^32 = 70 *
    // 61356675 + 46, so the first 46 shares take 61356676.
    EXPECT_EQ(SplitRange(0, 0xFFFFFFFF, 70)[0].count, 61356676u);  // no overflow on the whole space
    const auto first = SplitRange(1000, 1099, 70);
    EXPECT_EQ(first[0].count, 2u);  // the longer shares come first
    EXPECT_EQ(first[69].count, 1u);
}

TEST(NetworkLink, CountsOnlyWiredInterfacesThatAreUp)
{
    // Rows hold a name, a hardware type, three flags and the operstate text. Loopback and the
    // wlan0 row never count, the ethernet rows count only when up, and a ppp row counts even with
    // state "unknown".
    const tInterfaceRow loopback{"lo", ARPHRD_LOOPBACK, false, true, true, "unknown"};
    const tInterfaceRow wifi{"wlan0", ARPHRD_ETHER, true, true, true, "up"};
    const tInterfaceRow ethernetUp{"eth0", ARPHRD_ETHER, false, true, true, "up"};
    const tInterfaceRow ethernetDown{"eth1", ARPHRD_ETHER, false, true, false, "down"};
    const tInterfaceRow ethernetDisabled{"eth2", ARPHRD_ETHER, false, false, false, "down"};
    const tInterfaceRow ppp{"ppp0", ARPHRD_PPP, false, true, true, "unknown"};
    EXPECT_FALSE(AnyLinkUp({}));
    EXPECT_FALSE(AnyLinkUp({loopback, wifi}));
    EXPECT_FALSE(AnyLinkUp({loopback, ethernetDown, ethernetDisabled}));
    EXPECT_TRUE(AnyLinkUp({loopback, wifi, ethernetUp}));
    EXPECT_TRUE(AnyLinkUp({loopback, ppp}));
}

class SupervisionTest : public ::testing::Test {
protected:
    SupervisionTest() : station_({.host = 2, .port = 9754})
    {
        // A ReScan of 3 and a three-minute scan timer keep the fixture in line with a started
        // session.
        S().Settings().ReScan = 3;
        S().Scanner().TimerScanNet().setInterval(3 * 60000);  // as the start sets it
    }

    tSession& S() { return *station_.session; }
    int Add(int32_t uid, tStatusesOnline status, int seenMinute, int lineMinute)
    {
        tContact c;
        c.UID = uid;
        // uid % 200 gives the last octet, so 10000107 is 127.0.0.107.
        c.IP = "127.0.0." + QByteArray::number(uid % 200);
        c.Status = status;
        c.SeenMinute = uint16_t(seenMinute);
        c.LineMinute = uint16_t(lineMinute);
        // Non-default OnlineSince and IdleMinutes let a test see them reset when a contact is
        // marked gone.
        c.OnlineSince = 46000;
        c.IdleMinutes = 5;
        return S().Contacts().AddContact(c, -1);
    }
    const tContact& C(int index) { return S().Contacts().ContactTable[size_t(index)]; }
    void At(int hour, int minute) { station_.clock->Set(QDateTime(QDate(2026, 3, 10), QTime(hour, minute))); }

    tWorkstation station_;
};

TEST_F(SupervisionTest, MinutesCountAcrossTheHour)
{
    At(11, 1);
    // At 11:01, minute 58 was 3 minutes ago across the hour, minute 1 is now, and minute 2 counts
    // as 59 minutes back.
    EXPECT_EQ(S().Supervisor().MinutesSince(58), 3);
    EXPECT_EQ(S().Supervisor().MinutesSince(1), 0);
    EXPECT_EQ(S().Supervisor().MinutesSince(2), 59);
}

TEST_F(SupervisionTest, AfterAScanSilentContactsGoOfflineOrOffComp)
{
    At(10, 30);
    const tDateTime before = ToDateTime(station_.clock->Now());
    At(10, 40);
    const struct {
        const char* what;
        tStatusesOnline status;
        int seen, line;
        tStatusesOnline after;
        bool lastSeenSet;
    } cases[] = {
        {"answers, program silent 6 min", tStatusesOnline::Away, 38, 34, tStatusesOnline::Offline, true},
        {"answers, program silent 5 min", tStatusesOnline::Away, 38, 35, tStatusesOnline::Away, false},
        {"computer silent 4 min", tStatusesOnline::Online, 36, 36, tStatusesOnline::OffComp, true},
        {"off-line computer silent 4 min", tStatusesOnline::Offline, 36, 36, tStatusesOnline::OffComp, false},
        {"already switched off", tStatusesOnline::OffComp, 10, 10, tStatusesOnline::OffComp, false},
        {"seen 3 minutes ago", tStatusesOnline::Busy, 37, 37, tStatusesOnline::Busy, false},
    };
    std::vector<int> indices;
    for (const auto& c : cases) indices.push_back(Add(10000100 + int(indices.size()), c.status, c.seen, c.line));
    S().Contacts().ContactTable[size_t(indices.back())].LastSeen = before;
    S().Supervisor().RefreshContactsAfterPing();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(C(indices[i]).Status, cases[i].after) << cases[i].what;
        EXPECT_EQ(C(indices[i]).LastSeen > before, cases[i].lastSeenSet) << cases[i].what;
        if (cases[i].lastSeenSet) {
            // A contact whose LastSeen was stamped also loses its OnlineSince and idle minutes.
            EXPECT_EQ(C(indices[i]).OnlineSince, kNoDate) << cases[i].what;
            EXPECT_EQ(C(indices[i]).IdleMinutes, 0) << cases[i].what;
        }
    }
    // The repaint is asked for, and done once the event loop turns.
    EXPECT_EQ(station_.frontend.repaints, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(station_.frontend.repaints, 1);
}

TEST_F(SupervisionTest, ScanAnswersGreetByStateAndWakeSwitchedOffContacts)
{
    At(10, 40);
    const int offComp = Add(10000107, tStatusesOnline::OffComp, 1, 1);  // 127.0.0.107
    const int online = Add(10000108, tStatusesOnline::Online, 39, 39);  // 127.0.0.108
    // The scan's answers reach the main thread one by one; feed them directly.
    const struct {
        QByteArray address;
        const char* greeting;  // nullptr: not greeted
    } cases[] = {
        {"127.0.0.107", "Welcome"}, {"127.0.0.108", "AreYouActive"}, {"127.0.0.109", "Welcome"},
        {"127.0.0.1", nullptr},     {"127.0.0.2", nullptr},  // the own address
    };
    for (const auto& c : cases) {
        // Cleared each round so that each snapshot holds only this address's greeting.
        S().Outbox().Shared().HandshakeQueue.Clear();
        S().Scanner().ScanAnswered(c.address);
        const auto queued = S().Outbox().Shared().HandshakeQueue.Snapshot();
        if (!c.greeting) {
            EXPECT_TRUE(queued.empty()) << c.address.constData();
            continue;
        }
        ASSERT_EQ(queued.size(), 1u) << c.address.constData();
        EXPECT_TRUE(queued[0].line.startsWith("0:")) << c.address.constData();
        EXPECT_TRUE(queued[0].line.contains(QByteArray(":") + c.greeting)) << c.address.constData();
        EXPECT_EQ(queued[0].address, c.address);
    }
    // The scan answer also brings the OffComp contact back to Offline, with SeenMinute set to the
    // current minute, 40.
    EXPECT_EQ(C(offComp).Status, tStatusesOnline::Offline);
    EXPECT_EQ(C(offComp).SeenMinute, 40);
    EXPECT_EQ(C(online).Status, tStatusesOnline::Online);
}

}  // namespace
}  // namespace kestrava

namespace kestrava {
namespace {

TEST(HalfOpenCheck, WarnsOnceWhenFewThreadsEverEnded)
{
    // 12 started with 5 ended leaves 7 running and warns; with 6 ended, or with none ended, there
    // is no warning.
    const struct {
        int created, destroyed;
        bool warned;
    } cases[] = {{12, 5, true}, {12, 6, false}, {12, 0, false}};
    for (const auto& c : cases) {
        test::tWorkstation station({.host = 2, .port = 9754});
        tSession& s = *station.session;
        // A gate wide enough for seven running threads to let the check run.
        s.Settings().HalfOpenLimit = 20;
        s.Supervisor().StartTimer();
        // Both timers stop so that only the explicit calls below run the tick.
        s.Supervisor().CatchIP_Timer().stop();
        s.Scanner().TimerScanNet().stop();
        for (int i = 0; i < c.created; ++i) s.Outbox().Shared().ConnectionThreads.Started();
        for (int i = 0; i < c.destroyed; ++i) s.Outbox().Shared().ConnectionThreads.Destroyed();
        // 25 seconds on, the check is not yet due; one more second makes it due, and of the two
        // ticks that follow only one warns.
        station.clock->Advance(25);
        s.Supervisor().CatchIP_TimerTimer();  // too early
        EXPECT_TRUE(station.frontend.notices.isEmpty());
        station.clock->Advance(1);
        s.Supervisor().CatchIP_TimerTimer();
        s.Supervisor().CatchIP_TimerTimer();
        EXPECT_EQ(station.frontend.notices.size(), c.warned ? 1 : 0) << c.created << "/" << c.destroyed;
        if (c.warned) {
            EXPECT_EQ(station.frontend.notices[0],
                      QStringLiteral("Возможно, несоответствие числа полуоткрытых "
                                     "соединений. Обратитесь к системному администратору."));
        }
        s.Supervisor().CatchIP_Timer().stop();
        // Ends the remaining threads so that the counters balance before the station is destroyed.
        for (int i = c.destroyed; i < c.created; ++i) s.Outbox().Shared().ConnectionThreads.Destroyed();
    }
}

}  // namespace
}  // namespace kestrava

namespace kestrava {
namespace {

TEST_F(SupervisionTest, TheTickRunsItsDutiesInOrderAndThoseAfterThePumpOnlyWhileTheGateIsOpen)
{
    tSupervisor& supervisor = S().Supervisor();
    QStringList ran;
    for (const auto& [stage, name] : {std::pair{tTickStage::UpdateCheck, "update"},
                                      {tTickStage::History, "history"},
                                      {tTickStage::Relay, "relay"},
                                      {tTickStage::ContactPopup, "popup"}})
        supervisor.AddDuty(stage, [&ran, name] { ran << QLatin1String(name); });
    // Duties run by stage, not by the order they were added: popup, history, relay, update.
    supervisor.CatchIP_TimerTimer();
    EXPECT_EQ(ran.join(u','), "popup,history,relay,update");
    EXPECT_TRUE(supervisor.CatchIP_Timer().isActive());  // re-armed

    // Five running connection threads close the gate of HalfOpenLimit 10.
    ran.clear();
    tConnectionThreads& threads = S().Outbox().Shared().ConnectionThreads;
    for (int i = 0; i < 5; ++i) threads.Started();
    // With the gate closed, relay and update, the stages after the pump, are skipped, while popup
    // and history still run.
    supervisor.CatchIP_TimerTimer();
    EXPECT_EQ(ran.join(u','), "popup,history");
    for (int i = 0; i < 5; ++i) threads.Destroyed();
    supervisor.CatchIP_Timer().stop();
}

TEST_F(SupervisionTest, AFailingDutyIsLoggedUnderItsNumberOrEndsTheTick)
{
    tSupervisor& supervisor = S().Supervisor();
    QStringList ran;
    // Duty 42 throws; it is logged under 42, and the tick goes on to relay.
    supervisor.AddDuty(
        tTickStage::History, [] { throw std::runtime_error("disk full"); }, 42);
    supervisor.AddDuty(tTickStage::Relay, [&ran] { ran << QStringLiteral("relay"); });
    supervisor.CatchIP_TimerTimer();
    EXPECT_EQ(ran, QStringList{QStringLiteral("relay")});
    EXPECT_EQ(station_.ErrorNumbers(), std::vector<int>{42});

    // Without a number of its own, a failure ends the tick, which re-arms.
    supervisor.AddDuty(tTickStage::ContactPopup, [] { throw std::runtime_error("gone"); });
    // ContactPopup runs first and throws without a number, so error 9 is logged and the tick ends
    // there: neither history nor relay runs, and no second 42 appears.
    supervisor.CatchIP_TimerTimer();
    EXPECT_EQ(ran.size(), 1);
    EXPECT_EQ(station_.ErrorNumbers(), (std::vector<int>{42, 9}));
    EXPECT_TRUE(supervisor.CatchIP_Timer().isActive());
    supervisor.CatchIP_Timer().stop();
}

}  // namespace
}  // namespace kestrava
