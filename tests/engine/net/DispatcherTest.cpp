/*
 * Feeds payloads of the form receiver:id:sender:Command:fields straight into one workstation's
 * dispatcher, as if they came from 127.0.0.3. It reads back the replies queued in the shared
 * handshake queue; each reply goes to the sender under the incoming message id, with our UID as
 * sender. The tests cover which lines are accepted and the Welcome/AboutUser/Nothing handshake
 * with its awaited-answer records. They also cover how contact data is stored and cleaned, how
 * registered handlers replace built-in handling and what happens when they throw, and how HandOver
 * batches lines and defers list refreshes to the event loop.
 */
#include "base/Base64.h"
#include "base/Cp1251.h"
#include "support/Workstation.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <stdexcept>

namespace kestrava {
namespace {

using test::tWorkstation;

// The peer's UID as it appears in the sender field of the test payloads; it lies inside the range
// of accepted senders.
constexpr int32_t kPeer = 44444444;
const QByteArray kPeerAddress = "127.0.0.3";

// One workstation whose dispatcher is fed payloads directly.
class DispatcherTest : public ::testing::Test {
protected:
    DispatcherTest() : station_({.host = 2, .port = 9754, .uid = 33333333})
    {
        // Counts every line that reaches the dispatcher, so tests can check how many lines a
        // hand-over dispatched.
        QObject::connect(&S().Dispatcher(), &tDispatcher::lineDispatched, [this] { ++dispatched_; });
    }

    tSession& S() { return *station_.session; }
    tNetShared& Shared() { return S().Outbox().Shared(); }
    // Every line dispatched through here comes from kPeerAddress, so the peer's contact keeps that
    // IP.
    void Dispatch(const QByteArray& payload) { S().Dispatcher().DispatchNetMessage(payload, kPeerAddress); }
    // Builds a well-formed Welcome from kPeer under message id id, with the given status field and
    // one non-empty trailing field.
    static QByteArray Welcome(int32_t id, const QByteArray& state = "Online")
    {
        return "0:" + QByteArray::number(id) + ":44444444:Welcome:" + EncodeBase64(ToCp1251(QStringLiteral("Пётр"))) +
               ":" + EncodeBase64(ToCp1251(QStringLiteral("Склад"))) + ":pc3:OFFICE:1:0:" + state +
               ":0:" + EncodeBase64("p1") + ":";
    }
    // Like Welcome, but the name is taken as raw bytes and both trailing fields are empty; used to
    // rename the peer.
    static QByteArray RenamedWelcome(int32_t id, const QByteArray& name)
    {
        return "0:" + QByteArray::number(id) + ":44444444:Welcome:" + EncodeBase64(name) + ":" +
               EncodeBase64(ToCp1251(QStringLiteral("Склад"))) + ":pc3:OFFICE:1:0:Online:0::";
    }
    // Makes the peer a known contact, then drops the reply to that Welcome so later Replies calls
    // see only replies to the test's own lines.
    void KnowPeer()
    {
        Dispatch(Welcome(10000001));
        Shared().HandshakeQueue.Clear();
    }
    // Collects and clears the queued reply lines, so each call sees only what was queued since the
    // previous one.
    std::vector<QByteArray> Replies()
    {
        std::vector<QByteArray> lines;
        for (const ConnectList& r : Shared().HandshakeQueue.Snapshot()) lines.push_back(r.line);
        Shared().HandshakeQueue.Clear();
        return lines;
    }

    tWorkstation station_;
    int dispatched_ = 0;  // lines that reached the dispatcher
};

TEST_F(DispatcherTest, AcceptsLinesForAnyoneOrForUsAndDropsTheRest)
{
    KnowPeer();
    // Receiver 0 or our UID 33333333 is accepted; any other receiver, a non-numeric receiver or
    // id, an empty sender, and senders at or beyond either end of the accepted range are dropped
    // with no reply queued.
    const struct {
        QByteArray payload;
        bool handled;
    } cases[] = {
        {"0:10000002:44444444:AreYouActive", true},
        {"33333333:10000003:44444444:AreYouActive", true},
        {"55555555:10000004:44444444:AreYouActive", false},  // another user's line
        {"x:10000005:44444444:AreYouActive", false},
        {"0:1000000x:44444444:AreYouActive", false},
        {"0:10000006::AreYouActive", false},
        // Senders no user can be: the service and multi-address history
        // numbers, and UIDs outside the drawn range.
        {"0:10000007:10000000:AreYouActive", false},
        {"0:10000008:99999999:AreYouActive", false},
        {"0:10000009:9999999:AreYouActive", false},
        {"0:10000010:100000000:AreYouActive", false},
        {"0:10000011:-44444444:AreYouActive", false},
        {"", false},
        {"garbage", false},
    };
    for (const auto& c : cases) {
        Dispatch(c.payload);
        const auto replies = Replies();
        // An accepted AreYouActive is answered with exactly one line.
        EXPECT_EQ(replies.size(), c.handled ? 1u : 0u) << c.payload.constData();
        if (c.handled && !replies.empty()) {
            // The reply goes back to the sender under the incoming message id and names our UID as
            // its sender.
            EXPECT_TRUE(replies[0].startsWith("44444444:" + c.payload.split(':')[1] + ":33333333:IamActive:"));
        }
    }
}

TEST_F(DispatcherTest, RunsTheHandshakeFromBothSides)
{
    // Someone else's Welcome is answered with our Welcome under its id.
    Dispatch(Welcome(20000001));
    // WelcomeArguments supplies the same fields the composer puts in our own Welcome.
    EXPECT_EQ(Replies(),
              std::vector<QByteArray>{"44444444:20000001:33333333:Welcome:" + S().Presence().WelcomeArguments()});
    // The first Welcome also adds the peer as a contact under its CP1251 name.
    ASSERT_GE(station_.Find(kPeer), 0);
    EXPECT_EQ(station_.Contact(kPeer).Name, ToCp1251(QStringLiteral("Пётр")));

    // A Welcome answering our own Welcome gets AboutUser.
    Shared().AwaitedAnswers.Append({kPeerAddress, 20000002, "x", uint8_t(tNetMessage::Welcome)});
    // The awaited record matches on address and message id and names the command we sent; finding
    // a Welcome there turns the reply into AboutUser.
    Dispatch(Welcome(20000002));
    EXPECT_EQ(Replies(),
              std::vector<QByteArray>{"44444444:20000002:33333333:AboutUser:" + S().Profiles().AboutUserArgs(kPeer)});
    // The matching record is removed once answered.
    EXPECT_EQ(Shared().AwaitedAnswers.Count(), 0);

    // An AboutUser answering our AboutUser ends with Nothing; any other
    // AboutUser (here one answering our Welcome) is answered with AboutUser.
    const QByteArray about = ":44444444:AboutUser:" + EncodeBase64(ToCp1251(QStringLiteral("Кладовщик"))) + ":" +
                             EncodeBase64("33-11") + ":0:123:4294967295";
    // The same AboutUser under two records: when the record names AboutUser the exchange ends with
    // Nothing, and when it names Welcome the peer gets our AboutUser.
    Shared().AwaitedAnswers.Append({kPeerAddress, 20000003, "x", uint8_t(tNetMessage::AboutUser)});
    Dispatch("0:20000003" + about);
    EXPECT_EQ(Replies(), std::vector<QByteArray>{"44444444:20000003:33333333:Nothing"});
    Shared().AwaitedAnswers.Append({kPeerAddress, 20000004, "x", uint8_t(tNetMessage::Welcome)});
    Dispatch("0:20000004" + about);
    EXPECT_EQ(Replies(),
              std::vector<QByteArray>{"44444444:20000004:33333333:AboutUser:" + S().Profiles().AboutUserArgs(kPeer)});
    // The last two AboutUser fields go to the mini and big photo CRCs; 4294967295 is 2^32−1 and
    // fits only because it is read unsigned.
    const tContact& peer = station_.Contact(kPeer);
    EXPECT_EQ(peer.Appointment, ToCp1251(QStringLiteral("Кладовщик")));
    EXPECT_EQ(peer.Phone, "33-11");
    EXPECT_EQ(peer.MiniPhotoCRC, 123u);
    EXPECT_EQ(peer.BigPhotoCRC, 4294967295u);  // unsigned, all 32 bits

    // Nothing ends the exchange and takes the last record.
    Shared().AwaitedAnswers.Append({kPeerAddress, 20000005, "x", uint8_t(tNetMessage::AboutUser)});
    // Nothing gets no reply but still removes the awaited record with its id.
    Dispatch("0:20000005:44444444:Nothing");
    EXPECT_TRUE(Replies().empty());
    EXPECT_EQ(Shared().AwaitedAnswers.Count(), 0);
}

TEST_F(DispatcherTest, StoresIdleMinutesAndStampsTheSender)
{
    KnowPeer();
    // The fake clock supplies the minute that both stamps record.
    station_.clock->Set(QDateTime(QDate(2026, 3, 10), QTime(11, 47, 0)));
    // The number after IamActive becomes the idle minutes; the line also stamps SeenMinute and
    // LineMinute with the clock's minute, 47.
    Dispatch("0:20000010:44444444:IamActive:12");
    EXPECT_EQ(station_.Contact(kPeer).IdleMinutes, 12);
    EXPECT_EQ(station_.Contact(kPeer).SeenMinute, 47);
    EXPECT_EQ(station_.Contact(kPeer).LineMinute, 47);
    // A non-numeric count stores 0 rather than keeping the earlier 12.
    Dispatch("0:20000011:44444444:IamActive:soon");
    EXPECT_EQ(station_.Contact(kPeer).IdleMinutes, 0);
    EXPECT_TRUE(Replies().empty());  // IamActive is never answered
}

TEST_F(DispatcherTest, ARefusedWelcomeGetsNoReplyAndKeepsTheAwaitedAnswers)
{
    KnowPeer();  // on-line at 127.0.0.3
    // The record is for the conflicting address, so only a refusal leaves it in place.
    Shared().AwaitedAnswers.Append({"127.0.0.7", 20000020, "x", uint8_t(tNetMessage::Welcome)});
    S().Dispatcher().DispatchNetMessage(Welcome(20000020), "127.0.0.7");  // the same UID from elsewhere
    EXPECT_TRUE(Replies().empty());
    EXPECT_EQ(Shared().AwaitedAnswers.Count(), 1);
    EXPECT_EQ(station_.Contact(kPeer).IP, kPeerAddress);
    EXPECT_EQ(station_.frontend.notices,
              QStringList{QStringLiteral(
                  "Конфликт UID на ip-адресе 127.0.0.7. Поставьте в известность системного администратора.")});
    // A malformed Welcome is refused just the same.
    Dispatch("0:20000020:44444444:Welcome:" + EncodeBase64(ToCp1251(QStringLiteral("Пётр"))));
    // A Welcome carrying only the name field is refused the same way, and the record survives.
    EXPECT_TRUE(Replies().empty());
    EXPECT_EQ(Shared().AwaitedAnswers.Count(), 1);
}

TEST_F(DispatcherTest, AnUnknownCommandStillTakesItsAwaitedRecordButTypingDoesNot)
{
    Shared().AwaitedAnswers.Append({kPeerAddress, 20000030, "x", uint8_t(tNetMessage::TextMessage)});
    // Typing shares the record's id yet leaves it, while an unknown command name takes it and gets
    // no reply.
    Dispatch("0:20000030:44444444:Typing");
    EXPECT_EQ(Shared().AwaitedAnswers.Count(), 1);
    Dispatch("0:20000030:44444444:SomethingNew:1:2");
    EXPECT_EQ(Shared().AwaitedAnswers.Count(), 0);
    EXPECT_TRUE(Replies().empty());
}

TEST_F(DispatcherTest, CommandNamesMatchWhateverTheirCase)
{
    // Mixed case still resolves to AreYouActive, so one IamActive reply is queued.
    Dispatch("0:20000040:44444444:areyouACTIVE");
    EXPECT_EQ(Replies().size(), 1u);
}

}  // namespace
}  // namespace kestrava

namespace kestrava {
namespace {

TEST_F(DispatcherTest, AFullTableRefusesStrangersButNotItsContacts)
{
    KnowPeer();
    // Fills the table up to kMaxContacts with UIDs from 50000000 on.
    for (int i = S().Contacts().ContactCount(); i < kMaxContacts; ++i) {
        tContact c;
        c.UID = 50000000 + i;
        S().Contacts().AddContact(c, 0);
    }
    // A Welcome from an unknown UID while the table is full is dropped without a reply and without
    // adding a contact.
    S().Dispatcher().DispatchNetMessage(
        "0:20000050:44444445:Welcome:" + EncodeBase64("x") + ":" + EncodeBase64("y") + ":pc:G:1:0:Online:0:::",
        "127.0.0.9");
    EXPECT_TRUE(Replies().empty());
    EXPECT_EQ(S().Contacts().ContactCount(), kMaxContacts);
    // The known peer is still answered, and its status is updated from the Welcome's status field.
    Dispatch(Welcome(20000051, "Busy"));
    EXPECT_EQ(Replies().size(), 1u);
    EXPECT_EQ(station_.Contact(kPeer).Status, tStatusesOnline::Busy);
}

}  // namespace
}  // namespace kestrava

namespace kestrava {
namespace {

TEST_F(DispatcherTest, ARegisteredHandlerGetsTheLineAndALaterOneTakesTheCommandOver)
{
    KnowPeer();
    std::vector<tReceived> seen;
    // A handler registered with On receives the parsed line: the command, the text after the
    // command name, the sender, message id, address and the sender's contact index.
    S().Dispatcher().On(tNetMessage::NeedMiniPhoto, [&](const tReceived& line) {
        seen.push_back(line);
        return tHandled{};
    });
    Dispatch("0:20000060:44444444:needminiphoto:a:b");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].command, tNetMessage::NeedMiniPhoto);
    EXPECT_EQ(seen[0].fields, "a:b");
    EXPECT_EQ(seen[0].senderUid, kPeer);
    EXPECT_EQ(seen[0].messageId, 20000060);
    EXPECT_EQ(seen[0].address, kPeerAddress);
    EXPECT_EQ(seen[0].contact, station_.Find(kPeer));

    int takenOver = 0;
    // A second On for the same command replaces the first; the next line, from a sender never
    // welcomed, reaches only the new handler.
    S().Dispatcher().On(tNetMessage::NeedMiniPhoto, [&](const tReceived&) {
        ++takenOver;
        return tHandled{};
    });
    Dispatch("0:20000061:55555555:NeedMiniPhoto");
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(takenOver, 1);
}

TEST_F(DispatcherTest, AFailingHandlerEndsTheDispatchUnlessItHasAnErrorNumber)
{
    // Without an error number the exception escapes DispatchNetMessage and nothing is queued.
    auto failing = [](const tReceived&) -> tHandled { throw std::runtime_error("broken"); };
    S().Dispatcher().On(tNetMessage::AreYouActive, failing);
    EXPECT_ANY_THROW(Dispatch("0:20000070:44444444:AreYouActive"));
    EXPECT_TRUE(Replies().empty());

    // With an error number the failure is recorded as 13, and the line still gets its reply.
    S().Dispatcher().On(tNetMessage::AreYouActive, failing, 13);
    Dispatch("0:20000071:44444444:AreYouActive");
    EXPECT_EQ(Replies().size(), 1u);
    EXPECT_EQ(station_.ErrorNumbers(), std::vector<int>{13});
    // Through the hand-over the escaping failure is logged, not thrown, and
    // the lines after it are still dispatched.
    S().Dispatcher().On(tNetMessage::AreYouActive, failing);
    const QByteArray lines[] = {"0:20000072:44444444:AreYouActive", "0:20000073:44444444:Nothing"};
    const int before = dispatched_;
    // HandOver returns how many lines it took: both are taken, the throw from the first is
    // recorded as 17, and lineDispatched fires for both.
    EXPECT_EQ(S().Dispatcher().HandOver(lines, kPeerAddress), 2u);
    EXPECT_EQ(station_.ErrorNumbers(), (std::vector<int>{13, 17}));
    EXPECT_EQ(dispatched_ - before, 2);
}

TEST_F(DispatcherTest, AWelcomeIsStoredCleanAndWrittenSoonWhenWhatTheFileKeepsChanged)
{
    // Sends a Welcome from kPeer with the raw name and group Base64 encoded and the computer name
    // as given.
    auto welcome = [&](int32_t id, const QByteArray& name, const QByteArray& group, const QByteArray& computer) {
        Dispatch("0:" + QByteArray::number(id) + ":44444444:Welcome:" + EncodeBase64(name) + ":" + EncodeBase64(group) +
                 ":" + computer + ":OFFICE:1:0:Online:0::");
    };
    tContactsFile& file = S().Contacts().File();
    // Line breaks and commas from a peer cannot break the file's lines.
    welcome(20000101, "Pyotr\r\nEvil,1", "Stock,\r\nfar", "pc\x01 3");
    const tContact& c = station_.Contact(kPeer);
    EXPECT_EQ(c.Name, "Pyotr  Evil,1");
    EXPECT_EQ(c.CompName, "pc  3");
    const tContactTable& table = S().Contacts();
    // The group table holds the cleaned name under the contact's group index.
    EXPECT_EQ(table.GroupTable[size_t(table.GroupOf(station_.Find(kPeer)))].GroupName, "Stock\x82  far");
    // The first Welcome adds new data, so a save is scheduled.
    EXPECT_TRUE(file.SavePending());

    const struct {
        const char* what;
        QByteArray name, group, computer;
        bool written;
    } cases[] = {
        {"the same again", "Pyotr\r\nEvil,1", "Stock,\r\nfar", "pc\x01 3", false},
        {"another computer", "Pyotr\r\nEvil,1", "Stock,\r\nfar", "pc4", true},
        {"another name", "Pyotr", "Stock,\r\nfar", "pc4", true},
        {"another group", "Pyotr", "Stock", "pc4", true},
    };
    int id = 20000102;
    for (const auto& step : cases) {
        // Each step first writes the file, so the pending flag starts clear.
        ASSERT_TRUE(file.SaveContacts()) << step.what;
        EXPECT_FALSE(file.SavePending()) << step.what;
        welcome(id++, step.name, step.group, step.computer);
        // A repeat of stored data schedules no write; a change in computer, name or group does.
        EXPECT_EQ(file.SavePending(), step.written) << step.what;
    }
}

TEST_F(DispatcherTest, TheHandOverRefreshesWhatTheHandlersAskFor)
{
    KnowPeer();
    const test::tRecordingFrontend& ui = station_.frontend;
    tDispatcher& dispatcher = S().Dispatcher();
    // The list is refreshed once the event loop turns, the window at once.
    auto handOver = [&](const QByteArray& payload) {
        const size_t handed = dispatcher.HandOver(std::span(&payload, 1), kPeerAddress);
        QCoreApplication::processEvents();
        return handed;
    };
    // A departure: the list repainted, the contact's window refreshed.
    EXPECT_EQ(handOver("0:20000080:44444444:GoodBye"), 1u);
    EXPECT_EQ(ui.repaints, 1);
    EXPECT_EQ(ui.rebuilds, 0);
    EXPECT_EQ(ui.refreshedWindows, std::vector<int32_t>{kPeer});
    // Back under the same name: its state changed, a repaint is enough.
    handOver(Welcome(20000081));
    EXPECT_EQ(ui.repaints, 2);
    EXPECT_EQ(ui.rebuilds, 0);
    // Under a new name the list is rebuilt.
    handOver(RenamedWelcome(20000082, "Pavel"));
    EXPECT_EQ(ui.repaints, 2);
    EXPECT_EQ(ui.rebuilds, 1);
    EXPECT_EQ(ui.refreshedWindows, (std::vector<int32_t>{kPeer, kPeer, kPeer}));
    // Nothing to refresh after a probe, nor after a line the allow-list keeps out.
    handOver("0:20000083:44444444:AreYouActive");
    S().Settings().AllowedIPs = QStringLiteral("127.0.0.9");
    handOver("0:20000084:44444444:GoodBye");
    EXPECT_EQ(ui.repaints, 2);
    EXPECT_EQ(ui.refreshedWindows.size(), 3u);
    EXPECT_EQ(station_.Contact(kPeer).Status, tStatusesOnline::Online);
}

TEST_F(DispatcherTest, RefreshesOfOneBurstAreMerged)
{
    KnowPeer();
    QCoreApplication::processEvents();
    const int rebuildsBefore = station_.frontend.rebuilds, repaintsBefore = station_.frontend.repaints;
    // Ten renamings and departures in one turn of the event loop, each handed
    // over alone.
    for (int i = 0; i < 10; ++i) {
        // Each iteration hands over a rename and a departure separately: twenty hand-overs within
        // one event-loop turn.
        const QByteArray lines[] = {RenamedWelcome(20000090 + i, "Name" + QByteArray::number(i)),
                                    "0:" + QByteArray::number(20000190 + i) + ":44444444:GoodBye"};
        for (const QByteArray& line : lines) S().Dispatcher().HandOver(std::span(&line, 1), kPeerAddress);
    }
    QCoreApplication::processEvents();
    // The deferred refreshes merge into one rebuild, which absorbs the repaints.
    EXPECT_EQ(station_.frontend.rebuilds - rebuildsBefore, 1);
    EXPECT_EQ(station_.frontend.repaints - repaintsBefore, 0);
}

TEST_F(DispatcherTest, LinesHandedOverTogetherAreDispatchedInOrderAndRefreshedOnce)
{
    KnowPeer();
    QCoreApplication::processEvents();
    const test::tRecordingFrontend& ui = station_.frontend;
    const int rebuildsBefore = ui.rebuilds, repaintsBefore = ui.repaints;
    // Gone, back under a new name, gone again: one rebuild covers the
    // repaints, and the window is refreshed once.
    const QByteArray lines[] = {"0:20000090:44444444:GoodBye", RenamedWelcome(20000091, "Pavel"),
                                "0:20000092:44444444:GoodBye"};
    const int before = dispatched_;
    // All three lines are taken and dispatched in order, so the last state wins: Offline under the
    // name Pavel.
    EXPECT_EQ(S().Dispatcher().HandOver(lines, kPeerAddress), 3u);
    QCoreApplication::processEvents();
    EXPECT_EQ(dispatched_ - before, 3);
    // One rebuild covers the departures' repaints, and the window is refreshed once for the whole
    // batch.
    EXPECT_EQ(ui.rebuilds - rebuildsBefore, 1);
    EXPECT_EQ(ui.repaints - repaintsBefore, 0);
    EXPECT_EQ(ui.refreshedWindows, std::vector<int32_t>{kPeer});
    EXPECT_EQ(station_.Contact(kPeer).Status, tStatusesOnline::Offline);
    EXPECT_EQ(station_.Contact(kPeer).Name, "Pavel");
}

}  // namespace
}  // namespace kestrava
