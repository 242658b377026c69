/*
 * Drives tMessageWindows between two in-process workstations, A at host 2 and B at host 3 on one
 * free loopback port, checking sending, delivery marks, typing notices, window connections, unread
 * flashing, the window file and history in new windows. Each test makes A know B through KnowB and
 * then works through B's window on A. Windows get recording views from tRecordedViews, so drawn
 * items and typing notices can be read back. Report feeds B's answers straight into A's
 * dispatcher, while ListenOnB starts B's listener and keeps the payloads B handles, so a test can
 * wait on real traffic. tSpy keeps signal arguments as one list of variants per emission.
 */
#include "base/Base64.h"
#include "base/Fields.h"
#include "base/Random.h"
#include "messaging/History.h"
#include "messaging/MessageHeading.h"
#include "messaging/MessageText.h"
#include "messaging/MessageWindows.h"
#include "messaging/TypingIndicator.h"
#include "net/Socket.h"
#include "net/WindowConnection.h"
#include "support/Wait.h"
#include "support/Workstation.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <QDir>
#include <QVariant>

namespace kestrava {
namespace {

using test::tWorkstation;
using test::WaitFor;

// What a signal carried, emission by emission.
class tSpy {
public:
    template <typename Object, typename... Args>
    tSpy(Object* sender, void (Object::*signal)(Args...))
    {
        // The connection goes through a member context object, so Qt drops it when the spy is
        // destroyed; each argument is decayed to a value before it is wrapped, so a reference
        // argument is stored as a copy.
        QObject::connect(sender, signal, &context_, [this](Args... args) {
            calls_.push_back({QVariant::fromValue(std::decay_t<Args>(args))...});
        });
    }
    qsizetype count() const { return calls_.size(); }
    const QVariantList& operator[](qsizetype i) const { return calls_[i]; }

private:
    QObject context_;
    // One variant list per emission in arrival order; [i][j] is argument j of emission i.
    QList<QVariantList> calls_;
};

// Recorded windows, and the typing notices the interface was asked for.
class tRecordedViews final : public tWindowViews {
public:
    // Every window gets a new recording view; ViewB casts back to it to reach the recorder.
    std::unique_ptr<tWindowView> CreateView(tWindow4Contact&) override { return std::make_unique<tRecordedView>(); }
    // Only records the uid, so tests can count the notices asked for while no window is shown.
    void ShowTypingNotice(int32_t uid) override { notices.push_back(uid); }
    std::vector<int32_t> notices;
};

std::vector<tInputItem> Typed(const QString& text)
{
    std::vector<tInputItem> items;
    // One text item per line, as the composer would give them, so "\n\n" makes three empty items.
    for (const QString& paragraph : text.split(u'\n')) items.push_back({tInputItem::Text, paragraph, {}, true});
    return items;
}

// The header id of a queued or dispatched payload.
int32_t IdOf(QByteArray payload)
{
    // The first field is skipped; the second holds the id, and a field that is not a number gives
    // 0.
    NextField(payload);
    return ParseInt32(NextField(payload)).value_or(0);
}

class MessageWindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both workstations share this port; 0 means no free port was found, and the test stops.
        port_ = test::FreeLoopbackPort(4);
        ASSERT_NE(port_, 0);
        a_ = std::make_unique<tWorkstation>(tWorkstation::tOptions{.host = 2, .port = port_});
        b_ = std::make_unique<tWorkstation>(tWorkstation::tOptions{.host = 3, .port = port_});
        // The recording views are installed before any window exists, so every view made later is
        // a recorder.
        Windows().SetViews(&views_);
    }

    tSession& A() { return *a_->session; }
    tMessageWindows& Windows() { return A().MessageWindows(); }
    int32_t UidB() const { return b_->session->OwnUid(); }
    // The index comes from A's lookup of B, so this is usable only after KnowB has placed B.
    tContact& ContactB() { return A().Contacts().ContactTable[size_t(a_->Find(UidB()))]; }
    void KnowB(tStatusesOnline status = tStatusesOnline::Online)
    {
        A().Contacts().PlaceContact(UidB(), "user3", "Office", "127.0.0.3", true, "General");
        A().Contacts().SetStatus(a_->Find(UidB()), status);
    }
    tWindow4Contact& WindowB() { return *Windows().WindowFor(UidB()); }
    // A reference dynamic_cast throws std::bad_cast if the view is not a recorder.
    const tItemRecorder& ViewB() { return dynamic_cast<tRecordedView&>(WindowB().View()).Recorder(); }
    // The payloads B's dispatcher saw.
    void ListenOnB()
    {
        ASSERT_TRUE(b_->session->StartListener());
        // Payloads are kept in the order B's dispatcher handles them, so waiting on the last one
        // also waits on all before it.
        QObject::connect(&b_->session->Dispatcher(), &tDispatcher::lineDispatched,
                         [this](const QByteArray&, const QByteArray& payload) { arrived_.push_back(payload); });
    }
    bool OpenB()
    {
        // The spy is made before opening, so a quick connection's signal is not missed; argument 1
        // of connectionOpened tells whether the connection opened.
        tSpy opened(&Windows(), &tMessageWindows::connectionOpened);
        if (!Windows().OpenMessageWindow(UidB(), true)) return false;
        return WaitFor([&] { return opened.count() == 1; }) && opened[0][1].toBool();
    }
    // A report from B as A's dispatcher gets it.
    void Report(int32_t id, const QByteArray& command)
    {
        // Built as own uid, id, B's uid and command, and given B's address, as if the line had
        // come over the network.
        A().Dispatcher().DispatchNetMessage(QByteArray::number(A().OwnUid()) + ':' + QByteArray::number(id) + ':' +
                                                QByteArray::number(UidB()) + ':' + command,
                                            "127.0.0.3");
    }
    void Typing() { Report(12345678, "Typing"); }

    uint16_t port_ = 0;
    std::unique_ptr<tWorkstation> a_, b_;
    tRecordedViews views_;
    std::vector<QByteArray> arrived_;
};

TEST_F(MessageWindowsTest, ASentMessageIsEchoedQueuedWithTheIdItAnswersAndLogged)
{
    KnowB();
    // A history on A's folders and clock; once installed, each sent message is queued for writing
    // there.
    tHistory history(A().Folders(), A().OwnUid(), "0123456789abcdef", A().Clock(), A().Log(), a_->frontend);
    Windows().SetHistory(&history);
    tSpy sent(&Windows(), &tMessageWindows::messageSent);

    const auto result = WindowB().SendTypedMessage(Typed("Привет\nсм. http://intranet/x "), true);

    ASSERT_EQ(result.outcome, tWindow4Contact::tSendResult::Sent);
    const auto queued = A().Outbox().Shared().MessageQueue.Snapshot();
    ASSERT_EQ(queued.size(), 1u) << "no window connection: the line waits in the queue";
    // The queued line carries the id SendTypedMessage returned, which is the id a delivery report
    // will name.
    EXPECT_EQ(IdOf(queued[0].line), result.id);
    // On the wire the line break becomes 0x1f and the URL is enclosed in 0x02 bytes, trailing
    // space included.
    const QByteArray text = "\xcf\xf0\xe8\xe2\xe5\xf2\x1f\xf1\xec. \x02http://intranet/x\x02 ";
    EXPECT_TRUE(queued[0].line.endsWith(":TextMessage:" + EncodeBase64(text)));
    ASSERT_EQ(sent.count(), 1);
    // messageSent carries the id as argument 1 and the marked-up text as argument 2.
    EXPECT_EQ(sent[0][1].toInt(), result.id);
    EXPECT_EQ(sent[0][2].toByteArray(), text);
    // The record is queued for the history but not yet written.
    EXPECT_EQ(history.QueueLength(), 1u);

    const auto& items = ViewB().Items();
    ASSERT_FALSE(items.empty());
    // The first item is the own heading picture, which a delivery report replaces later.
    EXPECT_EQ(items[0].text, QStringLiteral("zIsent"));
    EXPECT_TRUE(ViewB().PlainText().contains(QStringLiteral("Привет")));
    EXPECT_EQ(WindowB().PendingDeliveries(), 1);
}

TEST_F(MessageWindowsTest, OnlyTextsThatFitALineAreSent)
{
    KnowB();
    const struct {
        qsizetype bytes;
        tWindow4Contact::tSendResult::tOutcome outcome;
    } cases[] = {{kMaxMessageTextBytes, tWindow4Contact::tSendResult::Sent},
                 {kMaxMessageTextBytes + 1, tWindow4Contact::tSendResult::TooLong},
                 {0, tWindow4Contact::tSendResult::Nothing}};
    for (const auto& c : cases) {
        const int itemsBefore = ViewB().ItemCount();
        const int queuedBefore = A().Outbox().Shared().MessageQueue.Count();
        // Each 'я' counts as one byte, as result.size equalling the number of letters shows.
        const auto result = WindowB().SendTypedMessage(Typed(QString(c.bytes, u'я')), false);
        EXPECT_EQ(result.outcome, c.outcome) << c.bytes;
        const bool sent = c.outcome == tWindow4Contact::tSendResult::Sent;
        EXPECT_EQ(ViewB().ItemCount() > itemsBefore, sent) << c.bytes;
        EXPECT_EQ(A().Outbox().Shared().MessageQueue.Count() - queuedBefore, sent ? 1 : 0) << c.bytes;
        if (c.outcome == tWindow4Contact::tSendResult::TooLong) {
            EXPECT_EQ(result.size, c.bytes);
        }
    }
    EXPECT_EQ(WindowB().SendTypedMessage(Typed("\n\n"), true).outcome, tWindow4Contact::tSendResult::Nothing)
        << "only empty lines";
}

TEST_F(MessageWindowsTest, EachDeliveryReportMarksItsOwnMessageInAnyOrder)
{
    KnowB();
    tSpy delivered(&Windows(), &tMessageWindows::delivered);
    std::vector<int32_t> ids;
    std::vector<int> headings;
    for (const char* text : {"one", "two", "three", "four"}) {
        // Each heading's item index is kept so its picture can be checked after the reports.
        headings.push_back(ViewB().ItemCount());
        ids.push_back(WindowB().SendTypedMessage(Typed(QString::fromLatin1(text)), false).id);
    }
    auto picture = [&](int message) { return ViewB().Items()[size_t(headings[size_t(message)])].text; };
    // A message is marked once its own record is on disk too.
    ASSERT_TRUE(test::WaitFor([&] { return A().History().QueueLength() == 0; }));
    QCoreApplication::processEvents();

    Report(ids[2], "Ok");
    // A TextIsSpam:0 refusal still marks the message banned; the ids 99999999 and -1 match no
    // message and mark nothing.
    Report(ids[0], "TextIsSpam:0");
    Report(99999999, "Ok");
    Report(-1, "Ok");
    Report(ids[2], "TextIsSpam:1");  // a second report for one message changes nothing

    EXPECT_EQ(picture(0), QLatin1String(kBannedPicture));
    EXPECT_EQ(picture(1), QStringLiteral("zIsent"));
    EXPECT_EQ(picture(2), QLatin1String(kDeliveredPicture));
    EXPECT_EQ(picture(3), QStringLiteral("zIsent"));
    ASSERT_GE(delivered.count(), 2);
    // Argument 2 of delivered tells whether it was a refusal: false for the Ok on ids[2], true for
    // ids[0].
    EXPECT_EQ(delivered[0][1].toInt(), ids[2]);
    EXPECT_FALSE(delivered[0][2].toBool());
    EXPECT_EQ(delivered[1][1].toInt(), ids[0]);
    EXPECT_TRUE(delivered[1][2].toBool());
    // A report that marks nothing tells nothing either, whatever it says.
    EXPECT_TRUE(a_->frontend.serviceMessages.isEmpty());
    // Only a refusal that says so tells the user the contact blocks him.
    Report(ids[3], "TextIsSpam:1");
    EXPECT_EQ(picture(3), QLatin1String(kBannedPicture));
    EXPECT_EQ(a_->frontend.serviceMessages, QStringList{"Заблокированно сообщение для контакта 'user3'"});

    WindowB().ClearConversation();
    // Clearing forgot the waiting headings, so this report for ids[1] finds nothing to mark.
    Report(ids[1], "Ok");
    EXPECT_EQ(delivered.count(), 3) << "a cleared conversation has nothing to mark";
    const int32_t later = WindowB().SendTypedMessage(Typed("five"), false).id;
    Report(later, "Ok");
    // Marked at once, or as soon as its own record is on disk.
    EXPECT_TRUE(test::WaitFor([&] { return ViewB().Items()[0].text == QLatin1String(kDeliveredPicture); }));
}

TEST_F(MessageWindowsTest, TypingNoticesFollowTheirRules)
{
    tSpy shown(&Windows(), &tMessageWindows::typingShown);
    // B is not a contact yet.
    Typing();
    EXPECT_EQ(shown.count(), 0) << "a stranger's typing shows nothing";

    KnowB();
    Typing();
    EXPECT_EQ(views_.notices, std::vector<int32_t>{UidB()}) << "no window: the notice";

    // Dismissed nine minutes 59 seconds ago, which is still inside the ten minutes.
    ContactB().TypingNoticeClosed = ToDateTime(A().Clock().Now().addSecs(-9 * 60 - 59));
    Typing();
    EXPECT_EQ(views_.notices.size(), 1u) << "dismissed less than 10 minutes ago";
    // Exactly ten minutes ago allows the notice again.
    ContactB().TypingNoticeClosed = ToDateTime(A().Clock().Now().addSecs(-10 * 60));
    Typing();
    EXPECT_EQ(views_.notices.size(), 2u);

    ContactB().BanAnyNotices = true;
    Typing();
    EXPECT_EQ(views_.notices.size(), 2u) << "the contact's notices are banned";
    ContactB().BanAnyNotices = false;
    A().Settings().ShowNotice = false;
    Typing();
    EXPECT_EQ(views_.notices.size(), 2u) << "notices are off";

    // With the window shown, typing runs its animation instead of a notice, so the notice count
    // stays at two.
    Windows().OpenMessageWindow(UidB(), true);
    Typing();
    EXPECT_TRUE(WindowB().TypingAnimationRunning()) << "a shown window animates, notices off or not";
    const int before = int(shown.count());
    Typing();
    EXPECT_EQ(shown.count(), before) << "a running animation is left alone";
    EXPECT_EQ(views_.notices.size(), 2u);
}

TEST_F(MessageWindowsTest, TheUserTypingIsToldOnlyOverAnOpenConnectionWhileNoAnimationRuns)
{
    ListenOnB();
    KnowB();
    // There is no window connection yet, so the key press has nowhere to go.
    WindowB().KeyTyped();
    EXPECT_TRUE(A().Outbox().Shared().MessageQueue.IsEmpty()) << "without a connection nothing is sent or queued";
    ASSERT_TRUE(OpenB());
    auto typings = [&] {
        return std::count_if(arrived_.begin(), arrived_.end(),
                             [](const QByteArray& p) { return p.endsWith(":Typing"); });
    };

    // The first key press over the open connection sends one Typing line.
    WindowB().KeyTyped();
    ASSERT_TRUE(WaitFor([&] { return typings() == 1; }));
    WindowB().SetTypingReport(false);
    WindowB().KeyTyped();
    WindowB().SetTypingReport(true);
    WindowB().StartTypingIndicator();
    WindowB().KeyTyped();
    // After StopTimers the next key press is reported, which is the second Typing line counted
    // below.
    WindowB().StopTimers();
    WindowB().KeyTyped();
    // A message after them on the same connection: once it is there, every
    // Typing line sent before it is there too.
    WindowB().SendTypedMessage(Typed("done"), false);
    ASSERT_TRUE(WaitFor([&] { return !arrived_.empty() && arrived_.back().contains(":TextMessage:"); }));
    EXPECT_EQ(typings(), 2) << "switched off, and while the contact's typing showed, nothing went";
}

TEST_F(MessageWindowsTest, AWindowOpensWithoutWaitingAndItsMessagesLeaveOverItsConnection)
{
    ListenOnB();
    KnowB(tStatusesOnline::Offline);
    tSpy opened(&Windows(), &tMessageWindows::connectionOpened);
    ASSERT_TRUE(Windows().OpenMessageWindow(UidB(), true));
    // OpenMessageWindow returns before the connect ends: the window connection already exists and
    // is still connecting.
    const tWindowConnection* connection = A().Outbox().WindowConnection(UidB());
    ASSERT_NE(connection, nullptr);
    EXPECT_TRUE(connection->IsConnecting()) << "the attempt goes on in the event loop";
    EXPECT_TRUE(WindowB().View().IsShown());
    ASSERT_TRUE(WaitFor([&] { return opened.count() == 1; }));
    EXPECT_TRUE(opened[0][1].toBool());
    // An off-line contact hears of us over the new connection.
    ASSERT_TRUE(WaitFor([&] { return !arrived_.empty(); }));
    // The first line on the new connection to an off-line contact is a Welcome.
    EXPECT_TRUE(arrived_[0].contains(":Welcome:"));

    const int32_t id = WindowB().SendTypedMessage(Typed("hello"), false).id;
    ASSERT_TRUE(WaitFor([&] { return arrived_.size() == 2; }));
    EXPECT_EQ(IdOf(arrived_[1]), id);
    // The message went straight over the window connection, so the queue stays empty.
    EXPECT_TRUE(A().Outbox().Shared().MessageQueue.IsEmpty());

    Windows().CloseMessageWindow(UidB());
    EXPECT_FALSE(WindowB().View().IsShown());
    // Closing the window also removes its connection.
    EXPECT_EQ(A().Outbox().WindowConnection(UidB()), nullptr);
}

TEST_F(MessageWindowsTest, AContactThatCannotBeReachedGoesOffLine)
{
    KnowB(tStatusesOnline::Busy);  // B does not listen
    tSpy opened(&Windows(), &tMessageWindows::connectionOpened);
    // A's clock is moved an hour ahead, so LastSeen must take the time of the failed attempt to
    // pass the check below.
    a_->clock->Advance(3600);
    ASSERT_TRUE(Windows().OpenMessageWindow(UidB(), true));
    ASSERT_TRUE(WaitFor([&] { return opened.count() == 1; }));
    EXPECT_FALSE(opened[0][1].toBool());
    EXPECT_EQ(ContactB().Status, tStatusesOnline::Offline);
    EXPECT_EQ(FromDateTime(ContactB().LastSeen), A().Clock().Now());
}

TEST_F(MessageWindowsTest, AConnectionWhosePeerRestartedIsNoticedBeforeWriting)
{
    // A bare listener on B's address lets the test accept the connection and then drop it by hand.
    tSocket listener = ListenTcp("127.0.0.3", port_);
    ASSERT_TRUE(listener.IsOpen());
    KnowB();
    tSpy opened(&Windows(), &tMessageWindows::connectionOpened);
    ASSERT_TRUE(Windows().OpenMessageWindow(UidB(), true));
    ASSERT_TRUE(WaitFor([&] { return opened.count() == 1; }));
    tSocket accepted(::accept(listener.Fd(), nullptr, nullptr));
    ASSERT_TRUE(accepted.IsOpen());
    accepted.Close();  // the peer went away
    listener.Close();
    // A notices the closed peer by itself, before it writes anything.
    ASSERT_TRUE(WaitFor([&] { return A().Outbox().WindowConnection(UidB())->PeerGone(); }));

    // A direct Ok for B: with the peer gone, it must be queued and not written.
    A().Outbox().SendNetMessage(tNetMessage::Ok, tSendMode::Direct, tQueueId::Message, 22222222, UidB(), {},
                                "127.0.0.3");
    const auto queued = A().Outbox().Shared().MessageQueue.Snapshot();
    ASSERT_EQ(queued.size(), 1u) << "the line was not written into a dead connection but queued";
    EXPECT_TRUE(queued[0].line.endsWith(":22222222:30000002:Ok"));
    // The dead connection has been closed along the way.
    EXPECT_FALSE(A().Outbox().WindowConnection(UidB())->IsOpen());
}

TEST_F(MessageWindowsTest, ReadingAWindowMarksItsGroupAndTheFlashingEnds)
{
    KnowB();
    tWindow4Contact& window = WindowB();
    const int group = A().Contacts().GroupOf(a_->Find(UidB()));
    window.SetUnread(true);
    window.StartFlashing();
    // MarkUnreadGroups sets the unread flag of the contact's group and returns the unread window.
    ASSERT_EQ(Windows().MarkUnreadGroups(), &window);
    EXPECT_TRUE(A().Contacts().GroupTable[size_t(group)].HasUnread);
    // Each tick alternates the tray picture with the long and short period.
    ASSERT_TRUE(WaitFor([&] { return window.FlashInterval() == tWindow4Contact::kFlashAlternateMs; }));
    ASSERT_TRUE(WaitFor([&] { return window.FlashInterval() == tWindow4Contact::kFlashPeriodMs; }));

    window.Seen();
    EXPECT_FALSE(window.Unread());
    EXPECT_FALSE(window.Flashing());
    EXPECT_FALSE(A().Contacts().GroupTable[size_t(group)].HasUnread);
    EXPECT_EQ(Windows().MarkUnreadGroups(), nullptr);
}

TEST_F(MessageWindowsTest, TheWindowFileKeepsTheSwitchesAcrossSessions)
{
    KnowB(tStatusesOnline::Offline);
    WindowB().SetCompact(true);
    WindowB().SetTypingReport(false);
    // Leaving closes the windows and saves their switches to the WindowPlaces file read below.
    A().AnnounceDeparture();
    EXPECT_FALSE(WindowB().View().IsShown());

    const tWindowPlace place =
        LoadWindowPlace(A().Folders().UserFile(A().OwnUid(), tUserFileKind::WindowPlaces), UidB());
    EXPECT_TRUE(place.Compact);
    EXPECT_FALSE(place.Typing);
    // Spelling was never switched on, so it reads back off.
    EXPECT_FALSE(place.Spelling);
}

TEST_F(MessageWindowsTest, ANewWindowShowsTheLastMessagesAndQuotesTheContactsLast)
{
    KnowB();
    QDir().mkpath(A().Folders().HistoryFolder(A().OwnUid()));
    tHistory history(A().Folders(), A().OwnUid(), "0123456789abcdef", A().Clock(), A().Log(), a_->frontend);
    const QDateTime now = A().Clock().Now();
    // Two entries: the contact's message with a link, then the own answer.
    ASSERT_TRUE(history.WriteHistoryEntry(tHistoryKind::Contact, UidB(), "\x02http://a.b/c\x02 hi", now));
    ASSERT_TRUE(history.WriteHistoryEntry(tHistoryKind::Own, UidB(), "answer", now));
    Windows().SetHistory(&history);

    // The window made after the history is installed shows both entries.
    EXPECT_TRUE(ViewB().PlainText().contains(QStringLiteral("answer")));
    EXPECT_TRUE(ViewB().PlainText().contains(QStringLiteral("http://a.b/c hi")));
    // The quote source is the contact's last message and not the later own answer, kept with its
    // markup; Quotation renders it with "> ".
    EXPECT_EQ(WindowB().QuoteSource(), QByteArray("\x02http://a.b/c\x02 hi"));
    EXPECT_EQ(WindowB().Quotation(), QStringLiteral("> http://a.b/c hi\n"));
}

TEST(TypingAnimation, EndsWhenTheKeyPressIsFarAndLightsAtMostOneLetter)
{
    tRandom random(7);
    const QString text = QStringLiteral("Контакт пишет... и ещё дольше двадцати букв");
    const struct {
        int nowMs, lastKeyMs;
        bool goesOn;
    } cases[] = {{430, 0, true}, {431, 0, false}, {999, 570, true}, {100, 531, false}, {0, 0, true}};
    for (const auto& c : cases) {
        tTypingAnimation animation;
        EXPECT_EQ(animation.Tick(c.nowMs, c.lastKeyMs, text, random), c.goesOn) << c.nowMs << " " << c.lastKeyMs;
    }

    tTypingAnimation animation;
    std::vector<bool> before;
    int lit = 0;
    // 200 ticks with a seeded random: at most one letter is white at a time, a white letter is
    // dark on the next tick, and at least one tick lights a letter.
    for (int tick = 0; tick < 200; ++tick) {
        ASSERT_TRUE(animation.Tick(0, 0, text, random));
        const std::vector<bool>& white = animation.White();
        ASSERT_EQ(white.size(), size_t(text.size())) << "every letter keeps a state, however long the text";
        int now = 0;
        for (size_t i = 0; i < white.size(); ++i) {
            now += white[i];
            if (!before.empty() && before[i]) {
                EXPECT_FALSE(white[i]) << "a white letter goes dark at once";
            }
        }
        EXPECT_LE(now, 1);
        lit += now;
        before = white;
    }
    EXPECT_GT(lit, 0);
}

TEST(TypingAnimation, ADismissedNoticeStaysAwayForTenWholeMinutes)
{
    const QDateTime now(QDate(2026, 3, 10), QTime(10, 20, 0));
    const struct {
        tDateTime closed;
        bool allowed;
    } cases[] = {{kNoDate, true},
                 {ToDateTime(now.addSecs(-600)), true},
                 {ToDateTime(now.addSecs(-599)), false},
                 {ToDateTime(now), false},
                 {ToDateTime(now.addSecs(3600)), false}};
    for (const auto& c : cases) EXPECT_EQ(TypingNoticeAllowed(now, c.closed), c.allowed) << c.closed;
}

}  // namespace
}  // namespace kestrava
