#include "base/Cp1251.h"
#include "net/Socket.h"
#include "net/WireLine.h"
#include "support/Wait.h"
#include "support/Workstation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace kestrava {
namespace {

using test::tWorkstation;
using test::WaitFor;

class ReceivePathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        port_ = test::FreeLoopbackPort(6);
        // A zero port means no free port was found, and the test stops here.
        ASSERT_NE(port_, 0);
        station_ = std::make_unique<tWorkstation>(tWorkstation::tOptions{.host = 2, .port = port_});
        ASSERT_TRUE(station_->session->StartListener());
        QObject::connect(
            &station_->session->Dispatcher(), &tDispatcher::lineDispatched,
            [this](const QByteArray& address, const QByteArray& payload) { dispatched_ << address + " " + payload; });
    }

    // The local end is bound to source, so the station sees the connection as coming from that
    // address.
    tSocket From(const QByteArray& source) { return ConnectTcp("127.0.0.2", port_, source, 2000); }
    QByteArray AskGroups()
    {
        tSocket sock = From("127.0.0.3");
        WriteAll(sock.Fd(), ComposeLine(kGetListOfGroups) + "\r\n");
        tLineReader reader(sock.Fd(), kMaxLineLength);
        QByteArray line;
        std::atomic<bool> done{false};
        // The reply is made on the main thread: keep its events running.
        std::thread waiter([&] {
            // A closed or broken connection gives "(no reply)", which stays distinct from the
            // empty line sent when there are no groups.
            if (reader.ReadLine(line) != tLineReader::tResult::Line) line = "(no reply)";
            done = true;
        });
        WaitFor([&] { return done.load(); }, 5000);
        // Shutting the socket down wakes a ReadLine that is still blocked after a timeout, so the
        // join below cannot hang.
        sock.Shutdown();
        waiter.join();
        return line;
    }

    uint16_t port_ = 0;
    std::unique_ptr<tWorkstation> station_;
    QList<QByteArray> dispatched_;
};

TEST_F(ReceivePathTest, ANonEmptyAllowListAdmitsOnlyItsAddresses)
{
    station_->frontend.diagnosticsVisible = true;
    station_->session->Settings().AllowedIPs = QStringLiteral("127.0.0.5\r\n127.0.0.6");
    tSocket outsider = From("127.0.0.3");
    tSocket admitted = From("127.0.0.5");
    WriteAll(outsider.Fd(), ComposeLine("0:10000001:44444444:AreYouActive") + "\r\n");
    WriteAll(admitted.Fd(), ComposeLine("0:10000002:44444444:AreYouActive") + "\r\n");
    // The outsider's line never reaches the dispatcher, so the count stops at one.
    ASSERT_TRUE(WaitFor([&] { return dispatched_.size() == 1; }));
    EXPECT_EQ(dispatched_[0], "127.0.0.5 0:10000002:44444444:AreYouActive");
    // Both lines were received and echoed, the outsider's was not answered.
    EXPECT_TRUE(station_->frontend.Diagnostics().contains(QStringLiteral("Принял: 0:10000001:44444444:AreYouActive")));
    const auto replies = station_->session->Outbox().Shared().HandshakeQueue.Snapshot();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].address, "127.0.0.5");
}

TEST_F(ReceivePathTest, TheGroupListComesFromTheGroupTable)
{
    EXPECT_EQ(AskGroups(), "");
    tContactTable& table = station_->session->Contacts();
    table.PlaceContact(10000001, "a", ToCp1251(QStringLiteral("Склад")), "10.0.0.1", true, "General");
    table.PlaceContact(10000002, "b", "Office", "10.0.0.2", true, "General");
    // Each group name is followed by ':' and encoded in CP1251, in the order the contacts were
    // placed.
    EXPECT_EQ(AskGroups(), ToCp1251(QStringLiteral("Склад:Office:")));
    // The group request is answered directly and is never dispatched as a line.
    EXPECT_TRUE(dispatched_.isEmpty());
}

}  // namespace
}  // namespace kestrava
