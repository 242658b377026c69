/*
 * Tests how arriving messages are handled, from the pure decision tables up to a whole session.
 * The first tests call the arrival presentation table, the spam filter and the settings loader
 * directly, one row per case. The ReceiptTest fixture builds one workstation, A, and makes contact
 * B known to it. It feeds raw network lines from B into A's dispatcher and then inspects what A
 * stored, showed, sounded and queued. Most session tests call Dispatch and then Settle, because
 * the tests show that A's answer is queued only after the history writer has stored the message.
 */
#include "app/SettingsFile.h"
#include "base/Base64.h"
#include "base/Cp1251.h"
#include "base/Fields.h"
#include "base/Uid.h"
#include "contacts/ContactSettings.h"
#include "messaging/ArrivalPresentation.h"
#include "messaging/History.h"
#include "messaging/Receipt.h"
#include "messaging/ServiceMessages.h"
#include "messaging/SpamFilter.h"
#include "support/Wait.h"
#include "support/Workstation.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QVariant>

namespace kestrava {
namespace {

using test::tWorkstation;
using A = tArrivalAction;
using M = tShowArrivedMessage;

// --- the presentation, as one table ------------------------------------------------

TEST(ArrivalPresentation, MessageWindowByModeAndWindowState)
{
    // Row order follows PresentArrival's input order: mode, shown, minimized, locked,
    // temporarySound, soundOn. Then come the expected action, whether to sound, and whether to
    // clear the window's temporary sound switch.
    struct tCase {
        M mode;
        bool shown, minimized, locked, temporarySound, soundOn;
        A action;
        bool sound, clearSound;
    };
    // Example from the second row: smOverAll with a shown but minimized window and temporarySound
    // false gives ToFront and no sound, even though soundOn is true.
    const tCase cases[] = {
        // visible windows: the window's own sound switch decides the sound
        {M::smOverAll, true, false, false, true, false, A::ToFront, true, false},
        {M::smOverAll, true, true, false, false, true, A::ToFront, false, false},
        {M::smOnTaskBar, true, false, false, false, true, A::None, false, false},
        {M::smOnTaskBar, true, true, false, true, true, A::FlashForward, true, false},
        {M::smAllInTray, true, false, false, true, true, A::None, true, false},
        // hidden windows: SoundOn decides, and each mode has its way
        {M::smOverAll, false, false, false, false, true, A::OverAll, true, true},
        {M::smOnTaskBar, false, false, false, true, false, A::OnTaskBar, false, true},
        {M::smOneInTray, false, false, false, true, true, A::MainTrayFlash, true, true},
        {M::smAllInTray, false, false, false, true, true, A::OwnTrayFlash, true, true},
        {M::smAllUnFlash, false, false, false, true, true, A::OwnTrayStill, true, true},
        // locked: only the main tray icon, whatever the mode
        {M::smOverAll, false, false, true, true, true, A::MainTrayFlash, true, true},
        {M::smAllUnFlash, false, false, true, true, false, A::MainTrayFlash, false, true},
        // a visible window is not hidden by the lock
        {M::smOnTaskBar, true, true, true, true, true, A::FlashForward, true, false},
    };
    for (const tCase& c : cases) {
        const tArrivalPresentation p =
            PresentArrival({c.mode, c.shown, c.minimized, c.locked, c.temporarySound, c.soundOn});
        // Names the failing row in the gtest output, since the loop would otherwise report every
        // failure at the same lines.
        SCOPED_TRACE(QStringLiteral("mode %1 shown %2 minimized %3 locked %4")
                         .arg(int(c.mode))
                         .arg(c.shown)
                         .arg(c.minimized)
                         .arg(c.locked)
                         .toStdString());
        // On failure, prints the action's name rather than a bare number.
        EXPECT_EQ(p.action, c.action) << ArrivalActionName(p.action).data();
        EXPECT_EQ(p.sound, c.sound);
        // In this table the switch is cleared only in rows with a hidden window.
        EXPECT_EQ(p.clearTemporarySound, c.clearSound);
    }
}

TEST(ArrivalPresentation, ServiceWindowByModeAndWindowState)
{
    // Only mode and window state are inputs here; service messages take no lock or sound inputs.
    struct tCase {
        M mode;
        bool shown, minimized;
        A action;
    };
    // A hidden window under smOneInTray gets OwnTrayFlash here, while a message gets
    // MainTrayFlash. A shown, unminimized smOneInTray window gets RaiseQuietly.
    const tCase cases[] = {
        {M::smOverAll, true, true, A::ToFront},          {M::smOnTaskBar, true, true, A::FlashForward},
        {M::smOneInTray, true, false, A::RaiseQuietly},  {M::smOverAll, false, false, A::OverAll},
        {M::smOnTaskBar, false, false, A::OnTaskBar},    {M::smOneInTray, false, false, A::OwnTrayFlash},
        {M::smAllInTray, false, false, A::OwnTrayFlash}, {M::smAllUnFlash, false, false, A::OwnTrayStill},
    };
    // PresentServiceMessage returns only an action, so the row's action is the only thing checked.
    for (const tCase& c : cases)
        EXPECT_EQ(PresentServiceMessage(c.mode, c.shown, c.minimized), c.action) << int(c.mode) << c.shown;
}

// --- the spam filter ---------------------------------------------------------------

TEST(SpamFilter, FindsListedWordsFoldingOnlyLatinLetters)
{
    // Each row gives the listed words, case sensitivity and text, then whether it is spam and
    // which listed word is named.
    struct tCase {
        QStringList words;
        bool caseSensitive;
        QString text;
        bool spam;
        QString found;
    };
    // The first row shows the folding rule: a lowercase Cyrillic word does not match its uppercase
    // form, while "viagra" matches "VIAGRA" when case is ignored. The empty listed word never
    // matches. In the last two rows, " ab " is missed in "xabx cd ab" because no blank follows the
    // final "ab". In "cd ab " the listed order wins, so " ab " is named.
    const tCase cases[] = {
        {{QStringLiteral("реклама")}, false, QStringLiteral("РЕКЛАМА тут"), false, {}},
        {{QStringLiteral("реклама")}, false, QStringLiteral("тут реклама"), true, QStringLiteral("реклама")},
        {{QStringLiteral("viagra")}, false, QStringLiteral("buy VIAGRA"), true, QStringLiteral("viagra")},
        {{QStringLiteral("viagra")}, true, QStringLiteral("buy VIAGRA"), false, {}},
        {{QString()}, false, QStringLiteral("anything"), false, {}},
        // blanks belong to the word
        {{QStringLiteral(" ab "), QStringLiteral("cd")},
         false,
         QStringLiteral("xabx cd ab"),
         true,
         QStringLiteral("cd")},
        // the first word of the list that is found is named, wherever it stands
        {{QStringLiteral(" ab "), QStringLiteral("cd")}, false, QStringLiteral("cd ab "), true, QStringLiteral(" ab ")},
    };
    for (const tCase& c : cases) {
        tContactSettings settings;
        // The list is stored the way settings hold it: words joined with CRLF, converted to
        // CP1251, then Base64.
        settings.SpamList = EncodeBase64(ToCp1251(c.words.join(QStringLiteral("\r\n"))));
        settings.SpamCaseSensitive = c.caseSensitive;
        // The verdict's notifySender is expected to follow this flag whether or not a word was
        // found.
        settings.NoticeContactAboutBan = true;
        const tSpamVerdict verdict = IsSpam(settings, ToCp1251(c.text));
        EXPECT_EQ(verdict.spam, c.spam) << c.text.toStdString();
        EXPECT_EQ(FromCp1251(verdict.word), c.found) << c.text.toStdString();
        EXPECT_TRUE(verdict.notifySender);
    }
}

// --- run-time settings ----------------------------------------------------------------

TEST(SetUserSetting, TakesKeysAsTheFileWritesThem)
{
    // IdleForNA starts at 30 in a fresh tSettings, which the last check relies on.
    tSettings s;
    // Section names match without regard to case ("statuses" and "Statuses" both work), but keys
    // must match exactly, as the refused "idleforaway" shows.
    EXPECT_TRUE(SetUserSetting(s, "statuses", "HasResponseWithStatus", "1"));
    EXPECT_TRUE(s.HasResponseWithStatus);
    // String values arrive Base64 over CP1251 and are stored decoded.
    EXPECT_TRUE(SetUserSetting(s, "Statuses", "ResponseWithStatus1", EncodeBase64(ToCp1251(QStringLiteral("Нет")))));
    EXPECT_EQ(s.ResponseWithStatus1, QStringLiteral("Нет"));
    EXPECT_TRUE(SetUserSetting(s, "MessagesWindow", "ShowArrivedMessage", "smAllUnFlash"));
    EXPECT_EQ(s.ShowArrivedMessage, M::smAllUnFlash);
    // Numbers may be hexadecimal: "0x10" becomes 16.
    EXPECT_TRUE(SetUserSetting(s, "MainForm", "IdleForAway", "0x10"));
    EXPECT_EQ(s.IdleForAway, 16);
    // refused: unknown key, wrong section, a key matched exactly, a bad value
    EXPECT_FALSE(SetUserSetting(s, "MainForm", "NoSuchKey", "1"));
    EXPECT_FALSE(SetUserSetting(s, "Net", "IdleForAway", "1"));
    EXPECT_FALSE(SetUserSetting(s, "MainForm", "idleforaway", "1"));
    // A value that does not parse is refused and leaves the field unchanged at 30.
    EXPECT_FALSE(SetUserSetting(s, "MainForm", "IdleForNA", "many"));
    // Enum values are given by name, and an unknown name is refused.
    EXPECT_FALSE(SetUserSetting(s, "MessagesWindow", "ShowArrivedMessage", "smNowhere"));
    EXPECT_EQ(s.IdleForNA, 30);
}

// --- the receipt in a session ------------------------------------------------------------

class tStepIdle final : public tIdleSource {
public:
    // Lets a test set the idle time directly; Presence().IdleStep() then acts on it.
    uint32_t IdleSeconds() override { return seconds; }
    uint32_t seconds = 0;
};

class ReceiptTest : public ::testing::Test {
protected:
    // B's uid. Each line built by Dispatch carries it as the sender unless a test passes another.
    static constexpr int32_t kUidB = 30000003;

    void SetUp() override
    {
        // idle_ is declared before a_, so it is destroyed after the workstation that holds a
        // pointer to it.
        a_ = std::make_unique<tWorkstation>(tWorkstation::tOptions{.host = 2, .port = 1, .idle = &idle_});
        KnowB();
    }

    tSession& S() { return *a_->session; }
    void KnowB()
    {
        // B's address matches the source address that Dispatch passes, so lines appear to come
        // from B's host.
        S().Contacts().PlaceContact(kUidB, "user3", "Office", "127.0.0.3", true, "General");
        S().Contacts().SetStatus(a_->Find(kUidB), tStatusesOnline::Online);
        // Lets queued signals from placing B and setting its status arrive before a test starts.
        QCoreApplication::processEvents();
    }
    // A line from B as A's dispatcher gets it, and what it stores written.
    void FromB(int32_t id, const QByteArray& rest, int32_t sender = kUidB)
    {
        Dispatch(id, rest, sender);
        Settle();
    }
    void Dispatch(int32_t id, const QByteArray& rest, int32_t sender = kUidB)
    {
        // Builds "ownUid:id:sender:rest". For example, id 4242 with rest "TextMessage:..." gives
        // "<own>:4242:30000003:TextMessage:...".
        S().Dispatcher().DispatchNetMessage(QByteArray::number(S().OwnUid()) + ':' + QByteArray::number(id) + ':' +
                                                QByteArray::number(sender) + ':' + rest,
                                            "127.0.0.3");
    }
    // The history writer is done, and its answers have reached the receipt.
    void Settle()
    {
        // Waits until the history writer's queue is empty; processEvents then delivers the
        // writer's results to the receipt so it can answer.
        EXPECT_TRUE(test::WaitFor([&] { return S().History().QueueLength() == 0; }));
        QCoreApplication::processEvents();
    }
    // The records of a history file.
    size_t Records(int32_t number) { return S().History().ReadHistory(number, tHistoryMode::All).records.size(); }
    void Text(int32_t id, const QString& text, int32_t sender = kUidB)
    {
        // Text goes out as CP1251 bytes in Base64, the same encoding the settings and the spam
        // filter use.
        FromB(id, "TextMessage:" + EncodeBase64(ToCp1251(text)), sender);
    }
    // The queued lines of a command, as "id:arguments".
    QStringList Queued(const QByteArray& command, tQueueId queue = tQueueId::Message)
    {
        // Reads the outbox queue without removing anything, so repeated calls see the same lines.
        QStringList lines;
        for (const ConnectList& r : S().Outbox().Shared().Queue(queue).Snapshot()) {
            QByteArray rest = r.line;
            // Skips the first field, keeps the id, skips the sender and compares the command.
            // Whatever remains is the arguments. For example, a queued "Ok" for id 4242 yields
            // "4242:", and a spam refusal for id 78 yields "78:1".
            NextField(rest);
            const QByteArray id = NextField(rest);
            NextField(rest);
            if (NextField(rest) == command) lines << QString::fromLatin1(id + ':' + rest);
        }
        return lines;
    }
    // May return null when A has no window for B; callers assert on it before using ViewB.
    tWindow4Contact* WindowB() { return S().MessageWindows().Window(kUidB); }
    // A reference dynamic_cast throws std::bad_cast if the view is not a tRecordedView.
    tRecordedView& ViewB() { return dynamic_cast<tRecordedView&>(WindowB()->View()); }
    void SetSpam(bool tellContact, bool tellMe)
    {
        // Starts from B's current settings so that only the spam fields change.
        tContactSettings settings = S().ContactSettings().Settings(kUidB);
        settings.CheckSpam = true;
        settings.SpamList = SpamListOf({QStringLiteral("купи")});
        settings.NoticeContactAboutBan = tellContact;
        settings.NoticeUserAboutBan = tellMe;
        // ASSERT_NE here returns only from this helper, not from the calling test.
        ASSERT_NE(S().ContactSettings().Save(kUidB, settings), tContactSettingsFile::tSaved::Failed);
    }

    tStepIdle idle_;
    std::unique_ptr<tWorkstation> a_;
};

TEST_F(ReceiptTest, AMessageIsStoredShownUnreadSoundedAndAnsweredOkWithItsId)
{
    // With a hidden window this mode maps to OnTaskBar, so the window is expected to be shown
    // minimized and flashing.
    S().Settings().ShowArrivedMessage = M::smOnTaskBar;
    QList<QVariantList> received;
    // Records each messageReceived emission so the id can be checked against the one that was
    // sent.
    QObject::connect(&S().Receipt(), &tReceipt::messageReceived, [&](int32_t uid, int32_t id, const QByteArray& text) {
        received.push_back(QVariantList{uid, id, text});
    });

    Text(4242, QStringLiteral("Привет"));

    // A plain acknowledgement echoes the id and carries no arguments.
    EXPECT_EQ(Queued("Ok"), QStringList{QStringLiteral("4242:")});
    EXPECT_EQ(Records(kUidB), 1u);
    ASSERT_NE(WindowB(), nullptr);
    EXPECT_TRUE(ViewB().IsShown());
    EXPECT_TRUE(ViewB().IsMinimized()) << "smOnTaskBar shows it minimized";
    EXPECT_TRUE(WindowB()->Unread());
    EXPECT_TRUE(WindowB()->Flashing());
    EXPECT_TRUE(ViewB().Recorder().PlainText().contains(QStringLiteral("Привет")));
    EXPECT_EQ(WindowB()->QuoteSource(), ToCp1251(QStringLiteral("Привет")));
    // Filtering on "Sound1 " with its trailing blank keeps names such as Sound10 from being
    // counted.
    EXPECT_TRUE(a_->frontend.sounds.filter(QStringLiteral("Sound1 ")).size() == 1);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0][1].toInt(), 4242);

    // SoundOn off: a hidden window's message is silent.
    S().MessageWindows().CloseMessageWindow(kUidB);
    // Per the table, a hidden window under smOnTaskBar with soundOn false plays no sound, so the
    // count stays at 1.
    S().Settings().SoundOn = false;
    Text(4243, QStringLiteral("Ещё"));
    EXPECT_EQ(a_->frontend.sounds.filter(QStringLiteral("Sound1 ")).size(), 1);
}

TEST_F(ReceiptTest, AVisibleWindowIsNotUnreadAndItsSoundSwitchDecides)
{
    // With the window already visible, the window's own temporary sound switch decides whether a
    // sound plays, not SoundOn.
    ASSERT_NE(S().MessageWindows().OpenMessageWindow(kUidB, true), nullptr);
    WindowB()->SetTemporarySound(false);
    Text(7, QStringLiteral("раз"));
    EXPECT_FALSE(WindowB()->Unread());
    EXPECT_TRUE(a_->frontend.sounds.filter(QStringLiteral("Sound1 ")).isEmpty());
    WindowB()->SetTemporarySound(true);
    Text(8, QStringLiteral("два"));
    EXPECT_EQ(a_->frontend.sounds.filter(QStringLiteral("Sound1 ")).size(), 1);
}

// Rows: smAllUnFlash shows a still tray icon and smAllInTray shows the message icon. smOneInTray
// and the locked case set no own icon (-1), leaving the main tray icon to flash.
TEST_F(ReceiptTest, TrayModesAndTheLockKeepTheWindowHiddenAndUnread)
{
    struct tCase {
        M mode;
        bool locked;
        int trayIcon;
    };
    const tCase cases[] = {{M::smAllUnFlash, false, kStillTrayIcon},
                           {M::smAllInTray, false, kMessageTrayIcon},
                           {M::smOneInTray, false, -1},
                           {M::smOverAll, true, -1}};
    int32_t id = 100;
    for (const tCase& c : cases) {
        S().MessageWindows().CloseMessageWindow(kUidB);
        // The window object survives closing, so the previous row's tray icon and unread mark are
        // cleared before the next message.
        if (WindowB()) {
            ViewB().SetTrayIcon(tTrayAction::Delete, 0, {});
            WindowB()->SetUnread(false);
        }
        S().Settings().ShowArrivedMessage = c.mode;
        // Only the last row locks, so the lock does not leak into earlier rows.
        if (c.locked) S().Presence().Lock();
        Text(++id, QStringLiteral("x"));
        EXPECT_FALSE(ViewB().IsShown()) << int(c.mode);
        EXPECT_EQ(ViewB().TrayIcon(), c.trayIcon) << int(c.mode);
        EXPECT_TRUE(WindowB()->Unread()) << int(c.mode);
    }
}

TEST_F(ReceiptTest, SpamIsRefusedWithTheSenderFlagAndNothingStoredOrShown)
{
    struct tCase {
        bool tellContact, tellMe;
        QString answer;
    };
    // The refusal's argument is "1" or "0" and follows NoticeContactAboutBan.
    const tCase cases[] = {{true, true, QStringLiteral("1")}, {false, false, QStringLiteral("0")}};
    int32_t id = 500;
    for (const tCase& c : cases) {
        // Counts service history before each row, since every row may add to it.
        const size_t service = Records(ServiceHistoryNumber);
        SetSpam(c.tellContact, c.tellMe);
        a_->frontend.serviceMessages.clear();
        ++id;
        Text(id, QStringLiteral("Купи слона: купи!"));
        // A refused message gets TextIsSpam instead of Ok.
        EXPECT_TRUE(Queued("Ok").isEmpty());
        EXPECT_TRUE(Queued("TextIsSpam").contains(QString::number(id) + u':' + c.answer));
        Settle();
        // Only the service notice is logged, and only when NoticeUserAboutBan is set; B's own
        // history stays empty.
        EXPECT_EQ(Records(ServiceHistoryNumber) - service, c.tellMe ? 1u : 0u) << "only the service message is logged";
        EXPECT_EQ(Records(kUidB), 0u);
        EXPECT_EQ(WindowB(), nullptr);
        if (c.tellMe) {
            ASSERT_EQ(a_->frontend.serviceMessages.size(), 1);
            EXPECT_TRUE(
                a_->frontend.serviceMessages[0].contains(QStringLiteral("Блокирован спам от контакта 'user3'.") +
                                                         QChar(31) + QStringLiteral("Спам-слово: купи")));
        } else {
            EXPECT_TRUE(a_->frontend.serviceMessages.isEmpty());
        }
    }
    // The filter off: the same words pass.
    tContactSettings off = S().ContactSettings().Settings(kUidB);
    // With CheckSpam off, the same word passes and is acknowledged normally.
    off.CheckSpam = false;
    S().ContactSettings().Save(kUidB, off);
    Text(600, QStringLiteral("купи"));
    EXPECT_EQ(Queued("Ok"), QStringList{QStringLiteral("600:")});
}

TEST_F(ReceiptTest, AutomaticAnswerOnlyWhileIdleAndNeverToAnAutomaticAnswer)
{
    S().Settings().HasResponseWithStatus = true;
    S().Settings().ResponseWithStatus1 = QStringLiteral("Отошёл\r\nскоро буду");
    S().Settings().ResponseWithStatus2 = QStringLiteral("Нет на месте");
    // Automatic answers are queued as TextMessage lines with id -1. Their text is a fixed prefix
    // plus the response, in CP1251 and Base64.
    auto answers = [&] { return Queued("TextMessage"); };
    auto answer = [](const QString& text) {
        return QStringLiteral("-1:") +
               QString::fromLatin1(EncodeBase64(ToCp1251(QStringLiteral("АВТООТВЕТ: ") + text)));
    };

    Text(1, QStringLiteral("ты тут?"));
    EXPECT_TRUE(answers().isEmpty()) << "active: no answer";

    // Away chosen by hand does not trigger answers; only the automatic idle states do.
    S().Presence().ChooseStatus(tStatusesOnline::Away);
    Text(2, QStringLiteral("ты тут?"));
    EXPECT_TRUE(answers().isEmpty()) << "away by hand: no answer";
    S().Presence().ChooseStatus(tStatusesOnline::Online);

    // IdleForAway is in minutes, so the idle source reports it times 60 seconds before IdleStep
    // runs.
    idle_.seconds = uint32_t(S().Settings().IdleForAway) * 60;
    S().Presence().IdleStep();
    ASSERT_EQ(S().Presence().AutoAwayState(), tAutoAwayState::AutoAway);
    Text(3, QStringLiteral("ты тут?"));
    // The CRLF in the stored response is sent as QChar(31).
    EXPECT_EQ(answers(), QStringList{answer(QStringLiteral("Отошёл") + QChar(31) + QStringLiteral("скоро буду"))});
    // An incoming automatic answer (id -1 with the prefix) is not answered back, so two absent
    // users cannot loop.
    Text(-1, QStringLiteral("АВТООТВЕТ: меня тоже нет"));
    EXPECT_EQ(answers().size(), 1) << "an automatic answer is not answered: no loop";

    idle_.seconds = uint32_t(S().Settings().IdleForNA) * 60;
    S().Presence().IdleStep();
    // AutoNotAvailable answers with ResponseWithStatus2 instead of ResponseWithStatus1.
    ASSERT_EQ(S().Presence().AutoAwayState(), tAutoAwayState::AutoNotAvailable);
    Text(4, QStringLiteral("а теперь?"));
    EXPECT_EQ(answers().size(), 2);
    EXPECT_EQ(answers().last(), answer(QStringLiteral("Нет на месте")));

    S().Settings().ResponseWithStatus2.clear();
    Text(5, QStringLiteral("а теперь?"));
    EXPECT_EQ(answers().size(), 2) << "an empty answer is not sent";
    S().Settings().HasResponseWithStatus = false;
    S().Settings().ResponseWithStatus2 = QStringLiteral("x");
    Text(6, QStringLiteral("а теперь?"));
    EXPECT_EQ(answers().size(), 2) << "answers switched off";
    // Messages 1 to 6 were stored, which makes 6; the id -1 automatic answer was not.
    EXPECT_EQ(Records(kUidB), 6u) << "the automatic answer that arrived is not logged";
}

TEST_F(ReceiptTest, ADuplicateIsAnsweredAgainButNotShownStoredOrAnswered)
{
    S().Settings().HasResponseWithStatus = true;
    S().Settings().ResponseWithStatus1 = QStringLiteral("нет меня");
    idle_.seconds = uint32_t(S().Settings().IdleForAway) * 60;
    S().Presence().IdleStep();
    int duplicates = 0;
    // Counts duplicate emissions across the whole test, including the spam and id -1 parts.
    QObject::connect(&S().Receipt(), &tReceipt::duplicate, [&] { ++duplicates; });

    Text(77, QStringLiteral("один раз"));
    Text(77, QStringLiteral("один раз"));
    // Both copies get an Ok, but only one record, one automatic answer and one sound follow.
    EXPECT_EQ(Queued("Ok"), (QStringList{QStringLiteral("77:"), QStringLiteral("77:")}));
    EXPECT_EQ(duplicates, 1);
    EXPECT_EQ(Records(kUidB), 1u);
    EXPECT_EQ(Queued("TextMessage").size(), 1);
    EXPECT_EQ(a_->frontend.sounds.filter(QStringLiteral("Sound1 ")).size(), 1);

    // A refusal is repeated as a refusal.
    SetSpam(true, false);
    Text(78, QStringLiteral("купи"));
    Text(78, QStringLiteral("купи"));
    // The repeat of a refused message gets the same TextIsSpam:1 answer again.
    EXPECT_EQ(Queued("TextIsSpam"), (QStringList{QStringLiteral("78:1"), QStringLiteral("78:1")}));
    // Id -1 is never a duplicate.
    Text(-1, QStringLiteral("авто"));
    Text(-1, QStringLiteral("авто"));
    // Still 2: one duplicate for 77, one for 78, and none for the repeated id -1.
    EXPECT_EQ(duplicates, 2);
}

TEST_F(ReceiptTest, AMessageFromANonContactWaitsForTheHandshake)
{
    constexpr int32_t kStranger = 40000004;
    Text(901, QStringLiteral("я вернулся"), kStranger);
    Text(902, QStringLiteral("и ещё"), kStranger);
    // Lines from an unknown uid are held unacknowledged rather than stored.
    EXPECT_TRUE(Queued("Ok").isEmpty()) << "not acknowledged, so not lost";
    // Two held messages from the same stranger produce a single Welcome on the handshake queue.
    EXPECT_EQ(Queued("Welcome", tQueueId::Handshake).size(), 1) << "greeted once";
    EXPECT_EQ(S().Receipt().HeldCount(), 2u);
    EXPECT_EQ(Records(kStranger), 0u);

    S().Contacts().PlaceContact(kStranger, "user4", "Office", "127.0.0.3", true, "General");
    S().Contacts().SetStatus(a_->Find(kStranger), tStatusesOnline::Online);
    // Once the stranger is a known contact and online, the held lines are released and processed
    // in arrival order.
    ASSERT_TRUE(test::WaitFor([&] { return S().Receipt().HeldCount() == 0; }));
    ASSERT_TRUE(test::WaitFor([&] { return Queued("Ok").size() == 2; }));
    EXPECT_EQ(Queued("Ok"), (QStringList{QStringLiteral("901:"), QStringLiteral("902:")}));
    EXPECT_EQ(Records(kStranger), 2u);

    // The list is bounded: a flood of strangers keeps only the newest.
    for (int i = 0; i < int(tReceipt::kMaxHeld) + 10; ++i) Text(i + 1, QStringLiteral("x"), 50000000 + i);
    EXPECT_EQ(S().Receipt().HeldCount(), tReceipt::kMaxHeld);
}

TEST_F(ReceiptTest, BadTextsAreAcceptedWithoutHarm)
{
    // These bodies are empty text, a missing colon, text that is not Base64, and an extra field.
    // Each is still acknowledged and stored, which gives 4 and 4.
    const QByteArray bodies[] = {"TextMessage:", "TextMessage", "TextMessage:@@@not base64@@@",
                                 "TextMessage:Zm9v:extra"};
    int32_t id = 300;
    for (const QByteArray& body : bodies) FromB(++id, body);
    EXPECT_EQ(Queued("Ok").size(), 4);
    EXPECT_EQ(Records(kUidB), 4u);
}

TEST_F(ReceiptTest, ReportsMarkOnlyOurOwnMessagesByTheirIds)
{
    tWindow4Contact* window = S().MessageWindows().WindowFor(kUidB);
    ASSERT_NE(window, nullptr);
    // SendMessageText returns the id of the outgoing message, and reports from B are matched
    // against it.
    const int32_t first = window->SendMessageText("first");
    const int32_t second = window->SendMessageText("second");
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);

    // A report for an id A never sent, and an Ok with id -1, change nothing.
    FromB(123456, "TextIsSpam:1");  // forged: no such id
    FromB(-1, "Ok");
    EXPECT_EQ(window->PendingDeliveries(), 2);
    EXPECT_TRUE(a_->frontend.serviceMessages.isEmpty());

    // After the matching reports, nothing is pending, the view shows one delivered and one banned
    // picture, and one service notice names B.
    FromB(second, "TextIsSpam:1");
    FromB(first, "Ok");
    EXPECT_EQ(window->PendingDeliveries(), 0);
    const QStringList pictures = ViewB().Recorder().Lines().filter(QStringLiteral("picture"));
    EXPECT_TRUE(pictures.filter(QStringLiteral("zMessageDelivered")).size() == 1);
    EXPECT_TRUE(pictures.filter(QStringLiteral("zMessageBanned")).size() == 1);
    EXPECT_EQ(a_->frontend.serviceMessages,
              QStringList{QStringLiteral("Заблокированно сообщение для контакта 'user3'")});
    // Repeating a report for an id that is already settled adds no second notice.
    FromB(second, "TextIsSpam:1");
    EXPECT_EQ(a_->frontend.serviceMessages.size(), 1) << "a report comes once";
}

TEST_F(ReceiptTest, NothingIsShownOrAnsweredBeforeItIsStoredAndAReportWaitsForTheOwnRecord)
{
    tWindow4Contact* window = S().MessageWindows().WindowFor(kUidB);
    ASSERT_NE(window, nullptr);
    int32_t sent = 0;
    QList<int32_t> delivered;
    QObject::connect(&S().MessageWindows(), &tMessageWindows::delivered,
                     [&](int32_t, int32_t id, bool) { delivered << id; });
    {
        // The file is held elsewhere: neither record can be written yet.
        tHistoryFile holder;
        // Holding B's history file open for writing keeps the writer from storing anything until
        // this scope ends.
        ASSERT_EQ(holder.Open(S().History().FilePath(kUidB), tHistoryFile::tAccess::Write), tHistoryStatus::Ok);
        sent = window->SendMessageText("mine");
        ASSERT_NE(sent, 0);
        // The Ok for A's own message arrives before A's own record is stored, and the tests expect
        // it to wait.
        Dispatch(sent, "Ok");
        Dispatch(31, "TextMessage:" + EncodeBase64("theirs"));
        Dispatch(31, "TextMessage:" + EncodeBase64("theirs"));  // sent again meanwhile
        // The predicate is never true, so WaitFor runs until its limit of 100 and gives queued
        // work time to run.
        test::WaitFor([] { return false; }, 100);
        EXPECT_TRUE(delivered.isEmpty()) << "the report waits for the own record";
        EXPECT_EQ(window->PendingDeliveries(), 1);
        EXPECT_TRUE(Queued("Ok").isEmpty()) << "not stored, not answered";
        EXPECT_FALSE(ViewB().Recorder().PlainText().contains(QStringLiteral("theirs")));
    }
    Settle();
    // Once the file is released, the report is delivered once and each copy of id 31 is answered.
    // The text shows once, and two records exist: A's own message and B's.
    EXPECT_EQ(delivered, QList<int32_t>{sent});
    EXPECT_EQ(ViewB().Recorder().Lines().filter(QStringLiteral("zMessageDelivered")).size(), 1);
    EXPECT_EQ(Queued("Ok"), (QStringList{QStringLiteral("31:"), QStringLiteral("31:")})) << "each copy answered";
    EXPECT_EQ(ViewB().Recorder().PlainText().count(QStringLiteral("theirs")), 1);
    EXPECT_EQ(Records(kUidB), 2u);
}

TEST_F(ReceiptTest, ServiceMessagesAreAlwaysLoggedAndSoundAtMostOnceASecond)
{
    const size_t before = Records(ServiceHistoryNumber);
    // Passing false logs the message without showing it.
    S().Service().PostServiceMessage(QStringLiteral("только в журнал"), false);
    EXPECT_TRUE(a_->frontend.serviceMessages.isEmpty());
    Settle();
    EXPECT_EQ(Records(ServiceHistoryNumber) - before, 1u);

    for (int i = 0; i < 5; ++i) S().Service().PostServiceMessage(QStringLiteral("поток %1").arg(i), true);
    EXPECT_EQ(a_->frontend.serviceMessages.size(), 5);
    Settle();
    EXPECT_EQ(Records(ServiceHistoryNumber) - before, 6u);
    // Five messages in the same instant play only one Sound7.
    EXPECT_EQ(a_->frontend.sounds.filter(QStringLiteral("Sound7")).size(), 1);
    // Advancing the test clock by one unit lets the next service message sound again.
    a_->clock->Advance(1);
    S().Service().PostServiceMessage(QStringLiteral("позже"), true);
    EXPECT_EQ(a_->frontend.sounds.filter(QStringLiteral("Sound7")).size(), 2);

    // The literal is split so that b and c are not read as part of the hex escapes; control
    // characters become blanks.
    EXPECT_EQ(ServiceName(QStringLiteral("a\x1f"
                                         "b\x02"
                                         "c")),
              QStringLiteral("a b c"));
}

TEST_F(ReceiptTest, AnecdotesShowByTheSettingAndTheAdministratorLogsTheSender)
{
    struct tCase {
        bool show, admin;
    };
    const tCase cases[] = {{true, false}, {false, true}, {true, true}, {false, false}};
    for (const tCase& c : cases) {
        const size_t service = Records(ServiceHistoryNumber);
        a_->frontend.sounds.clear();
        S().Settings().ShowAnecdote = c.show;
        // Setting SysAdmin to this computer's lowercased name makes A the administrator, and then
        // the anecdote's sender is logged to service history.
        S().Settings().SysAdmin = c.admin ? QString::fromLatin1(S().Presence().ComputerName().toLower()) : QString();
        QList<bool> shown;
        QString text;
        // The connection is kept and removed each row, so a previous row's lambda, which captures
        // that row's locals, is not called again.
        const auto connection = QObject::connect(&S().Service(), &tServiceMessages::anecdoteArrived,
                                                 [&](int32_t, const QString& t, bool s) {
                                                     shown << s;
                                                     text = t;
                                                 });
        // Anecdotes use id 0 and are not acknowledged, as the final check confirms.
        FromB(0, "Anecdote:" + EncodeBase64(ToCp1251(QStringLiteral("Штирлиц шёл"))));
        QObject::disconnect(connection);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0], c.show);
        EXPECT_EQ(text, QStringLiteral("Штирлиц шёл"));
        // Sound10 plays only when the anecdote is shown.
        EXPECT_EQ(a_->frontend.sounds.filter(QStringLiteral("Sound10")).size(), c.show ? 1 : 0);
        EXPECT_EQ(Records(ServiceHistoryNumber) - service, c.admin ? 1u : 0u);
    }
    EXPECT_TRUE(Queued("Ok").isEmpty()) << "an anecdote is not answered";
}

TEST_F(ReceiptTest, LinesThatGetNoAnswerAreNotAwaited)
{
    tNetShared& shared = S().Outbox().Shared();
    // Cleared so that only this test's lines are counted.
    shared.AwaitedAnswers.Clear();
    const QByteArray lines[] = {"30000003:-1:20000002:TextMessage:eA==", "30000003:55:20000002:TextIsSpam:1",
                                "30000003:56:20000002:Anecdote:eA==", "30000003:57:20000002:TextMessage:eA=="};
    // AddWaitAnswer keeps only lines that expect a reply. Of these four lines, the id -1 text, the
    // TextIsSpam report and the Anecdote are dropped, and only the id 57 text is awaited.
    for (const QByteArray& line : lines) AddWaitAnswer(shared, line, "127.0.0.3", "t");
    const auto awaited = shared.AwaitedAnswers.Snapshot();
    ASSERT_EQ(awaited.size(), 1u);
    EXPECT_EQ(awaited[0].line, lines[3]);
}

}  // namespace
}  // namespace kestrava
