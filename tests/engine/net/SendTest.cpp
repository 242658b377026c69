#include "base/Base64.h"
#include "base/Fields.h"
#include "net/Socket.h"
#include "support/Wait.h"
#include "support/Workstation.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

namespace kestrava {
namespace {

using test::tWorkstation;
using test::WaitFor;

class SendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        port_ = test::FreeLoopbackPort(4);
        ASSERT_NE(port_, 0);
        a_ = std::make_unique<tWorkstation>(tWorkstation::tOptions{.host = 2, .port = port_});
        b_ = std::make_unique<tWorkstation>(tWorkstation::tOptions{.host = 3, .port = port_});
    }

    tSession& A() { return *a_->session; }
    tNetShared& Shared() { return A().Outbox().Shared(); }
    int32_t UidB() const { return b_->session->OwnUid(); }
    void KnowB() { A().Contacts().PlaceContact(UidB(), "user3", "Office", "127.0.0.3", true, "General"); }
    // The window connection connects in the event loop.
    bool ConnectWindowToB()
    {
        // Stays empty until the callback reports, so WaitFor can tell an answered attempt from one
        // still pending; false from OpenWindowConnection means no attempt began and there is
        // nothing to wait for.
        std::optional<bool> connected;
        if (!A().Outbox().OpenWindowConnection(UidB(), [&](bool ok) { connected = ok; })) return false;
        return WaitFor([&] { return connected.has_value(); }) && *connected;
    }

    uint16_t port_ = 0;
    std::unique_ptr<tWorkstation> a_, b_;
};

TEST_F(SendTest, AFreshRequestGetsAnEightDigitIdWhileTheRecordKeepsZero)
{
    A().Outbox().SendNetMessage(tNetMessage::AreYouActive, tSendMode::Queued, tQueueId::Handshake, 0, 0, {},
                                "127.0.0.3");
    const auto records = Shared().HandshakeQueue.Snapshot();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].messageId, 0);
    EXPECT_EQ(records[0].retryInterval, 0);
    EXPECT_EQ(records[0].address, "127.0.0.3");
    // The id is the line's second colon field: the first NextField drops the leading field, so the
    // next one yields the id, which must lie between 10000000 and 99999998 while the record's own
    // messageId stays 0.
    QByteArray rest = records[0].line;
    NextField(rest);
    const auto id = ParseInt32(NextField(rest));
    ASSERT_TRUE(id);
    EXPECT_GE(*id, 10000000);
    EXPECT_LE(*id, 99999998);
}

TEST_F(SendTest, WithoutAWindowTypingIsDroppedAndAnswersAreQueued)
{
    KnowB();
    // With no window connection open, a direct Typing is expected neither to be written nor to
    // reach any of the four queues.
    A().Outbox().SendNetMessage(tNetMessage::Typing, tSendMode::Direct, tQueueId::Message, 0, UidB(), {}, "127.0.0.3");
    for (tQueueId q : {tQueueId::Message, tQueueId::Status, tQueueId::Handshake, tQueueId::File})
        EXPECT_TRUE(Shared().Queue(q).IsEmpty());
    // A lost answer makes its sender resend the message at every start.
    A().Outbox().SendNetMessage(tNetMessage::Ok, tSendMode::Direct, tQueueId::Message, 12345678, UidB(), {},
                                "127.0.0.3");
    A().Outbox().SendNetMessage(tNetMessage::TextIsSpam, tSendMode::Direct, tQueueId::Message, 5, UidB(), "1",
                                "127.0.0.3");
    const auto queued = Shared().MessageQueue.Snapshot();
    ASSERT_EQ(queued.size(), 2u);
    // Each answer keeps the id of the request it answers, both in the record and as the line's id
    // field.
    EXPECT_EQ(queued[0].messageId, 12345678);
    EXPECT_TRUE(queued[0].line.endsWith(":12345678:30000002:Ok"));
    EXPECT_TRUE(queued[1].line.endsWith(":5:30000002:TextIsSpam:1"));
}

TEST_F(SendTest, ADirectOkCarriesTheQueuedTextLinesOfItsAddressOldestFirst)
{
    ASSERT_TRUE(b_->session->StartListener());
    std::vector<QByteArray> arrived;
    QObject::connect(&b_->session->Dispatcher(), &tDispatcher::lineDispatched,
                     [&](const QByteArray&, const QByteArray& payload) { arrived.push_back(payload); });
    KnowB();
    ASSERT_TRUE(ConnectWindowToB());
    A().Outbox().SendNetMessage(tNetMessage::TextMessage, tSendMode::Queued, tQueueId::Message, 0, UidB(), "first",
                                "127.0.0.3");
    A().Outbox().SendNetMessage(tNetMessage::TextMessage, tSendMode::Queued, tQueueId::Message, 0, 444, "elsewhere",
                                "127.0.0.4");
    A().Outbox().SendNetMessage(tNetMessage::TextMessage, tSendMode::Queued, tQueueId::Message, 0, UidB(), "second",
                                "127.0.0.3");
    A().Outbox().SendNetMessage(tNetMessage::Ok, tSendMode::Direct, tQueueId::Message, 11111111, UidB(), {},
                                "127.0.0.3");

    ASSERT_TRUE(WaitFor([&] { return arrived.size() == 3; }));
    // Order on arrival: the Ok first, then the text lines oldest first.
    EXPECT_TRUE(arrived[0].endsWith(":11111111:30000002:Ok"));
    EXPECT_TRUE(arrived[1].endsWith(":TextMessage:" + EncodeBase64("first")));
    EXPECT_TRUE(arrived[2].endsWith(":TextMessage:" + EncodeBase64("second")));
    const auto left = Shared().MessageQueue.Snapshot();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].address, "127.0.0.4");
    // The two text lines now await their answers; the Ok awaits none.
    EXPECT_EQ(Shared().AwaitedAnswers.Count(), 2);
}

TEST_F(SendTest, AFollowUpThatCannotBeWrittenGoesBackToTheHeadOfItsQueue)
{
    // A peer that accepts but never reads: the window connection's buffers
    // fill, and a write that would block fails at once.
    tSocket silent = ListenTcp("127.0.0.3", port_);
    ASSERT_TRUE(silent.IsOpen());
    const int small = 4096;  // the connection it completes inherits it
    ::setsockopt(silent.Fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    KnowB();
    ASSERT_TRUE(ConnectWindowToB());
    std::vector<QByteArray> texts;
    for (int i = 0; i < 60; ++i) {
        texts.push_back(QByteArray::number(i) + QByteArray(12000, 'x'));
        A().Outbox().SendNetMessage(tNetMessage::TextMessage, tSendMode::Queued, tQueueId::Message, 0, UidB(),
                                    texts.back(), "127.0.0.3");
    }
    A().Outbox().SendNetMessage(tNetMessage::Ok, tSendMode::Direct, tQueueId::Message, 22222222, UidB(), {},
                                "127.0.0.3");

    const auto left = Shared().MessageQueue.Snapshot();
    ASSERT_GE(left.size(), 2u) << "the buffers never filled";
    // The queue holds the unwritten texts with the Ok last, so left.size() - 1 texts remain and
    // the ones before them were written; with 21 records, 20 texts are left and the queue should
    // start at texts[40].
    const size_t written = texts.size() - (left.size() - 1);
    for (size_t i = 0; i + 1 < left.size(); ++i)
        EXPECT_TRUE(left[i].line.endsWith(EncodeBase64(texts[written + i]))) << i;
    // The Ok counted as not sent and was queued after them.
    EXPECT_TRUE(left.back().line.endsWith(":22222222:30000002:Ok"));
}

}  // namespace
}  // namespace kestrava
