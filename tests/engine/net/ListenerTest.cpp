#include "net/Listener.h"
#include "net/NetMessage.h"
#include "net/Socket.h"
#include "net/WireLine.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <mutex>

namespace kestrava {
namespace {

using test::WaitFor;

// The cases place the cap at 16384 bytes with a trailing CR counted against it but not the LF:
// 16383 plus CR fits, 16384 plus CR does not. Only the CR right before LF is stripped.
TEST(LineReader, CutsLinesAtTheCapWithTheCarriageReturnCounted)
{
    using tResult = tLineReader::tResult;
    const QByteArray full(16384, 'x');
    const struct {
        const char* what;
        QByteArray sent;
        std::vector<QByteArray> lines;
        tResult end;
    } cases[] = {
        {"CR LF and bare LF", "abc\r\ndef\n", {"abc", "def"}, tResult::Closed},
        {"a CR inside stays", "a\rb\r\r\n", {"a\rb\r"}, tResult::Closed},
        {"16384 bytes are read", full + "\n" + "next\n", {full, "next"}, tResult::Closed},
        {"16383 bytes and CR are read", full.left(16383) + "\r\n", {full.left(16383)}, tResult::Closed},
        {"16385 bytes are too long", full + "x\n", {}, tResult::TooLong},
        {"16384 bytes and CR are too long", full + "\r\n", {}, tResult::TooLong},
        {"too long without any LF", full + full, {}, tResult::TooLong},
        {"a line cut by the end is lost", "whole\npart", {"whole"}, tResult::Closed},
    };
    for (const auto& c : cases) {
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        tSocket reading(pair[0]), writing(pair[1]);
        // The writer closes its end after writing, so the reader ends with Closed; bytes after the
        // last LF are dropped.
        std::thread writer([&] {
            WriteAll(writing.Fd(), c.sent);
            writing.Close();
        });
        tLineReader reader(reading.Fd(), kMaxLineLength);
        std::vector<QByteArray> lines;
        QByteArray line;
        tResult result;
        while ((result = reader.ReadLine(line)) == tResult::Line) lines.push_back(line);
        writer.join();
        EXPECT_EQ(lines, c.lines) << c.what;
        EXPECT_EQ(result, c.end) << c.what;
    }
}

// A listener on 127.0.0.2 whose hand-overs are recorded.
class ListenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp stops the test when no free loopback port is found.
        port_ = test::FreeLoopbackPort(3);
        ASSERT_NE(port_, 0);
    }

    void Start(tListener::tLimits limits = {})
    {
        tListener::tHooks hooks;
        // Takes at most takeAtMost_ payloads and returns how many it took, so the listener must
        // offer the rest again; each is recorded as "address payload".
        hooks.handOver = [this](std::span<const QByteArray> payloads, const QByteArray& address) {
            std::lock_guard lock(mutex_);
            ++handOvers_;
            const size_t taken = std::min(payloads.size(), takeAtMost_);
            for (size_t i = 0; i < taken; ++i) received_.push_back(address + " " + payloads[i]);
            return taken;
        };
        hooks.groupList = [] { return QByteArray("Бухгалтерия:Склад:"); };
        // "refuse" stands for a header the file receiver turns down.
        hooks.fileLine = [this](const QByteArray& rest, tLineReader&, int, const QByteArray& peer) {
            std::lock_guard lock(mutex_);
            received_.push_back("file " + peer + " " + rest);
            return rest != "refuse";
        };
        listener_ = std::make_unique<tListener>(std::move(hooks), limits);
        ASSERT_TRUE(listener_->Start("127.0.0.2", port_));
    }

    // Connects from a chosen loopback source address, so per-address caps can be exercised.
    tSocket Connect(const QByteArray& from = "127.0.0.3") { return ConnectTcp("127.0.0.2", port_, from, 2000); }

    std::vector<QByteArray> Received()
    {
        std::lock_guard lock(mutex_);
        return received_;
    }

    // Waits up to five seconds for the listener to close the socket; a timeout counts as not
    // closed.
    static bool ClosedByPeer(const tSocket& sock)
    {
        char byte;
        timeval tv{5, 0};
        ::setsockopt(sock.Fd(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        // Closing with unread data resets the connection instead.
        const ssize_t n = ::recv(sock.Fd(), &byte, 1, 0);
        // recv returns 0 on an orderly close.
        return n == 0 || (n < 0 && errno == ECONNRESET);
    }

    uint16_t port_ = 0;
    std::unique_ptr<tListener> listener_;
    std::mutex mutex_;
    std::vector<QByteArray> received_;
    int handOvers_ = 0;
    size_t takeAtMost_ = SIZE_MAX;  // how many payloads one hand-over takes
};

TEST_F(ListenerTest, HandsOverMainLinesInOrderAndIgnoresOthers)
{
    Start();
    tSocket client = Connect();
    ASSERT_TRUE(client.IsOpen());
    // A line without the prefix is ignored, composed lines are opened to their payloads, and a
    // KestravaF line goes to the file hook with the text after its colon; a bare LF also ends a
    // line.
    const QByteArray lines = "hello there\r\n" + ComposeLine("0:11111111:22222222:AreYouActive") + "\r\n" +
                             "KestravaF:header\r\n" + ComposeLine("0:11111112:22222222:Nothing") + "\n";
    ASSERT_TRUE(WriteAll(client.Fd(), lines));
    ASSERT_TRUE(WaitFor([&] { return Received().size() == 3; }));
    EXPECT_EQ(Received(), (std::vector<QByteArray>{"127.0.0.3 0:11111111:22222222:AreYouActive",
                                                   "file 127.0.0.3 header", "127.0.0.3 0:11111112:22222222:Nothing"}));
}

TEST_F(ListenerTest, ARefusedFileLineClosesTheConnectionBeforeItsDataIsReadAsLines)
{
    Start();
    tSocket client = Connect();
    ASSERT_TRUE(client.IsOpen());
    // What follows a refused header is data, even when it looks like a line.
    ASSERT_TRUE(WriteAll(client.Fd(), "KestravaF:refuse\n" + ComposeLine("0:11111111:22222222:AreYouActive") + "\r\n"));
    EXPECT_TRUE(ClosedByPeer(client));
    EXPECT_EQ(Received(), (std::vector<QByteArray>{"file 127.0.0.3 refuse"}));
}

TEST_F(ListenerTest, HandsOverTheLinesAlreadyReadTogetherInOrder)
{
    // Whether the main thread takes them all or one at a time, a burst of
    // lines arrives whole and in order, in far fewer hand-overs than lines,
    // even when the peer closes right after writing.
    for (size_t takeAtMost : {SIZE_MAX, size_t(1)}) {
        // Each round starts a new listener on the same port; the previous round's listener is
        // reset at its end.
        Start();
        {
            std::lock_guard lock(mutex_);
            received_.clear();
            handOvers_ = 0;
            takeAtMost_ = takeAtMost;
        }
        std::vector<QByteArray> expected;
        QByteArray burst;
        for (int i = 0; i < 1000; ++i) {
            const QByteArray payload = "0:" + QByteArray::number(10000000 + i) + ":22222222:Nothing";
            expected.push_back("127.0.0.3 " + payload);
            burst += ComposeLine(payload) + "\r\n";
        }
        {
            // The client socket closes as soon as the burst is written, while lines are still
            // unread on the listener side.
            tSocket client = Connect();
            ASSERT_TRUE(WriteAll(client.Fd(), burst));
        }
        ASSERT_TRUE(WaitFor([&] { return Received().size() == expected.size(); })) << takeAtMost;
        EXPECT_EQ(Received(), expected);
        {
            std::lock_guard lock(mutex_);
            if (takeAtMost == SIZE_MAX) {
                // Taking everything at once, 1000 lines arrive in fewer than 100 hand-overs, so
                // lines already read are batched.
                EXPECT_LT(handOvers_, 100);
            }
        }
        listener_.reset();
    }
}

TEST_F(ListenerTest, AnswersTheGroupListOnTheSameConnection)
{
    Start();
    tSocket client = Connect();
    // The group-list request is answered with a plain line on the same connection and is not
    // handed over.
    ASSERT_TRUE(WriteAll(client.Fd(), ComposeLine(kGetListOfGroups) + "\r\n"));
    tLineReader reader(client.Fd(), kMaxLineLength);
    QByteArray reply;
    ASSERT_EQ(reader.ReadLine(reply), tLineReader::tResult::Line);
    EXPECT_EQ(reply, "Бухгалтерия:Склад:");
    EXPECT_TRUE(Received().empty());
    // The connection stays usable.
    ASSERT_TRUE(WriteAll(client.Fd(), ComposeLine("0:1:2:Nothing") + "\r\n"));
    EXPECT_TRUE(WaitFor([&] { return Received().size() == 1; }));
}

TEST_F(ListenerTest, AnOverlongLineEndsOnlyItsConnection)
{
    Start();
    tSocket flooder = Connect();
    tSocket other = Connect();
    // 16385 bytes exceed the cap, so the connection closes and the composed line after it is never
    // handed over.
    ASSERT_TRUE(WriteAll(flooder.Fd(), QByteArray(16385, 'K') + "\n" + ComposeLine("0:1:2:Nothing") + "\n"));
    EXPECT_TRUE(ClosedByPeer(flooder));
    // A peer that vanishes in the middle of a line costs only its own thread.
    {
        tSocket vanishing = Connect();
        // An unfinished line, then the socket closes at the end of the block.
        WriteAll(vanishing.Fd(), "Kestrava:abcd");
    }
    ASSERT_TRUE(WriteAll(other.Fd(), ComposeLine("0:3:4:Nothing") + "\n"));
    ASSERT_TRUE(WaitFor([&] { return !Received().empty(); }));
    EXPECT_EQ(Received(), std::vector<QByteArray>{"127.0.0.3 0:3:4:Nothing"});
}

TEST_F(ListenerTest, ClosesConnectionsOverTheCapsAtOnce)
{
    // Two connections per address and three in total; a connection over either cap is closed at
    // once and counted as rejected.
    Start({2, 3});
    std::vector<tSocket> held;
    held.push_back(Connect("127.0.0.3"));
    held.push_back(Connect("127.0.0.3"));
    ASSERT_TRUE(WaitFor([&] { return listener_->OpenConnectionCount() == 2; }));
    tSocket third = Connect("127.0.0.3");  // over the per-address cap
    EXPECT_TRUE(ClosedByPeer(third));
    held.push_back(Connect("127.0.0.4"));
    ASSERT_TRUE(WaitFor([&] { return listener_->OpenConnectionCount() == 3; }));
    tSocket fourth = Connect("127.0.0.5");  // over the total cap
    EXPECT_TRUE(ClosedByPeer(fourth));
    EXPECT_EQ(listener_->RejectedConnections(), 2);
    // The connections within the caps still work.
    ASSERT_TRUE(WriteAll(held[2].Fd(), ComposeLine("0:5:6:Nothing") + "\n"));
    EXPECT_TRUE(WaitFor([&] { return Received().size() == 1; }));
}

TEST_F(ListenerTest, StopsWhileClientsHoldConnectionsOpen)
{
    Start();
    tSocket idle = Connect();
    ASSERT_TRUE(WaitFor([&] { return listener_->OpenConnectionCount() == 1; }));
    // Stop closes connections still held open by clients, and new connections are refused
    // afterwards.
    listener_->Stop();
    EXPECT_FALSE(listener_->IsActive());
    EXPECT_TRUE(ClosedByPeer(idle));
    EXPECT_FALSE(Connect().IsOpen());
}

}  // namespace
}  // namespace kestrava
