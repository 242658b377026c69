/*
 * Exercises one workstation's presence logic: automatic Away and NotAvailable from idle time, the
 * states idle detection must leave alone, and the sound played when a contact says GoodBye.
 * tFakeIdle reports whatever idle seconds a test sets. IdleFor stores them and runs IdleStep a
 * given number of times, and Announced reads and then clears the status queue, so each check sees
 * only the status lines sent since the previous one.
 */
#include "support/Workstation.h"

#include <gtest/gtest.h>
#include <span>

namespace kestrava {
namespace {

using test::tWorkstation;

class tFakeIdle final : public tIdleSource {
public:
    uint32_t IdleSeconds() override { return seconds; }
    uint32_t seconds = 0;
};

// A workstation with two on-line contacts and one off-line one; idle
// detection is stepped by hand like the supervision tick does.
class PresenceTest : public ::testing::Test {
protected:
    // idle_ is declared before station_, so it is built first and its address stays valid for as
    // long as the station holds it.
    PresenceTest() : station_({.host = 2, .port = 9754, .idle = &idle_})
    {
        for (auto [uid, status] :
             {std::pair{10000011, tStatusesOnline::Online}, std::pair{10000012, tStatusesOnline::Busy},
              std::pair{10000013, tStatusesOnline::Offline}}) {
            tContact c;
            c.UID = uid;
            c.IP = "127.0.0." + QByteArray::number(uid % 100);
            c.Status = status;
            S().Contacts().AddContact(c, -1);
        }
    }

    tSession& S() { return *station_.session; }
    void IdleFor(uint32_t seconds, int steps = 1)
    {
        idle_.seconds = seconds;
        for (int i = 0; i < steps; ++i) S().Presence().IdleStep(25);
    }
    // The states announced since the last call, one per ChangeStatus line
    // and address.
    QStringList Announced()
    {
        QStringList lines;
        for (const ConnectList& r : S().Outbox().Shared().StatusQueue.Snapshot())
            lines << QString::fromLatin1(r.address + " " + r.line.split(':')[4]);
        S().Outbox().Shared().StatusQueue.Clear();
        return lines;
    }

    tFakeIdle idle_;
    tWorkstation station_;
};

TEST_F(PresenceTest, IdleDetectionGoesAwayThenNotAvailableAndBackOnActivity)
{
    const QStringList none;
    auto toAll = [](const char* state) {
        return QStringList{QStringLiteral("127.0.0.11 ") + QLatin1String(state),
                           QStringLiteral("127.0.0.12 ") + QLatin1String(state)};
    };
    // 599 seconds is one short of the ten minutes that switch to Away at the next call; likewise
    // 1799 seconds ten times over leaves Away, and 1800 goes to NotAvailable.
    IdleFor(9 * 60 + 59);
    EXPECT_EQ(Announced(), none);
    IdleFor(10 * 60);
    EXPECT_EQ(S().Settings().StatusOnline, tStatusesOnline::Away);
    EXPECT_EQ(Announced(), toAll("Away"));
    IdleFor(29 * 60 + 59, 10);
    EXPECT_EQ(Announced(), none);
    IdleFor(30 * 60);
    EXPECT_EQ(S().Settings().StatusOnline, tStatusesOnline::NotAvailable);
    EXPECT_EQ(S().Presence().AutoAwayState(), tAutoAwayState::AutoNotAvailable);
    EXPECT_EQ(Announced(), toAll("NotAvailable"));
    // While idle, answers to probes carry the idle minutes.
    EXPECT_TRUE(S().Outbox().ComposePayload(tNetMessage::IamActive, 1, 0, {}).endsWith(":IamActive:30"));

    // Activity that breaks off does not count; a whole second does.
    IdleFor(0, 39);
    // One reading of a second idle breaks the run of zero readings, so the 39 before it do not
    // count; only at 591 do 40 zero readings follow one another, and that step restores Online.
    IdleFor(1);
    IdleFor(0, 39);
    EXPECT_EQ(Announced(), none);
    IdleFor(0);
    EXPECT_EQ(S().Settings().StatusOnline, tStatusesOnline::Online);
    EXPECT_EQ(Announced(), toAll("Online"));
    EXPECT_TRUE(S().Outbox().ComposePayload(tNetMessage::IamActive, 1, 0, {}).endsWith(":IamActive:0"));
}

TEST_F(PresenceTest, IdleDetectionLeavesChosenStatesAndTheLockAlone)
{
    S().Presence().ChooseStatus(tStatusesOnline::Busy);
    // Clears the announcement of the chosen state so later checks see only what idle detection
    // adds.
    Announced();
    IdleFor(3600);
    EXPECT_EQ(S().Settings().StatusOnline, tStatusesOnline::Busy);
    EXPECT_EQ(Announced(), QStringList());

    S().Presence().ChooseStatus(tStatusesOnline::Online);
    Announced();
    S().Presence().Lock();
    // Locking announces NotAvailable to both on-line contacts although the own status becomes
    // Locked, and idle steps then change nothing.
    EXPECT_EQ(Announced(),
              (QStringList{QStringLiteral("127.0.0.11 NotAvailable"), QStringLiteral("127.0.0.12 NotAvailable")}));
    IdleFor(3600);
    EXPECT_EQ(S().Settings().StatusOnline, tStatusesOnline::Locked);
    EXPECT_EQ(Announced(), QStringList());
    idle_.seconds = 0;
    S().Presence().Unlock();
    EXPECT_EQ(S().Settings().StatusOnline, tStatusesOnline::Online);
    EXPECT_EQ(Announced(), (QStringList{QStringLiteral("127.0.0.11 Online"), QStringLiteral("127.0.0.12 Online")}));
}

TEST_F(PresenceTest, ALimitOfZeroMinutesSwitchesTheStepOff)
{
    // With IdleForAway at 0, even two hours idle leave Online and send nothing.
    S().Settings().IdleForAway = 0;
    IdleFor(0, 100);
    IdleFor(7200);
    EXPECT_EQ(S().Settings().StatusOnline, tStatusesOnline::Online);
    EXPECT_EQ(Announced(), QStringList());
}

// A departing contact sounds when it is the selected one or when its own
// setting asks for it; either sound obeys the master switch.
TEST_F(PresenceTest, DepartureSoundsObeyTheMasterSwitch)
{
    tContactTable& table = S().Contacts();
    // A contact in a group, so that its row can be selected.
    constexpr int32_t kDan = 10000021;
    table.PlaceContact(kDan, "Dan", "Office", "127.0.0.21", true, "General");
    // Rebuilds the list so that the new contact has a row SelectTarget can find.
    S().Contacts().List().RebuildContactList();
    const struct {
        const char* name;
        bool selected;
        bool playOut;
        bool soundOn;
        int sounds;
    } cases[] = {
        {"selected", true, false, true, 1},        {"selected, sound off", true, false, false, 0},
        {"its own setting", false, true, true, 1}, {"its own setting, sound off", false, true, false, 0},
        {"neither", false, false, true, 0},
    };
    int id = 20000001;
    for (const auto& c : cases) {
        const int index = table.FindContactByUid(kDan);
        ASSERT_GE(index, 0) << c.name;
        // Each case resets the status to Online so that the GoodBye is a departure again.
        table.ContactTable[size_t(index)].Status = tStatusesOnline::Online;
        table.ContactTable[size_t(index)].PlayOut = c.playOut;
        // Clears any selection left from the previous case.
        S().Contacts().List().SelectRow(-1);
        if (c.selected) {
            const tListTarget target{.kind = tListTarget::tKind::Contact, .uid = kDan};
            ASSERT_TRUE(S().Contacts().List().SelectTarget(target)) << c.name;
        }
        S().Settings().SoundOn = c.soundOn;
        station_.frontend.sounds.clear();
        const QByteArray line = "0:" + QByteArray::number(id++) + ":" + QByteArray::number(kDan) + ":GoodBye";
        S().Dispatcher().HandOver(std::span(&line, 1), "127.0.0.21");
        EXPECT_EQ(table.ContactTable[size_t(index)].Status, tStatusesOnline::Offline) << c.name;
        // Only departure sounds are counted, matched by the "Sound4 " prefix among everything the
        // frontend recorded.
        EXPECT_EQ(station_.frontend.sounds.filter(QStringLiteral("Sound4 ")).size(), c.sounds) << c.name;
    }
}

}  // namespace
}  // namespace kestrava
