/*
 * Tests tContactsFile, which loads, saves, reloads and deletes the contact list on top of a
 * fixture. The fixture provides the table, the row list, a frontend that records dialogs, a clock,
 * settings, the grouped and single file paths Grp() and One(), and Welcome to announce a contact.
 * The tests cover read errors at login, the refusal to save over a file that could not be read,
 * and what survives a save and a load. They also cover hostile announced text, deletion order and
 * its outcomes, in-memory state kept across reloads, pruning, switching grouping and a deferred
 * write.
 */
#include "contacts/ContactsFile.h"

#include "ContactsFixture.h"
#include "contacts/ArrivalText.h"
#include "contacts/ContactListEdits.h"
#include "contacts/ContactsFileDisk.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QFileInfo>

namespace kestrava::test {
namespace {

using tFileTest = tContactsFixture;

// Headers are "name,flag[,nick]" and contact lines are "uid,name,sex,computer,address,net
// group,birthday,last seen[,nick]". A blank line ends a block; flag 0 leaves B collapsed, with
// nick Bees.
const QByteArray kTwoGroups =
    "A,1\r\n"
    "10000001,Anna,False,pc1,10.0.0.1,W,1992093696,2124631173\r\n"
    "10000002,Boris,True,pc2,10.0.0.2,W,1992093696,2124631173,Bob\r\n"
    "\r\n"
    "B,0,Bees\r\n"
    "10000003,Vera,False,pc3,10.0.0.3,W,1992093696,2124631173\r\n";

TEST_F(tFileTest, LoginReportsAnUnreadableLineAndKeepsTheRest)
{
    Put(Grp(), "A,1\r\n10000001,a\r\nnot a contact\r\n10000002,b\r\n");
    // One bad line makes the load report false, but the lines around it still load.
    EXPECT_FALSE(file.LoadAtLogin());
    EXPECT_EQ(Layout(table), "A:1,2");
    ASSERT_EQ(frontend.dialogs.size(), 1u);
    EXPECT_EQ(frontend.dialogs[0].caption, kReadErrorCaption);
    EXPECT_EQ(frontend.dialogs[0].text, kReadErrorText);
    // Three rows: the row of group A and one row for each of its two contacts.
    EXPECT_EQ(list.RowCount(), 3);
}

TEST_F(tFileTest, AFileThatCannotBeReadIsNeverReplacedByWhatLittleWasLoaded)
{
    // Far beyond any office's list: not read into memory.
    {
        QFile huge(Grp());
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // One byte over kMaxContactsFileSize is enough to make the load refuse the file.
        ASSERT_TRUE(huge.resize(kMaxContactsFileSize + 1));
    }
    EXPECT_FALSE(file.LoadAtLogin());
    ASSERT_EQ(frontend.dialogs.size(), 1u);
    EXPECT_EQ(frontend.dialogs[0].caption, kReadErrorCaption);
    Welcome(10000001, "a", "A", "10.0.0.1");
    EXPECT_FALSE(file.SaveAtExit());
    EXPECT_FALSE(file.LastWriteError().isEmpty());
    EXPECT_EQ(QFileInfo(Grp()).size(), kMaxContactsFileSize + 1);

    // Once the file reads again, saving is back.
    QFile::remove(Grp());
    file.LoadContacts(false);
    Welcome(10000001, "a", "A", "10.0.0.1");
    EXPECT_TRUE(file.SaveContacts());
}

TEST_F(tFileTest, NicksGroupsAndCollapsedGroupsSurviveASaveAndALoad)
{
    Put(Grp(), kTwoGroups);
    ASSERT_TRUE(file.LoadAtLogin());
    Welcome(10000004, "Gleb", "B", "10.0.0.4");
    // The rename's save writes Gleb while he is on-line; he is set offline only afterwards, in
    // memory.
    ASSERT_EQ(RenameContact(list, file, 10000004, QStringLiteral("Глеб"), {}).kind, tRenameOutcome::tKind::Renamed);
    table.ContactTable[3].Status = tStatusesOnline::Offline;

    table.Clear();
    file.LoadContacts(false);
    // The collapsed state and the nick of group B survive the save and the load.
    EXPECT_EQ(Layout(table), "A:1,2|B*/Bees:3,4");
    EXPECT_EQ(table.ContactTable[3].Nick, ToCp1251(QStringLiteral("Глеб")));
    EXPECT_EQ(table.ContactTable[1].Nick, "Bob");
    // The contact was on-line while saved: its last-seen time is the save's.
    EXPECT_EQ(table.ContactTable[3].LastSeen, ToDateTime(clock.Now()));
}

TEST_F(tFileTest, AHostileWelcomeCannotBreakTheFile)
{
    Put(Grp(), kTwoGroups);
    file.LoadAtLogin();
    // Name and group with CR LF and commas, as a peer could announce them,
    // passed through the arrival's cleaning as the arrival handler does.
    const QByteArray name = "Evil\r\n10000009,Fake,True,x,10.0.0.9,W,0,0", group = "A,1\r\n\r\nX,1";
    // ArrivalText and ArrivalGroupName clean the announced text, and the writer then makes sure it
    // cannot start a line or a field of its own.
    const int index = Welcome(10000005, ArrivalText(name), ArrivalGroupName(group), "10.0.0.5");
    table.ContactTable[size_t(index)].CompName = ArrivalText("pc\r\n");
    ASSERT_TRUE(file.SaveContacts());

    // The reload finds the same four contacts: no fake 10000009 line was injected and none
    // vanished.
    const auto result = file.ReloadContacts(false);
    EXPECT_TRUE(result.readOk);
    EXPECT_TRUE(result.vanished.empty());
    EXPECT_EQ(table.ContactCount(), 4);
    EXPECT_FALSE(table.ContactExists(10000009));
    table.Clear();
    EXPECT_TRUE(file.LoadContacts(false).ok);
    EXPECT_EQ(table.ContactCount(), 4);
    // Three groups: A, B and the one made from the cleaned group name.
    EXPECT_EQ(int(table.GroupTable.size()), 3);
    // The peer's next Welcome finds its group again instead of making a new one.
    const int before = int(table.GroupTable.size());
    // Placing the same cleaned name again finds the reloaded group, which shows the name came back
    // unchanged from the file.
    table.PlaceContact(10000005, ArrivalText(name), ArrivalGroupName(group), "10.0.0.5", true, "General");
    EXPECT_EQ(int(table.GroupTable.size()), before);
}

TEST_F(tFileTest, DeletingRemovesTheFilesOnlyOnceTheNewFileIsInPlace)
{
    Put(Grp(), kTwoGroups);
    file.LoadAtLogin();
    PutStoredFiles(10000002);
    PutStoredFiles(10000003);
    int deleted = 0;
    QObject::connect(&file, &tContactsFile::deleted, [&] { ++deleted; });
    int vanished = 0;
    QObject::connect(&file, &tContactsFile::vanished, [&] { ++vanished; });

    // Deleted means that the file was rewritten without 10000002 and only then were its stored
    // files removed; 10000003's files stay.
    EXPECT_EQ(file.DeleteContact(10000002), tContactsFile::tDeleteOutcome::Deleted);
    EXPECT_FALSE(table.ContactExists(10000002));
    EXPECT_FALSE(Take(Grp()).contains("10000002"));
    EXPECT_FALSE(HasStoredFiles(10000002));
    EXPECT_TRUE(HasStoredFiles(10000003));
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(vanished, 1);
    // The contact is gone from group A, and collapsed group B is unchanged.
    EXPECT_EQ(Layout(table), "A:1|B*/Bees:3");
}

TEST_F(tFileTest, AFailedSaveKeepsTheContactAndItsFiles)
{
    Put(Grp(), kTwoGroups);
    file.LoadAtLogin();
    PutStoredFiles(10000002);
    // A folder at the .new path makes the replace fail before anything else changes.
    ASSERT_TRUE(QDir().mkpath(Grp() + ".new"));  // the write cannot create it

    EXPECT_EQ(file.DeleteContact(10000002), tContactsFile::tDeleteOutcome::WriteFailed);
    EXPECT_TRUE(table.ContactExists(10000002));
    // The Deleted mark is cleared again, so a later save still writes the contact.
    EXPECT_FALSE(table.ContactTable[size_t(table.FindContactByUid(10000002))].Deleted);
    EXPECT_TRUE(HasStoredFiles(10000002));
    // The file keeps its exact old content, and a write-error dialog reports the failure.
    EXPECT_EQ(Take(Grp()), kTwoGroups);
    ASSERT_EQ(frontend.dialogs.size(), 1u);
    EXPECT_EQ(frontend.dialogs[0].caption, kWriteErrorCaption);
    EXPECT_TRUE(frontend.dialogs[0].text.startsWith(kWriteErrorText));
}

TEST_F(tFileTest, AnOnlineContactIsNotDeleted)
{
    Put(Grp(), kTwoGroups);
    file.LoadAtLogin();
    // Any on-line status, here Busy, blocks the delete and shows a dialog.
    table.ContactTable[0].Status = tStatusesOnline::Busy;
    EXPECT_EQ(file.DeleteContact(10000001), tContactsFile::tDeleteOutcome::Online);
    EXPECT_TRUE(table.ContactExists(10000001));
    ASSERT_EQ(frontend.dialogs.size(), 1u);
    EXPECT_EQ(frontend.dialogs[0].text, kDeleteOnlineText);
    // An unknown UID gives NotFound.
    EXPECT_EQ(file.DeleteContact(12345678), tContactsFile::tDeleteOutcome::NotFound);
}

TEST_F(tFileTest, ADeleteChosenInAMenuHitsItsContactWhateverArrivesMeanwhile)
{
    Put(Grp(), kTwoGroups);
    file.LoadAtLogin();
    const int row = RowOfTarget(table, {tListTarget::tKind::Contact, 10000002, {}});
    // The menu opens on Boris's row and remembers whom it is for.
    const tListTarget menuTarget = TargetOfRow(table, row);
    // Meanwhile a Welcome adds a contact at the top of group A and the rows
    // are rebuilt: the row under the pointer now shows someone else.
    Welcome(10000006, "Dan", "A", "10.0.0.6");
    // Moving Dan up two places puts him at the top of A, so Boris's old row now shows someone
    // else.
    MoveContactBy(list, file, 10000006, -2);
    ASSERT_NE(TargetOfRow(table, row), menuTarget);

    // The delete goes by the UID the menu remembered, not by the row, so the right contact goes.
    EXPECT_EQ(file.DeleteContact(menuTarget.uid), tContactsFile::tDeleteOutcome::Deleted);
    EXPECT_FALSE(table.ContactExists(10000002));
    for (int32_t uid : {10000001, 10000003, 10000006}) EXPECT_TRUE(table.ContactExists(uid)) << uid;
}

TEST_F(tFileTest, AReloadRepointsTheSelectionAndKeepsTheInMemoryState)
{
    Put(Grp(), kTwoGroups);
    file.LoadAtLogin();
    // Status, window index, phone and the expanded state of B are in-memory values, and the reload
    // after the delete must keep them.
    table.ContactTable[1].Status = tStatusesOnline::Away;
    table.ContactTable[1].WindowIndex = 3;
    table.ContactTable[1].Phone = "123";
    table.GroupTable[1].Expanded = true;
    list.RebuildContactList();
    list.SelectRow(RowOfTarget(table, {tListTarget::tKind::Contact, 10000002, {}}));
    // Row 0 is group A, row 1 is Anna, row 2 is Boris.
    ASSERT_EQ(list.SelectedRow(), 2);

    EXPECT_EQ(file.DeleteContact(10000001), tContactsFile::tDeleteOutcome::Deleted);
    // With Anna gone, Boris moves up to row 1, and the selection follows him by UID.
    EXPECT_EQ(list.SelectedRow(), 1);
    EXPECT_EQ(list.SelectedUid(), 10000002);
    const tContact& boris = table.ContactTable[size_t(table.FindContactByUid(10000002))];
    EXPECT_EQ(boris.Status, tStatusesOnline::Away);
    EXPECT_EQ(boris.WindowIndex, 3);
    EXPECT_EQ(boris.Phone, "123");
    // The address index is rebuilt, so Boris's address still finds him.
    EXPECT_EQ(table.FindContactByAddress("10.0.0.2"), table.FindContactByUid(10000002));
}

TEST_F(tFileTest, ADeletionPrunesLongAbsentContactsButNeverForANoDate)
{
    // Forty days ago is past the 31 whole days after which ContactsFileTextTest shows contacts are
    // pruned.
    const QByteArray old = QByteArray::number(PackDateTime(clock.Now().addDays(-40)));
    Put(Grp(), "A,1\r\n10000001,gone,True,c,10.0.0.1,W,0," + old +
                   "\r\n10000002,nodate,True,c,10.0.0.2,W,0,1992093696"
                   "\r\n10000003,victim,True,c,10.0.0.3,W,0,2124631173\r\n");
    file.LoadAtLogin();
    EXPECT_EQ(table.ContactCount(), 3) << "login never prunes";
    for (int32_t uid : {10000001, 10000002}) PutStoredFiles(uid);
    int pruned = 0;
    QObject::connect(&file, &tContactsFile::pruned, [&] { ++pruned; });

    // The delete's reload prunes: 10000001, long absent, goes with its files, while 10000002,
    // which has no date, stays.
    file.DeleteContact(10000003);
    EXPECT_EQ(Layout(table), "A:2");
    // One pruned signal for the one contact removed.
    EXPECT_EQ(pruned, 1);
    EXPECT_FALSE(HasStoredFiles(10000001));
    EXPECT_TRUE(HasStoredFiles(10000002));
    EXPECT_FALSE(Take(Grp()).contains("10000001"));
}

TEST_F(tFileTest, SwitchingShowGroupsKeepsEachListsOwnState)
{
    Put(Grp(), kTwoGroups);
    file.LoadAtLogin();
    std::vector<QByteArray> greeted;
    const auto greet = [&](const QByteArray& address) { greeted.push_back(address); };

    // Switching grouping off shows the single list under General and creates the single-list file
    // One().
    file.SwitchShowGroups(greet);
    EXPECT_FALSE(settings.ShowGroups);
    EXPECT_EQ(Layout(table), "General:1,2,3");
    EXPECT_TRUE(QFile::exists(One()));
    // A contact arrives in the single list only.
    Welcome(10000007, "Ira", "C", "10.0.0.7");

    int vanished = 0;
    QObject::connect(&file, &tContactsFile::vanished, [&] { ++vanished; });
    // Switching back loads the grouped list from its own file, so Ira, who was added only to the
    // single list, vanishes. Her address is passed to the greet callback, and no dialog appears.
    file.SwitchShowGroups(greet);
    EXPECT_TRUE(settings.ShowGroups);
    EXPECT_EQ(Layout(table), "A:1,2|B*/Bees:3");
    EXPECT_EQ(greeted, std::vector<QByteArray>{"10.0.0.7"});
    EXPECT_EQ(vanished, 1);
    EXPECT_TRUE(Take(One()).contains("10000007"));
    EXPECT_TRUE(frontend.dialogs.empty());
}

TEST_F(tFileTest, ArrivalsInABurstMakeOneDeferredWrite)
{
    int saved = 0;
    QObject::connect(&file, &tContactsFile::saved, [&] { ++saved; });
    for (int i = 0; i < 50; ++i) {
        Welcome(10000100 + i, "n", "A", "10.0.1." + QByteArray::number(i));
        // Each call only marks a save as pending, so the burst does not write the file fifty
        // times.
        file.SaveSoon();
    }
    EXPECT_TRUE(file.SavePending());
    EXPECT_EQ(saved, 0);
    // Waits, with a limit of 10000, for the deferred write to run.
    ASSERT_TRUE(WaitFor([&] { return saved > 0; }, 10000));
    EXPECT_EQ(saved, 1);
    // Exactly one write: 51 line ends, one for the header and one for each of the 50 contacts.
    EXPECT_EQ(Take(Grp()).count("\r\n"), 51);
}

TEST_F(tFileTest, TheFirstSaveOfANewUserSucceeds)
{
    // With no file yet, the load gives an empty list and no dialog, and the first save creates the
    // file.
    file.LoadAtLogin();
    EXPECT_EQ(table.ContactCount(), 0);
    EXPECT_TRUE(frontend.dialogs.empty());
    Welcome(10000001, "a", "A", "10.0.0.1");
    EXPECT_TRUE(file.SaveAtExit());
    EXPECT_TRUE(Take(Grp()).startsWith("A,1\r\n10000001,a,"));
}

}  // namespace
}  // namespace kestrava::test
