/*
 * Starts two workstations on loopback hosts 2 and 3 with a shared port, then has A send B a
 * Welcome and checks that each ends up holding the other as a contact with the name, address,
 * status, phone, appointment and group the other was given. It then probes B with AreYouActive and
 * expects exactly one IamActive line back. SetUp configures B's settings and status before Start,
 * so they are already in place when B answers. Every wait also requires Settled, which reads both
 * outboxes' shared queues and connection threads, so checks run only after traffic has drained.
 */
#include "base/Cp1251.h"
#include "support/Wait.h"
#include "support/Workstation.h"

#include <gtest/gtest.h>

namespace kestrava {
namespace {

using test::tWorkstation;
using test::WaitFor;

// Two workstations on 127.0.0.2 and 127.0.0.3 with their timers running and
// nothing to scan, so that only the lines the test sends travel.
class HandshakeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const uint16_t port = test::FreeLoopbackPort(3);
        // A zero port means none was found; the fatal assertion ends SetUp and gtest then skips
        // the test body.
        ASSERT_NE(port, 0);
        a_ = std::make_unique<tWorkstation>(tWorkstation::tOptions{.host = 2,
                                                                   .port = port,
                                                                   .name = ToCp1251(QStringLiteral("Анна")),
                                                                   .group = ToCp1251(QStringLiteral("Бухгалтерия"))});
        b_ = std::make_unique<tWorkstation>(tWorkstation::tOptions{.host = 3,
                                                                   .port = port,
                                                                   .name = ToCp1251(QStringLiteral("Борис")),
                                                                   .group = ToCp1251(QStringLiteral("Склад"))});
        // These values are set on B before Start, and the test later expects them on A's copy of
        // B.
        b_->session->Settings().UserPhone = QStringLiteral("22-33");
        b_->session->Settings().UserAppointment = QStringLiteral("Кладовщик");
        b_->session->Presence().ChooseStatus(tStatusesOnline::Busy);
        for (tWorkstation* w : {a_.get(), b_.get()}) ASSERT_TRUE(w->session->Start());
    }

    // True only when neither side awaits an answer, both handshake queues are empty and no
    // connection thread is running.
    bool Settled()
    {
        return a_->session->Outbox().Shared().AwaitedAnswers.Count() == 0 &&
               b_->session->Outbox().Shared().AwaitedAnswers.Count() == 0 &&
               a_->session->Outbox().Shared().HandshakeQueue.IsEmpty() &&
               b_->session->Outbox().Shared().HandshakeQueue.IsEmpty() &&
               a_->session->Outbox().Shared().ConnectionThreads.Running() == 0 &&
               b_->session->Outbox().Shared().ConnectionThreads.Running() == 0;
    }

    std::unique_ptr<tWorkstation> a_, b_;
};

TEST_F(HandshakeTest, AWelcomeMakesEachTheOthersContactAndLeavesNothingAwaited)
{
    const int32_t uidA = a_->session->OwnUid(), uidB = b_->session->OwnUid();
    // Queued on the handshake queue and addressed to B's loopback host.
    a_->session->Outbox().SendNetMessage(tNetMessage::Welcome, tSendMode::Queued, tQueueId::Handshake, 0, 0, {},
                                         "127.0.0.3");
    ASSERT_TRUE(WaitFor(
        [&] { return a_->Contact(uidB).MiniPhotoCRC == 0u && b_->Contact(uidA).MiniPhotoCRC == 0u && Settled(); }));

    const tContact& onA = a_->Contact(uidB);
    EXPECT_EQ(onA.Name, ToCp1251(QStringLiteral("Борис")));
    EXPECT_EQ(onA.IP, "127.0.0.3");
    EXPECT_EQ(onA.Status, tStatusesOnline::Busy);
    EXPECT_EQ(onA.Phone, "22-33");
    EXPECT_EQ(onA.Appointment, ToCp1251(QStringLiteral("Кладовщик")));
    EXPECT_EQ(onA.CompName, "pc3");
    const tContactTable& tableA = a_->session->Contacts();
    // GroupOf gives an index into GroupTable for B's entry on A, and it must name the group B was
    // created with.
    EXPECT_EQ(tableA.GroupTable[size_t(tableA.GroupOf(a_->Find(uidB)))].GroupName, ToCp1251(QStringLiteral("Склад")));

    const tContact& onB = b_->Contact(uidA);
    EXPECT_EQ(onB.Name, ToCp1251(QStringLiteral("Анна")));
    // A's status was never chosen in SetUp, so B should see it as Online.
    EXPECT_EQ(onB.Status, tStatusesOnline::Online);
    EXPECT_EQ(onB.IP, "127.0.0.2");

    // A probe of a contact already on-line: AreYouActive and IamActive.
    int idleAnswers = 0;
    // Connected only after the handshake has settled, so earlier traffic is not counted.
    QObject::connect(&a_->session->Dispatcher(), &tDispatcher::lineDispatched,
                     [&](const QByteArray&, const QByteArray& payload) {
                         if (payload.contains(":IamActive:")) ++idleAnswers;
                     });
    a_->session->Outbox().SendNetMessage(tNetMessage::AreYouActive, tSendMode::Queued, tQueueId::Handshake, 0, 0, {},
                                         "127.0.0.3");
    // Exactly one answer is required; a second IamActive would keep this wait from succeeding.
    ASSERT_TRUE(WaitFor([&] { return idleAnswers == 1 && Settled(); }));
    EXPECT_EQ(a_->Contact(uidB).IdleMinutes, 0);
}

}  // namespace
}  // namespace kestrava
