#include "base/Base64.h"
#include "base/Cp1251.h"
#include "base/DateTime.h"
#include "net/ClientThread.h"
#include "net/Socket.h"
#include "net/WireLine.h"
#include "support/Wait.h"
#include "support/Workstation.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <thread>

namespace kestrava {
namespace {

using test::tWorkstation;
using test::WaitFor;

TEST(DueTest, CountsAcrossTheTurnOfTheYear)
{
    const tFakeClock december(QDateTime(QDate(2025, 12, 31), QTime(23, 59, 50)));
    const ConnectList record{"127.0.0.3", "x", 0, december.SecondOfYear(), 60};
    const int32_t lastYear = 365 * 86400;
    EXPECT_FALSE(IsDue(record, december.SecondOfYear() + 59, lastYear));
    EXPECT_FALSE(IsDue(record, 49, lastYear));  // 1 January 00:00:49
    EXPECT_TRUE(IsDue(record, 50, lastYear));   // 1 January 00:00:50
}

TEST(AwaitedAnswersTest, TakingASharedIdRemovesOnlyTheFirstRecord)
{
    tAwaitedAnswers answers;
    answers.Append({"127.0.0.3", 42, "a", uint8_t(tNetMessage::Welcome)});
    answers.Append({"127.0.0.4", 42, "b", uint8_t(tNetMessage::AboutUser)});
    EXPECT_FALSE(answers.Take(42, uint8_t(tNetMessage::AboutUser)));  // the first is a Welcome
    ASSERT_EQ(answers.Count(), 1);
    EXPECT_EQ(answers.Snapshot()[0].line, "b");
    EXPECT_TRUE(answers.Take(42, uint8_t(tNetMessage::AboutUser)));
    EXPECT_FALSE(answers.Take(42, uint8_t(tNetMessage::AboutUser)));
}

class QueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        port_ = test::FreeLoopbackPort(9);
        ASSERT_NE(port_, 0);
        a_ = std::make_unique<tWorkstation>(tWorkstation::tOptions{.host = 2, .port = port_, .connectTimeoutMs = 300});
    }

    tSession& A() { return *a_->session; }
    tNetShared& Shared() { return A().Outbox().Shared(); }
    void Queue(tNetMessage command, tQueueId queue, const QByteArray& argument = {},
               const QByteArray& address = "127.0.0.9")
    {
        A().Outbox().SendNetMessage(command, tSendMode::Queued, queue, 0, 0, argument, address);
    }
    bool Idle()
    {
        return WaitFor([&] { return Shared().ConnectionThreads.Running() == 0; });
    }

    uint16_t port_ = 0;
    std::unique_ptr<tWorkstation> a_;
};

TEST_F(QueueTest, TheGateLetsAtMostOneRecordPerQueueStartWhileFewThreadsRun)
{
    for (tQueueId q : {tQueueId::Message, tQueueId::Status, tQueueId::Handshake, tQueueId::File})
        for (int i = 0; i < 2; ++i) Queue(tNetMessage::GoodBye, q);
    tConnectionThreads& threads = Shared().ConnectionThreads;
    for (int i = 0; i < 5; ++i) threads.Started();  // five pretend to run
    A().Outbox().PumpAll();
    EXPECT_EQ(threads.Created(), 5);
    threads.Destroyed();  // four run: the pump goes on, one record per queue
    A().Outbox().PumpAll();
    EXPECT_EQ(threads.Created(), 9);
    for (int i = 0; i < 4; ++i) threads.Destroyed();
    ASSERT_TRUE(Idle());
    // Each queue gave one record, which failed and came back to wait.
    for (tQueueId q : {tQueueId::Message, tQueueId::Status, tQueueId::Handshake, tQueueId::File}) {
        const auto records = Shared().Queue(q).Snapshot();
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].retryInterval, 0);
        EXPECT_EQ(records[1].retryInterval, 60);
    }
}

TEST_F(QueueTest, AnUndeliveredTextIsRetriedWithDoublingIntervals)
{
    Queue(tNetMessage::TextMessage, tQueueId::Message, "hello");
    for (int32_t interval : {60, 120, 240}) {
        A().Outbox().PumpAll();  // a real attempt: nothing listens there
        ASSERT_TRUE(WaitFor([&] { return Shared().MessageQueue.Count() == 1; }));
        ASSERT_TRUE(Idle());
        const ConnectList record = Shared().MessageQueue.Snapshot()[0];
        EXPECT_EQ(record.retryInterval, interval);
        EXPECT_EQ(record.messageId, 0);
        EXPECT_EQ(record.queuedAt, a_->clock->SecondOfYear());
        a_->clock->Advance(interval - 1);
        A().Outbox().PumpAll();  // not yet due
        EXPECT_EQ(Shared().MessageQueue.Count(), 1);
        a_->clock->Advance(1);
    }
}

TEST_F(QueueTest, FailedProbesAndExpiredMultiMessagesAreDropped)
{
    auto multi = [&](int minutesAgo) {
        const QDateTime written = a_->clock->Now().addSecs(-60 * minutesAgo);
        return QByteArray("1:") + EncodeBase64(ToCp1251(FormatDateTimeText(written))) + ":0::text";
    };
    Queue(tNetMessage::Welcome, tQueueId::Handshake);
    Queue(tNetMessage::AreYouActive, tQueueId::Handshake);
    Queue(tNetMessage::MultiMessage, tQueueId::Message, multi(59));
    Queue(tNetMessage::MultiMessage, tQueueId::Message, multi(61));
    for (int round = 0; round < 2; ++round) {
        A().Outbox().PumpAll();
        ASSERT_TRUE(WaitFor([&] { return Shared().ConnectionThreads.Created() == 0; }));
    }
    EXPECT_TRUE(Shared().HandshakeQueue.IsEmpty());
    const auto left = Shared().MessageQueue.Snapshot();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].line.endsWith(EncodeBase64(multi(59))));
    EXPECT_EQ(left[0].retryInterval, 60);
}

TEST_F(QueueTest, TextLinesForOneAddressLeaveByOneConnectionOlderFirst)
{
    tWorkstation b({.host = 3, .port = port_});
    ASSERT_TRUE(b.session->StartListener());
    std::vector<QByteArray> arrived;
    QObject::connect(&b.session->Dispatcher(), &tDispatcher::lineDispatched,
                     [&](const QByteArray&, const QByteArray& payload) { arrived.push_back(payload); });
    Queue(tNetMessage::TextMessage, tQueueId::Message, "older", "127.0.0.3");
    Queue(tNetMessage::TextMessage, tQueueId::Message, "newer", "127.0.0.3");
    A().Outbox().PumpAll();  // one record taken, one thread started
    ASSERT_TRUE(WaitFor([&] { return arrived.size() == 2; }));
    EXPECT_TRUE(arrived[0].endsWith(EncodeBase64("older")));
    EXPECT_TRUE(arrived[1].endsWith(EncodeBase64("newer")));
    EXPECT_TRUE(Shared().MessageQueue.IsEmpty());
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Shared().AwaitedAnswers.Count(), 2);
}

TEST_F(QueueTest, AFollowUpLostByAClosingPeerGoesBackToTheHead)
{
    // A peer that reads one line, then resets the connection while the
    // connection thread is still writing follow-ups that do not fit.
    tSocket peer = ListenTcp("127.0.0.3", port_);
    ASSERT_TRUE(peer.IsOpen());
    const int small = 4096;
    ::setsockopt(peer.Fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    std::thread closer([&] {
        tSocket accepted(::accept(peer.Fd(), nullptr, nullptr));
        tLineReader reader(accepted.Fd(), kMaxLineLength);
        QByteArray first;
        reader.ReadLine(first);
        const linger reset{1, 0};
        ::setsockopt(accepted.Fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    });
    Queue(tNetMessage::TextMessage, tQueueId::Message, "first", "127.0.0.3");
    const int followUps = 450;  // about 5 MB, more than the socket buffers hold
    for (int i = 0; i < followUps; ++i)
        Queue(tNetMessage::TextMessage, tQueueId::Message, QByteArray::number(i) + QByteArray(12000, 'x'), "127.0.0.3");
    A().Outbox().PumpAll();
    closer.join();
    ASSERT_TRUE(Idle());

    const auto left = Shared().MessageQueue.Snapshot();
    ASSERT_GE(left.size(), 2u);
    // Head: the follow-up whose write failed, waiting like a failed line.
    EXPECT_EQ(left.front().retryInterval, 60);
    // Tail: the attempt's own line, requeued as the attempt failed.
    EXPECT_TRUE(left.back().line.endsWith(EncodeBase64("first")));
    EXPECT_EQ(left.back().retryInterval, 60);
    // Between them, in order and untouched, the follow-ups never taken.
    QByteArray rest = left.front().line.mid(left.front().line.lastIndexOf(':') + 1);
    const int failed = DecodeBase64(rest).left(DecodeBase64(rest).indexOf('x')).toInt();
    EXPECT_EQ(int(left.size()), 1 + (followUps - failed - 1) + 1);
    for (size_t i = 1; i + 1 < left.size(); ++i) EXPECT_EQ(left[i].retryInterval, 0);
}

TEST_F(QueueTest, TheDailyPurgeKeepsOnlyTextAnswersOncePerHour)
{
    Shared().AwaitedAnswers.Append({"127.0.0.3", 1, "0:1:2:Welcome:x", uint8_t(tNetMessage::Welcome)});
    Shared().AwaitedAnswers.Append({"127.0.0.3", 2, "0:2:2:TextMessage:x", uint8_t(tNetMessage::TextMessage)});
    A().Settings().ReStart = 24;  // read as 5
    a_->clock->Set(QDateTime(QDate(2026, 3, 10), QTime(5, 0, 0)));
    A().Outbox().DailyPurgeCheck();
    ASSERT_EQ(Shared().AwaitedAnswers.Count(), 1);
    EXPECT_EQ(Shared().AwaitedAnswers.Snapshot()[0].messageId, 2);

    Shared().AwaitedAnswers.Append({"127.0.0.3", 3, "0:3:2:Welcome:x", uint8_t(tNetMessage::Welcome)});
    A().Outbox().DailyPurgeCheck();  // same minute: no second purge
    EXPECT_EQ(Shared().AwaitedAnswers.Count(), 2);
    a_->clock->Set(QDateTime(QDate(2026, 3, 10), QTime(5, 1, 0)));
    A().Outbox().DailyPurgeCheck();
    a_->clock->Set(QDateTime(QDate(2026, 3, 11), QTime(5, 0, 0)));
    A().Outbox().DailyPurgeCheck();
    EXPECT_EQ(Shared().AwaitedAnswers.Count(), 1);
}

}  // namespace
}  // namespace kestrava
