#include "base/Cp1251.h"
#include "net/Socket.h"
#include "support/SilentAddress.h"
#include "support/Wait.h"
#include "support/Workstation.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <QElapsedTimer>

namespace kestrava {
namespace {

using test::tWorkstation;
using test::WaitFor;

QByteArray W(const char* utf8)
{
    return ToCp1251(QString::fromUtf8(utf8));
}

// Three workstations on 127.0.0.2 .. 127.0.0.4 with running timers.
class PresenceIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        port_ = test::FreeLoopbackPort(7);
        ASSERT_NE(port_, 0);
        for (int host : {2, 3, 4}) stations_.push_back(Make({.host = host, .port = port_}));
    }

    std::unique_ptr<tWorkstation> Make(tWorkstation::tOptions options)
    {
        auto station = std::make_unique<tWorkstation>(options);
        EXPECT_TRUE(station->session->Start());
        return station;
    }
    tWorkstation& A() { return *stations_[0]; }
    tWorkstation& B() { return *stations_[1]; }
    tWorkstation& C() { return *stations_[2]; }
    static bool Knows(const tWorkstation& who, const tWorkstation& whom, tStatusesOnline status)
    {
        return who.Contact(whom.Uid()).Status == status && who.session->Outbox().Shared().AwaitedAnswers.Count() == 0;
    }

    uint16_t port_ = 0;
    std::vector<std::unique_ptr<tWorkstation>> stations_;
};

TEST_F(PresenceIntegrationTest, ArrivalAndStatusChangesReachTheContacts)
{
    B().session->Presence().SetExtendedStatus(1, 2, QStringLiteral("Обед"), QStringLiteral("до 14:00"));
    B().session->Presence().ChooseStatus(tStatusesOnline::DontDisturb);
    A().Greet(B());
    ASSERT_TRUE(WaitFor(
        [&] { return Knows(A(), B(), tStatusesOnline::DontDisturb) && Knows(B(), A(), tStatusesOnline::Online); }));
    const tContact& b = A().Contact(B().Uid());
    EXPECT_EQ(b.Name, "user3");
    EXPECT_EQ(b.Phrase1, W("Обед"));
    EXPECT_EQ(b.Phrase2, W("до 14:00"));
    EXPECT_EQ(b.xStatus1, 1);
    EXPECT_EQ(b.xStatus2, 2);
    EXPECT_GT(b.OnlineSince, 40000.0);

    // Empty phrases clear the stored ones, and mark them once.
    B().session->Presence().SetExtendedStatus(0, 0, {}, {});
    ASSERT_TRUE(WaitFor([&] { return A().Contact(B().Uid()).Phrase1.isEmpty(); }));
    EXPECT_TRUE(A().Contact(B().Uid()).Phrase2.isEmpty());
    EXPECT_TRUE(A().Contact(B().Uid()).PhrasePending);
    A().session->Contacts().ContactTable[size_t(A().Find(B().Uid()))].PhrasePending = false;
    B().session->Presence().ChooseStatus(tStatusesOnline::Away);
    ASSERT_TRUE(WaitFor([&] { return A().Contact(B().Uid()).Status == tStatusesOnline::Away; }));
    EXPECT_FALSE(A().Contact(B().Uid()).PhrasePending);
}

TEST_F(PresenceIntegrationTest, AUidClaimedFromANewAddressIsRefusedWhileOnlineAndTakenWhenOffline)
{
    A().Greet(B());
    ASSERT_TRUE(
        WaitFor([&] { return Knows(A(), B(), tStatusesOnline::Online) && Knows(B(), A(), tStatusesOnline::Online); }));

    // A second workstation claims B's UID.
    auto impostor = Make({.host = 5, .port = port_, .uid = B().Uid()});
    impostor->Greet(A());
    ASSERT_TRUE(WaitFor([&] { return !A().frontend.notices.isEmpty(); }));
    EXPECT_EQ(
        A().frontend.notices.last(),
        QStringLiteral("Конфликт UID на ip-адресе 127.0.0.5. Поставьте в известность системного администратора."));
    EXPECT_EQ(A().Contact(B().Uid()).IP, "127.0.0.3");

    // B leaves: GoodBye makes it Offline at A and C within a moment.
    C().Greet(B());
    ASSERT_TRUE(WaitFor([&] { return Knows(C(), B(), tStatusesOnline::Online); }));
    B().session->AnnounceDeparture();
    // Only the states: a request A or C sent to B just before it left may
    // still await its answer, which will never come.
    auto offlineAt = [&](const tWorkstation& who) { return who.Contact(B().Uid()).Status == tStatusesOnline::Offline; };
    ASSERT_TRUE(WaitFor([&] { return offlineAt(A()) && offlineAt(C()); }, 5000));
    EXPECT_EQ(A().Contact(B().Uid()).OnlineSince, kNoDate);
    EXPECT_FALSE(B().session->ListenerActive());

    // Now the same UID from the new address is taken, with its address.
    impostor->Greet(A());
    ASSERT_TRUE(WaitFor([&] { return A().Contact(B().Uid()).Status == tStatusesOnline::Online; }));
    EXPECT_EQ(A().Contact(B().Uid()).IP, "127.0.0.5");
}

TEST_F(PresenceIntegrationTest, DepartureIsBoundedByPeersThatNeverRead)
{
    // A peer that accepts and never reads, and an address where nothing
    // answers; the departure still ends within its waits.
    tSocket deaf = ListenTcp("127.0.0.7", port_);
    const test::tSilentAddress silent("127.0.0.6", port_);
    auto leaving = Make({.host = 5, .port = port_, .connectTimeoutMs = 5000});
    tSession& s = *leaving->session;
    for (auto [uid, address] : {std::pair{10000077, QByteArray("127.0.0.7")}, std::pair{10000066, silent.address}}) {
        tContact c;
        c.UID = uid;
        c.IP = address;
        c.Status = tStatusesOnline::Online;
        s.Contacts().AddContact(c, -1);
    }
    QElapsedTimer elapsed;
    elapsed.start();
    s.AnnounceDeparture();
    EXPECT_LT(elapsed.elapsed(), 20000);
    EXPECT_TRUE(s.Outbox().Shared().StatusQueue.IsEmpty());
    EXPECT_FALSE(s.ListenerActive());
}

TEST_F(PresenceIntegrationTest, ForcedOrLinklessDepartureDoesNotWaitOrSendNothing)
{
    A().Greet(B());
    ASSERT_TRUE(
        WaitFor([&] { return Knows(A(), B(), tStatusesOnline::Online) && Knows(B(), A(), tStatusesOnline::Online); }));

    // Forced: GoodBye is queued, nothing is waited for.
    B().session->Settings().ForceCloseDown = true;
    QElapsedTimer elapsed;
    elapsed.start();
    B().session->AnnounceDeparture();
    EXPECT_LT(elapsed.elapsed(), 1500);
    EXPECT_EQ(B().session->Outbox().Shared().StatusQueue.Count(), 1);

    // With the link test on and no wired interface up, no GoodBye at all.
    auto linkless = Make(
        {.host = 5, .port = port_, .interfaceTable = [] {
             return std::optional<std::vector<tInterfaceRow>>{{{"lo", ARPHRD_LOOPBACK, false, true, true, "unknown"}}};
         }});
    linkless->Greet(A());
    ASSERT_TRUE(WaitFor([&] {
        return Knows(A(), *linkless, tStatusesOnline::Online) && Knows(*linkless, A(), tStatusesOnline::Online);
    }));
    int goodbyes = 0;
    QObject::connect(&A().session->Dispatcher(), &tDispatcher::lineDispatched,
                     [&](const QByteArray&, const QByteArray& line) {
                         if (line.endsWith(":GoodBye")) ++goodbyes;
                     });
    linkless->session->Settings().CheckDisconnect = true;
    linkless->session->AnnounceDeparture();
    WaitFor([] { return false; }, 500);  // time for a line that must not come
    EXPECT_EQ(goodbyes, 0);
    EXPECT_EQ(A().Contact(linkless->Uid()).Status, tStatusesOnline::Online);
}

}  // namespace
}  // namespace kestrava
