// The history and the contacts file as two running sessions use them: a text
// received over a real socket lands in the receiver's history, readable with
// its key only; the exit writes what is queued; a deleted contact takes its
// history along; the contacts come back after a restart.
#include "base/Base64.h"
#include "base/Cp1251.h"
#include "base/Fields.h"
#include "messaging/History.h"
#include "support/Wait.h"
#include "support/Workstation.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTimer>

namespace kestrava {
namespace {

using test::tWorkstation;
using test::WaitFor;

class SessionStoresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        port_ = test::FreeLoopbackPort(3);
        ASSERT_NE(port_, 0);
        a_ = Make(2, "Анна", "Бухгалтерия");
        b_ = Make(3, "Борис", "Склад");
        for (tWorkstation* w : {a_.get(), b_.get()}) ASSERT_TRUE(w->session->Start());
        a_->Greet(*b_);
        ASSERT_TRUE(WaitFor([&] { return a_->Find(B()) >= 0 && b_->Find(A()) >= 0; }));
    }

    std::unique_ptr<tWorkstation> Make(int host, const char* name, const char* group)
    {
        return std::make_unique<tWorkstation>(tWorkstation::tOptions{.host = host,
                                                                     .port = port_,
                                                                     .name = ToCp1251(QString::fromUtf8(name)),
                                                                     .group = ToCp1251(QString::fromUtf8(group))});
    }

    // What the receipt of a text does with the history: the message as the
    // peer sent it, queued under the sender.
    void QueueReceivedTexts(tWorkstation& station)
    {
        tSession& session = *station.session;
        session.Dispatcher().On(tNetMessage::TextMessage, [&session](const tReceived& line) {
            QByteArray fields = line.fields;
            session.History().AddHistoryEntry(tHistoryKind::Contact, line.senderUid, DecodeBase64(NextField(fields)));
            return tHandled{};
        });
    }

    void SendText(tWorkstation& from, const tWorkstation& to, const QByteArray& text)
    {
        from.session->Outbox().SendNetMessage(tNetMessage::TextMessage, tSendMode::Queued, tQueueId::Message, 0,
                                              to.Uid(), text, to.address);
    }

    int32_t A() const { return a_->Uid(); }
    int32_t B() const { return b_->Uid(); }

    uint16_t port_ = 0;
    std::unique_ptr<tWorkstation> a_, b_;
};

TEST_F(SessionStoresTest, AReceivedTextIsInTheHistoryReadableWithTheUsersKeyOnly)
{
    QueueReceivedTexts(*b_);
    const QByteArray text = ToCp1251(QStringLiteral("Привет, склад!")) + '\x1f' + "\x02http://intranet\x02";
    SendText(*a_, *b_, text);

    // The history writer writes it; nothing asks for a flush.
    tHistory& history = b_->session->History();
    tHistoryRead read;
    ASSERT_TRUE(WaitFor([&] {
        read = history.ReadHistory(A(), tHistoryMode::All);
        return read.records.size() == 1;
    }));
    EXPECT_EQ(read.records[0].text, text);
    EXPECT_FALSE(read.records[0].own);
    EXPECT_EQ(read.records[0].sender, A());
    EXPECT_EQ(history.QueueLength(), 0u);

    // Under another key the same record is noise.
    tHistory stranger(b_->session->Folders(), B(), "another key 1234", b_->session->Clock(), b_->session->Log(),
                      b_->frontend);
    const tHistoryRead foreign = stranger.ReadHistory(A(), tHistoryMode::All);
    ASSERT_EQ(foreign.records.size(), 1u);
    EXPECT_NE(foreign.records[0].text, text);
}

TEST_F(SessionStoresTest, TheDepartureWritesWhatIsStillQueued)
{
    tSession& session = *b_->session;
    // Another program holds the file: the writer cannot write the record,
    // and the departure waits for the file rather than dropping it.
    ASSERT_TRUE(session.History().WriteHistoryEntry(tHistoryKind::Contact, A(), "earlier", b_->clock->Now()));
    auto holder = std::make_unique<tHistoryFile>();
    ASSERT_EQ(holder->Open(session.History().FilePath(A()), tHistoryFile::tAccess::Read), tHistoryStatus::Ok);
    ASSERT_TRUE(session.History().AddHistoryEntry(tHistoryKind::Own, A(), "acknowledged just before the exit"));
    QTimer::singleShot(300, [&holder] { holder.reset(); });
    session.AnnounceDeparture();
    EXPECT_EQ(session.History().QueueLength(), 0u);
    const tHistoryRead read = session.History().ReadHistory(A(), tHistoryMode::All);
    ASSERT_EQ(read.records.size(), 2u);
    EXPECT_TRUE(read.records[1].own);
    EXPECT_EQ(read.records[1].text, "acknowledged just before the exit");
}

TEST_F(SessionStoresTest, DeletingAContactTakesItsHistoryAndQueuedRecordsAlong)
{
    tSession& session = *b_->session;
    ASSERT_TRUE(session.History().WriteHistoryEntry(tHistoryKind::Contact, A(), "old", b_->clock->Now()));
    session.Supervisor().CatchIP_Timer().stop();
    ASSERT_TRUE(session.History().AddHistoryEntry(tHistoryKind::Contact, A(), "still queued"));
    const QString file = session.History().FilePath(A());
    ASSERT_TRUE(QFile::exists(file));

    // An on-line contact is not deleted; once it has left, it is.
    EXPECT_EQ(session.Contacts().File().DeleteContact(A()), tContactsFile::tDeleteOutcome::Online);
    session.Contacts().SetStatus(b_->Find(A()), tStatusesOnline::OffComp);
    EXPECT_EQ(session.Contacts().File().DeleteContact(A()), tContactsFile::tDeleteOutcome::Deleted);
    EXPECT_EQ(b_->Find(A()), -1);
    EXPECT_FALSE(QFile::exists(file));
    session.History().FlushNow();
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(SessionStoresTest, AContactAReloadDoesNotBringBackLosesItsWindowAndConnection)
{
    tSession& session = *b_->session;
    ASSERT_TRUE(session.Outbox().OpenWindowConnection(A()));
    // Arrived a moment ago, so not in the file yet: a reload loses it.
    const auto reload = session.Contacts().File().ReloadContacts(false);
    EXPECT_EQ(reload.vanished, std::vector<int32_t>{A()});
    EXPECT_EQ(session.Outbox().WindowConnection(A()), nullptr);
    EXPECT_EQ(b_->frontend.vanished, std::vector<int32_t>{A()});
}

TEST_F(SessionStoresTest, AContactTheOtherListLacksIsGreetedAndComesBack)
{
    tSession& session = *b_->session;
    // A single list of its own that does not know the contact yet.
    QFile single(session.Folders().UserFile(B(), tUserFileKind::SingleListContacts));
    ASSERT_TRUE(single.open(QIODevice::WriteOnly));
    single.close();
    const auto switched = session.SwitchShowGroups();
    EXPECT_FALSE(session.Settings().ShowGroups);
    EXPECT_EQ(switched.vanished, std::vector<int32_t>{A()});
    ASSERT_TRUE(WaitFor([&] { return b_->Find(A()) >= 0; }));
    const tContacts& contacts = session.Contacts();
    ASSERT_EQ(contacts.GroupTable.size(), 1u);
    EXPECT_EQ(contacts.GroupTable[0].GroupName, contacts.GeneralGroupName);
}

TEST_F(SessionStoresTest, ContactsComeBackAfterARestartWithNicksAndCollapsedGroups)
{
    tSession& session = *b_->session;
    tContacts& contacts = session.Contacts();
    const int contact = b_->Find(A());
    contacts.ContactTable[size_t(contact)].Nick = ToCp1251(QStringLiteral("Аня, бухгалтер"));
    const int group = contacts.GroupOf(contact);
    contacts.GroupTable[size_t(group)].GroupNick = ToCp1251(QStringLiteral("Счёт, деньги"));
    contacts.GroupTable[size_t(group)].Expanded = false;
    const QDateTime savedAt = b_->clock->Now();
    session.AnnounceDeparture();

    b_->Restart();
    ASSERT_TRUE(b_->session->Start());
    const tContacts& back = b_->session->Contacts();
    const int index = b_->Find(A());
    ASSERT_GE(index, 0);
    const tContact& c = back.ContactTable[size_t(index)];
    EXPECT_EQ(c.Name, ToCp1251(QStringLiteral("Анна")));
    EXPECT_EQ(c.Nick, ToCp1251(QStringLiteral("Аня, бухгалтер")));
    EXPECT_EQ(c.IP, a_->address);
    EXPECT_EQ(c.Status, tStatusesOnline::OffComp);
    // It was on-line when the file was written at the exit.
    EXPECT_EQ(FromDateTime(c.LastSeen),
              QDateTime(savedAt.date(), QTime(savedAt.time().hour(), savedAt.time().minute())));
    const tGroup& g = back.GroupTable[size_t(back.GroupOf(index))];
    EXPECT_EQ(g.GroupName, ToCp1251(QStringLiteral("Бухгалтерия")));
    EXPECT_EQ(g.GroupNick, ToCp1251(QStringLiteral("Счёт, деньги")));
    EXPECT_FALSE(g.Expanded);
    // The rows were built at login: the collapsed group shows its header only.
    EXPECT_EQ(b_->session->Contacts().List().RowCount(), 1);
}

}  // namespace
}  // namespace kestrava
