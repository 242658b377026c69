#include "base/Base64.h"
#include "base/Cp1251.h"
#include "base/DateTime.h"
#include "net/ClientThread.h"
#include "net/Socket.h"
#include "net/WireLine.h"
#include "support/SilentAddress.h"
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

TEST(QueueOrderTest, AnswersLeaveBeforeOwnRequestsWhereTheQueueSaysSo)
{
    // Own requests carry id 0, answers the id of the request.
    const ConnectList records[] = {{"127.0.0.3", "own 1", 0, 0, 0},
                                   {"127.0.0.4", "answer 1", 11, 0, 0},
                                   {"127.0.0.5", "own 2", 0, 0, 0},
                                   {"127.0.0.6", "answer 2", 12, 0, 0},
                                   {"127.0.0.7", "answer later", 13, 0, 60}};
    const struct {
        tQueue::tOrder order;
        std::vector<QByteArray> leave;
    } cases[] = {
        {tQueue::tOrder::Queued, {"own 1", "answer 1", "own 2", "answer 2"}},
        {tQueue::tOrder::AnswersFirst, {"answer 1", "answer 2", "own 1", "own 2"}},
    };
    for (const auto& c : cases) {
        tQueue queue(c.order);
        for (const ConnectList& r : records) queue.Append(r);
        std::vector<QByteArray> snapshot;
        for (const ConnectList& r : queue.Snapshot()) snapshot.push_back(r.line);
        std::vector<QByteArray> left;
        while (auto r = queue.TakeFirstDue(30, 365 * 86400)) left.push_back(r->line);
        EXPECT_EQ(left, c.leave);
        // The snapshot shows the same order, the record not yet due in its place.
        snapshot.erase(std::find(snapshot.begin(), snapshot.end(), "answer later"));
        EXPECT_EQ(snapshot, c.leave);
        EXPECT_EQ(queue.Count(), 1);
    }
    // A busy address is passed over, whichever lane it is in.
    tQueue queue(tQueue::tOrder::AnswersFirst);
    for (const ConnectList& r : records) queue.Append(r);
    EXPECT_EQ(queue.TakeFirstDue(30, 365 * 86400, {"127.0.0.4", "127.0.0.6"})->line, "own 1");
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

TEST_F(QueueTest, WhileTheGateIsOpenRecordsStartOnePerQueueAndRound)
{
    // Two records per queue, each for an address of its own.
    const tQueueId queues[] = {tQueueId::Message, tQueueId::Status, tQueueId::Handshake, tQueueId::File};
    std::vector<std::unique_ptr<test::tSilentAddress>> silent;
    for (int host = 10; host < 18; ++host)
        silent.push_back(std::make_unique<test::tSilentAddress>("127.0.0." + QByteArray::number(host), port_));
    int host = 10;
    for (tQueueId q : queues)
        for (int i = 0; i < 2; ++i) Queue(tNetMessage::GoodBye, q, {}, "127.0.0." + QByteArray::number(host++));
    auto fresh = [&](tQueueId q) {
        int n = 0;
        for (const ConnectList& r : Shared().Queue(q).Snapshot()) n += r.retryInterval == 0;
        return n;
    };
    tConnectionThreads& threads = Shared().ConnectionThreads;
    for (int i = 0; i < 5; ++i) threads.Started();  // five pretend to run
    A().Outbox().PumpAll();                         // HalfOpenLimit 10: more than four close the gate
    EXPECT_EQ(threads.Created(), 5);
    threads.Destroyed();  // four run: one more may start, then the gate closes
    A().Outbox().PumpAll();
    EXPECT_EQ(threads.Created(), 6);
    EXPECT_EQ(fresh(tQueueId::Message), 1);
    for (int i = 0; i < 4; ++i) threads.Destroyed();
    ASSERT_TRUE(Idle());

    // None runs: five start, a round through every queue and the next queue's second.
    A().Outbox().PumpAll();
    EXPECT_EQ(threads.Created(), 5);
    const int expected[] = {0, 0, 1, 1};
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(fresh(queues[i]), expected[i]) << i;
    ASSERT_TRUE(Idle());
}

TEST_F(QueueTest, RecordsForAnAddressWaitWhileAThreadDeliversToIt)
{
    const test::tSilentAddress silent9("127.0.0.9", port_), silent10("127.0.0.10", port_);
    tConnectionThreads& threads = Shared().ConnectionThreads;
    threads.Started("127.0.0.9");  // pretends to deliver there
    Queue(tNetMessage::GoodBye, tQueueId::Status, {}, "127.0.0.9");
    Queue(tNetMessage::GoodBye, tQueueId::Status, {}, "127.0.0.9");
    Queue(tNetMessage::GoodBye, tQueueId::Status, {}, "127.0.0.10");
    const std::vector<ConnectList> queued = Shared().StatusQueue.Snapshot();
    A().Outbox().PumpAll();
    EXPECT_EQ(threads.TotalStarted(), 2);  // only the other address's record left
    threads.Destroyed("127.0.0.9");
    A().Outbox().PumpAll();
    // The older record for the address leaves; the newer waits for it.
    EXPECT_EQ(threads.TotalStarted(), 3);
    const std::vector<ConnectList> left = Shared().StatusQueue.Snapshot();
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(left.front().line, queued[1].line);
    EXPECT_EQ(left.front().retryInterval, 0);
    ASSERT_TRUE(Idle());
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
    for (int round = 0; round < 4; ++round) {  // one address: one record at a time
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
    Queue(tNetMessage::TextMessage, tQueueId::Message, "first", "127.0.0.3");
    const int followUps = 450;  // about 5 MB, more than the socket buffers hold
    for (int i = 0; i < followUps; ++i)
        Queue(tNetMessage::TextMessage, tQueueId::Message, QByteArray::number(i) + QByteArray(12000, 'x'), "127.0.0.3");
    // The attempt runs here rather than from a pump: on a busy machine a pump
    // could start a second attempt for the follow-ups once this one failed,
    // and the queue would no longer show this attempt's outcome alone. The
    // connect gets ample time for the same reason.
    const std::optional<ConnectList> record = Shared().MessageQueue.TakeFollowUp("127.0.0.3");
    ASSERT_TRUE(record);
    Shared().connectTimeoutMs = 5000;
    std::thread closer([&] {
        tSocket accepted(::accept(peer.Fd(), nullptr, nullptr));
        tLineReader reader(accepted.Fd(), kMaxLineLength);
        QByteArray first;
        reader.ReadLine(first);
        const linger reset{1, 0};
        ::setsockopt(accepted.Fd(), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    });
    RunClientAttempt(Shared(), *record, tQueueId::Message);
    closer.join();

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

TEST_F(QueueTest, AnUnansweredTextIsSentAgainWithItsIdAfterDoublingWaits)
{
    // Its receiver was killed, or could not store it and stays silent.
    const QByteArray line = "30000003:77:20000002:TextMessage:aGk=";
    AddWaitAnswer(Shared(), line, "127.0.0.9", "t");
    AddWaitAnswer(Shared(), "30000003:78:20000002:Welcome", "127.0.0.9", "t");  // no text: never sent again
    for (int32_t wait : {60, 120, 240}) {
        a_->clock->Advance(wait - 1);
        A().Outbox().ResendUnanswered();
        EXPECT_TRUE(Shared().MessageQueue.IsEmpty()) << wait;
        a_->clock->Advance(1);
        A().Outbox().ResendUnanswered();
        ASSERT_EQ(Shared().MessageQueue.Count(), 1) << wait;
        const ConnectList again = Shared().MessageQueue.Snapshot()[0];
        EXPECT_EQ(again.line, line) << "the same id, so that a receiver that has it answers a repeat";
        EXPECT_EQ(again.retryInterval, 0) << "due at once";
        EXPECT_EQ(again.answerWait, 2 * wait);
        // As the pump would: written again, awaited again with the longer wait.
        Shared().MessageQueue.Clear();
        AddWaitAnswer(Shared(), again.line, again.address, "t", again.answerWait);
    }
    EXPECT_EQ(Shared().AwaitedAnswers.Count(), 2);
    // Its answer ends it.
    Shared().AwaitedAnswers.Take(77, uint8_t(tNetMessage::Ok));
    a_->clock->Advance(10000);
    A().Outbox().ResendUnanswered();
    EXPECT_TRUE(Shared().MessageQueue.IsEmpty());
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
