#include "support/Wait.h"
#include "support/Workstation.h"

#include <gtest/gtest.h>

namespace kestrava {
namespace {

using test::tWorkstation;
using test::WaitFor;

// 127.0.1.1 and up: nothing listens there, every connection is refused.
QByteArray Silent(int i)
{
    return "127.0." + QByteArray::number(1 + i / 250) + '.' + QByteArray::number(1 + i % 250);
}

// Ticks of the supervision timer run by hand, the timer stopped in
// between, so that nothing is pumped but what the counted ticks pump.
int TickUntil(tSession& s, const std::function<bool()>& done, int most)
{
    for (int ticks = 1; ticks <= most; ++ticks) {
        s.Supervisor().CatchIP_TimerTimer();
        s.Supervisor().CatchIP_Timer().stop();
        if (done()) return ticks;
    }
    return most + 1;
}

TEST(BurstTest, AnAnswerLeavesBeforeALongQueueOfOwnGreetings)
{
    const uint16_t port = test::FreeLoopbackPort(3);
    ASSERT_NE(port, 0);
    tWorkstation a({.host = 2, .port = port});
    tWorkstation b({.host = 3, .port = port});
    ASSERT_TRUE(a.session->StartListener());
    ASSERT_TRUE(b.session->StartListener());
    tNetShared& shared = a.session->Outbox().Shared();
    constexpr int kGreetings = 1000;
    for (int i = 0; i < kGreetings; ++i)
        a.session->Outbox().SendNetMessage(tNetMessage::Welcome, tSendMode::Queued, tQueueId::Handshake, 0, 0, {},
                                           Silent(i));
    bool answered = false;
    QObject::connect(&b.session->Dispatcher(), &tDispatcher::lineDispatched,
                     [&](const QByteArray&, const QByteArray& line) { answered |= line.contains(":IamActive"); });

    // B probes A; A queues its answer behind the thousand greetings.
    b.session->Outbox().SendNetMessage(tNetMessage::AreYouActive, tSendMode::Queued, tQueueId::Handshake, 0, 0, {},
                                       a.Address());
    b.session->Outbox().PumpAll();
    auto answerQueued = [&] {
        for (const ConnectList& r : shared.HandshakeQueue.Snapshot())
            if (r.line.contains(":IamActive")) return true;
        return false;
    };
    ASSERT_TRUE(WaitFor(answerQueued));
    ASSERT_EQ(shared.HandshakeQueue.Count(), kGreetings + 1);

    // The first tick sends it, with as many greetings as the gate lets by;
    // the others wait, none lost (a greeting that fails is dropped).
    const int ticks = TickUntil(
        *a.session, [&] { return !answerQueued(); }, kGreetings);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(shared.HandshakeQueue.Count() + shared.ConnectionThreads.TotalStarted(), kGreetings + 1);
    EXPECT_GT(shared.HandshakeQueue.Count(), kGreetings / 2);
    EXPECT_TRUE(WaitFor(([&] { return answered; })));
}

TEST(BurstTest, ADepartureFromManyContactsThatNoLongerAnswerEndsAfterItsDrain)
{
    const uint16_t port = test::FreeLoopbackPort(2);
    ASSERT_NE(port, 0);
    tWorkstation leaving({.host = 2, .port = port});
    tSession& s = *leaving.session;
    constexpr int kContacts = 2000;
    for (int i = 0; i < kContacts; ++i) {
        tContact c;
        c.UID = 20000000 + i;
        c.IP = Silent(i);
        c.Status = tStatusesOnline::Online;
        s.Contacts().AddContact(c, -1);
    }
    int ticks = 0;
    s.Supervisor().AddDuty(tTickStage::ContactPopup, [&] { ++ticks; });
    s.Supervisor().StartTimer();
    int goodbyes = 0;
    s.Departure().Add(tDepartureStage::SayGoodBye,
                      [&](const tDepartureContext&) { goodbyes = s.Outbox().Shared().StatusQueue.Count(); });

    s.AnnounceDeparture();
    EXPECT_EQ(goodbyes, kContacts);
    // Two seconds of 25 ms ticks are about 80; discarding the records one
    // by one would take hundreds more.
    EXPECT_LE(ticks, 200);
    EXPECT_TRUE(s.Outbox().Shared().StatusQueue.IsEmpty());
}

}  // namespace
}  // namespace kestrava
