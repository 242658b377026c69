/*
 * Exercises the contact list model and the helpers that work on its tables: row building,
 * selection across collapses, merged rebuild and repaint requests, row looks, drag and drop,
 * renaming and search. The fixture places four contacts in groups A and B and rebuilds the rows.
 * Rows prints them as one compact string, so each expectation is a single comparison. Edits made
 * through list and file are also checked in the written contacts file through Take(Grp()).
 */
#include "contacts/ContactList.h"

#include "ContactsFixture.h"
#include "contacts/ContactDrag.h"
#include "contacts/ContactListEdits.h"
#include "contacts/ContactRowLook.h"
#include "contacts/ContactSearch.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

namespace kestrava::test {
namespace {

// Groups A (Anna 1, Boris 2, Vera 3) and B (Gleb 4), all rows shown.
class tListTest : public tContactsFixture {
protected:
    tListTest()
    {
        const char* names[] = {"Anna", "Boris", "Vera", "Gleb"};
        for (int i = 0; i < 4; ++i)
            table.PlaceContact(10000001 + i, names[i], i < 3 ? "A" : "B", "10.0.0." + QByteArray::number(i + 1), true,
                               "General");
        // Placing alone does not change ListRows: the rows come from this rebuild.
        list.RebuildContactList();
    }

    // The rows as "A,1,2,3,B,4" (groups by name, contacts by UID mod 100).
    QByteArray Rows() const
    {
        QByteArrayList parts;
        // An entry of ListRows is either a group row, decoded by GroupOfRow, or an index into
        // ContactTable.
        for (int entry : table.ListRows)
            parts << (IsGroupRow(entry) ? table.GroupTable[size_t(GroupOfRow(entry))].GroupName
                                        : QByteArray::number(table.ContactTable[size_t(entry)].UID % 100));
        return parts.join(',');
    }
    // The UID must exist: the found index is used unchecked.
    tContact& Contact(int32_t uid) { return table.ContactTable[size_t(table.FindContactByUid(uid))]; }
};

TEST_F(tListTest, RowsFollowTheGroupsAndTheirPlaces)
{
    EXPECT_EQ(Rows(), "A,1,2,3,B,4");
    // GroupPos counts from zero, so Vera, third in A, is at 2.
    EXPECT_EQ(Contact(10000003).GroupPos, 2);
    EXPECT_EQ(Contact(10000004).GroupIndex, 1);
    table.GroupTable[0].Expanded = false;
    table.MoveContactToGroup(1, 0, table.FindContactByUid(10000004));  // B empties and goes
    list.RebuildContactList();
    // With A collapsed and B gone, only A's header is left.
    EXPECT_EQ(Rows(), "A");
    EXPECT_EQ(Contact(10000004).GroupPos, 3) << "collapsed members still get their place";
}

TEST_F(tListTest, CollapsingKeepsTheHeaderAndTheSelectedRowNumber)
{
    // Row 4 is B's header. After A collapses there are only three rows, so the selection clamps to
    // row 2.
    list.SelectRow(4);  // group B's header
    ASSERT_TRUE(ToggleGroup(list, file, "A"));
    EXPECT_EQ(Rows(), "A,B,4");
    EXPECT_EQ(list.SelectedRow(), 2) << "row 4 is past the end: the last row";
    list.SelectRow(1);
    // Expanding A again restores all six rows and keeps row 1 selected.
    ASSERT_TRUE(ToggleGroup(list, file, "A"));
    EXPECT_EQ(Rows(), "A,1,2,3,B,4");
    EXPECT_EQ(list.SelectedRow(), 1);
    // The expanded flag is 1 in A's line of the file.
    EXPECT_TRUE(Take(Grp()).startsWith("A,1\r\n")) << "a collapse or expand is written at once";

    SetAllGroupsExpanded(list, file, false);
    EXPECT_EQ(Rows(), "A,B");
    // With every group collapsed, the selection ends on row 0.
    EXPECT_EQ(list.SelectedRow(), 0);
    EXPECT_TRUE(Take(Grp()).startsWith("A,0\r\n"));
}

TEST_F(tListTest, RequestsOfOneTurnMakeOneRebuild)
{
    int rebuilt = 0;
    QObject::connect(&list, &tContactList::rowsRebuilt, [&] { ++rebuilt; });
    int repainted = 0;
    QObject::connect(&list, &tContactList::repaintRequested, [&] { ++repainted; });
    // A hundred placements, each requesting both a rebuild and a repaint within the same
    // event-loop turn.
    for (int i = 0; i < 100; ++i) {
        table.PlaceContact(10000100 + i, "n", "C", "10.0.1.1", true, "General");
        list.RequestRebuild();
        list.RequestRepaint();
    }
    EXPECT_EQ(rebuilt, 0) << "nothing happens before the event loop turns";
    ASSERT_TRUE(WaitFor([&] { return rebuilt > 0; }));
    // Drains any remaining events, so a second rebuild would be counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilt, 1);
    // Repaints requested in the same turn as a rebuild are absorbed by it.
    EXPECT_EQ(repainted, 0);
    // Four contacts, headers A and B, a hundred new contacts and header C: 107 rows.
    EXPECT_EQ(list.RowCount(), 4 + 2 + 100 + 1);

    list.RequestRepaint();
    list.RequestRepaint();
    ASSERT_TRUE(WaitFor([&] { return repainted > 0; }));
    QCoreApplication::processEvents();
    // Two repaint requests without a rebuild still give exactly one repaint.
    EXPECT_EQ(repainted, 1);
    EXPECT_EQ(rebuilt, 1);
}

TEST(ContactRowLook, BirthdayMarks)
{
    // Only day and month decide the mark, within 79 years back. A birthday in the year 2400 is
    // compared by day and month alone.
    const QDate today(2026, 3, 10);
    const struct {
        const char* what;
        QDate birthday;
        bool marked;
    } cases[] = {
        {"same day and month", QDate(1990, 3, 10), true},
        {"another day", QDate(1990, 3, 11), false},
        {"another month", QDate(1990, 4, 10), false},
        {"79 years back", QDate(1947, 3, 10), true},
        {"80 years back is too far", QDate(1946, 3, 10), false},
        {"the year 2400 stands for no year", QDate(2400, 3, 10), true},
        {"2400 on another day", QDate(2400, 3, 9), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BirthdayToday(ToDateTime(QDateTime(c.birthday, QTime(0, 0))), today), c.marked) << c.what;
    // kNoDate is never a birthday, whatever the day given.
    EXPECT_FALSE(BirthdayToday(kNoDate, QDate(1899, 12, 30)));
}

TEST_F(tListTest, TextPositionsAndPictures)
{
    tRowLookInputs inputs;
    inputs.today = QDate(2026, 3, 10);
    // Font height -11 gives textY 3. Height -12 gives 2, as checked at the end.
    inputs.fontHeight = -11;
    const tDateTime birthday = ToDateTime(QDateTime(QDate(1990, 3, 10), QTime(0, 0)));
    const struct {
        const char* what;
        tStatusesOnline status;
        bool birthday;
        uint8_t x1, x2;
        int textX;
        std::vector<int> pictures;
    } cases[] = {
        {"plain", tStatusesOnline::Online, false, 0, 0, 41, {}},
        {"birthday and two pictures", tStatusesOnline::Online, true, 5, 7, 41 + 57, {5, 7}},
        {"pictures count only while on-line", tStatusesOnline::Offline, true, 5, 7, 41 + 19, {}},
        {"a number without a picture takes no place", tStatusesOnline::Busy, false, 200, 7, 41 + 19, {7}},
        {"only the second picture", tStatusesOnline::Away, false, 0, 9, 41 + 19, {9}},
        {"the last picture number", tStatusesOnline::Away, false, 47, 48, 41 + 19, {47}},
    };
    Contact(10000001).Status = tStatusesOnline::Online;
    for (const auto& c : cases) {
        tContact& anna = Contact(10000001);
        anna.Status = c.status;
        anna.Birthday = c.birthday ? birthday : kNoDate;
        anna.xStatus1 = c.x1;
        anna.xStatus2 = c.x2;
        const tRowLook look = RowLook(table, 1, inputs);
        EXPECT_FALSE(look.group);
        EXPECT_EQ(look.textX, c.textX) << c.what;
        EXPECT_EQ(look.textY, 3) << c.what;
        EXPECT_EQ(look.iconX, 21) << c.what;
        EXPECT_EQ(look.icon, int(c.status)) << c.what;
        EXPECT_EQ(look.birthday, c.birthday) << c.what;
        ASSERT_EQ(look.pictureCount, int(c.pictures.size())) << c.what;
        for (int i = 0; i < look.pictureCount; ++i) {
            EXPECT_EQ(look.pictures[size_t(i)], c.pictures[size_t(i)]) << c.what;
            // Slots follow the status icon at 21. For example, birthday plus the second picture
            // gives 21 + 19 × 3 = 78.
            EXPECT_EQ(look.pictureX[size_t(i)], 21 + 19 * (1 + int(c.birthday) + i)) << c.what;
        }
    }
    const tRowLook group = RowLook(table, 0, inputs);
    EXPECT_TRUE(group.group);
    // A group row puts its icon at 3 and its text at 21.
    EXPECT_EQ(group.textX, 21);
    EXPECT_EQ(group.iconX, 3);
    EXPECT_EQ(group.icon, kIconGroupExpanded);
    inputs.fontHeight = -12;
    EXPECT_EQ(RowLook(table, 0, inputs).textY, 2);
}

TEST_F(tListTest, IconsOfUnreadMessagesAndFlashing)
{
    tRowLookInputs inputs;
    Contact(10000002).Status = tStatusesOnline::Busy;
    // Group B is collapsed with unread messages, so row 4 is B's header and Gleb is hidden.
    table.GroupTable[1].Expanded = false;
    table.GroupTable[1].HasUnread = true;
    list.RebuildContactList();
    const struct {
        const char* what;
        tFlashPhase main;
        tWindowMarks window;
        int contactIcon, groupIcon;
    } cases[] = {
        {"nothing unread", {}, {}, 4, kIconGroupCollapsed},
        {"unread, no timer runs", {}, {true, {}}, 4, kIconGroupCollapsed},
        {"the main timer's message phase", {true, true}, {true, {}}, kIconUnread, kIconGroupCollapsed},
        {"the main timer's blank phase", {true, false}, {true, {true, true}}, kIconBlank, kIconBlank},
        {"the window's own timer", {}, {true, {true, false}}, kIconBlank, kIconGroupCollapsed},
    };
    for (const auto& c : cases) {
        inputs.mainFlash = c.main;
        // The window marks apply to Boris alone; every other UID gets none.
        inputs.windowMarks = [&](int32_t uid) { return uid == 10000002 ? c.window : tWindowMarks(); };
        EXPECT_EQ(RowLook(table, 2, inputs).icon, c.contactIcon) << c.what;
        EXPECT_EQ(RowLook(table, 4, inputs).icon, c.groupIcon) << c.what;
    }
    Contact(10000002).Status = static_cast<tStatusesOnline>(kUnknownStatus);
    EXPECT_EQ(RowLook(table, 2, {}).icon, -1) << "a state without a picture draws none";
    // A row number past the end also gives -1.
    EXPECT_EQ(RowLook(table, 99, {}).icon, -1);
}

TEST_F(tListTest, DragWithinAndOutsideAGroup)
{
    // Rows: 0 A, 1 Anna, 2 Boris, 3 Vera, 4 B, 5 Gleb.
    const struct {
        const char* what;
        int dragged, over;
        tDragCursor cursor;
        QByteArray rowsAfterDrop;
    } cases[] = {
        {"a contact down within its group", 1, 3, tDragCursor::User, "A,2,3,1,B,4"},
        {"a contact up within its group", 3, 1, tDragCursor::User, "A,3,1,2,B,4"},
        {"a contact onto its own row", 2, 2, tDragCursor::User, "A,1,2,3,B,4"},
        {"a contact onto another group's contact", 1, 5, tDragCursor::NoUser, "A,1,2,3,B,4"},
        {"a contact onto its own group's header", 2, 0, tDragCursor::NoUser, "A,1,2,3,B,4"},
        {"a contact below the last row", 1, -1, tDragCursor::None, "A,1,2,3,B,4"},
        {"a group onto a group", 4, 0, tDragCursor::Group, "B,4,A,1,2,3"},
        {"a group down onto a group", 0, 4, tDragCursor::Group, "B,4,A,1,2,3"},
        {"a group onto a contact", 4, 2, tDragCursor::NoGroup, "A,1,2,3,B,4"},
        {"the last contact below the last row", 5, -1, tDragCursor::None, "A,1,2,3,B,4"},
    };
    for (const auto& c : cases) {
        // Groups and matrix are reset for each case because a drop changes them.
        table.GroupMatrix[0] = {0, 1, 2};
        table.GroupMatrix[1] = {3};
        table.GroupTable[0] = {"A", {}, true};
        table.GroupTable[1] = {"B", {}, true};
        list.RebuildContactList();
        EXPECT_EQ(DragCursor(table, c.dragged, c.over), c.cursor) << c.what;
        // Every drop is attempted; a refused one leaves the rows unchanged.
        DropOnList(list, file, c.dragged, c.over);
        EXPECT_EQ(Rows(), c.rowsAfterDrop) << c.what;
    }
    // Below the last row counts as the last row: a drop of Gleb's own row there.
    EXPECT_EQ(DropRow(-1, 6), 5);
    EXPECT_EQ(DragCursor(table, 5, DropRow(-1, 6)), tDragCursor::User);
}

TEST_F(tListTest, ADropSelectsTheDroppedOnRowAndIsWritten)
{
    ASSERT_TRUE(DropOnList(list, file, 1, 3));
    // Row 3 now holds Anna, the dragged contact, so her UID is the one selected.
    EXPECT_EQ(list.SelectedRow(), 3);
    EXPECT_EQ(list.SelectedUid(), 10000001);
    // The drop is written at once, with Vera's line now ahead of Anna's.
    EXPECT_TRUE(Take(Grp()).contains("\r\n10000003,Vera,False,,10.0.0.3,,1992093696,1992093696\r\n"));
    const QByteArray text = Take(Grp());
    EXPECT_LT(text.indexOf("10000003"), text.indexOf("10000001"));
}

TEST(ContactDrag, AutoScrollNearTheEdges)
{
    const struct {
        int y, step;
    } cases[] = {{0, -1}, {19, -1}, {20, 0}, {179, 0}, {180, 1}, {199, 1}};
    for (const auto& c : cases) EXPECT_EQ(AutoScrollStep(c.y, 200, 20), c.step) << c.y;
}

TEST_F(tListTest, RenameRefusalsAndClearing)
{
    // The title is given with blanks around it, yet a rename to the bare "Kestrava" is still
    // refused.
    const QString title = QStringLiteral(" Kestrava ");
    Contact(10000002).Nick = ToCp1251(QStringLiteral("Бобби"));
    table.GroupTable[1].GroupNick = ToCp1251(QStringLiteral("Склад"));
    const struct {
        const char* what;
        bool group;
        QString text;
        tRenameOutcome::tKind kind;
        QString refusal;
        QString nick;
    } cases[] = {
        {"the program's title", false, "Kestrava", tRenameOutcome::tKind::Refused, kRenameToTitleText, ""},
        {"another contact's nick", false, "  Бобби ", tRenameOutcome::tKind::Refused,
         "Таким псевдонимом уже назван\r\nконтакт 'Boris'", ""},
        {"a new nick, trimmed", false, "  Аня ", tRenameOutcome::tKind::Renamed, {}, "Аня"},
        {"blanks clear the nick", false, "   ", tRenameOutcome::tKind::Renamed, {}, ""},
        {"another group's nick", true, "Склад", tRenameOutcome::tKind::Refused,
         "Таким псевдонимом уже названа\r\nгруппа 'B'", ""},
        {"a group's new nick", true, "Отдел", tRenameOutcome::tKind::Renamed, {}, "Отдел"},
    };
    for (const auto& c : cases) {
        const tRenameOutcome outcome =
            c.group ? RenameGroup(list, file, "A", c.text, title) : RenameContact(list, file, 10000001, c.text, title);
        EXPECT_EQ(outcome.kind, c.kind) << c.what;
        EXPECT_EQ(outcome.refusal, c.refusal) << c.what;
        if (c.kind == tRenameOutcome::tKind::Renamed) {
            // Nicks are stored in Windows-1251, so the expected text is converted the same way.
            EXPECT_EQ(c.group ? table.GroupTable[0].GroupNick : Contact(10000001).Nick, ToCp1251(c.nick)) << c.what;
        }
    }
    // After the blank rename cleared Anna's nick, her display name falls back to her name.
    EXPECT_EQ(FromCp1251(table.DisplayName(0)), QStringLiteral("Anna"));
    EXPECT_EQ(FromCp1251(table.GroupDisplayName(0)), QStringLiteral("Отдел"));
    // An unknown UID or group name gives Gone rather than a refusal.
    EXPECT_EQ(RenameContact(list, file, 12345678, QStringLiteral("x"), title).kind, tRenameOutcome::tKind::Gone);
    EXPECT_EQ(RenameGroup(list, file, "Z", QStringLiteral("x"), title).kind, tRenameOutcome::tKind::Gone);
}

TEST_F(tListTest, Search)
{
    Contact(10000001).Name = ToCp1251(QStringLiteral("АННА Петрова"));
    Contact(10000002).Nick = ToCp1251(QStringLiteral("Бобёр"));
    Contact(10000003).Phone = "+7 (495) 123";
    Contact(10000003).Appointment = ToCp1251(QStringLiteral("Главный бухгалтер"));
    Contact(10000004).NetGroup = "OFFICE";
    table.GroupTable[1].GroupNick = ToCp1251(QStringLiteral("Склад"));
    const struct {
        const char* what;
        tSearchField field;
        QString text;
        std::vector<int32_t> found;
    } cases[] = {
        {"lower-case Cyrillic finds capitals", tSearchField::NickName, "анна", {10000001}},
        {"the nick when the name does not match", tSearchField::NickName, "бобЁ", {10000002}},
        {"anywhere in the name", tSearchField::NickName, "r", {10000002, 10000003}},
        {"leading blanks are dropped", tSearchField::Appointment, "  бух", {10000003}},
        {"the phone", tSearchField::Phone, "495", {10000003}},
        {"the address", tSearchField::IP, "10.0.0.4", {10000004}},
        {"the workgroup", tSearchField::NetGroup, "offi", {10000004}},
        {"a piece of the UID", tSearchField::UID, "0003", {10000003}},
        {"an empty key finds nobody", tSearchField::NickName, "   ", {}},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> uids;
        // SearchKey prepares the typed text; FindContacts returns the matches in table order.
        for (const tFoundContact& found : FindContacts(table, c.field, SearchKey(c.text))) uids.push_back(found.uid);
        EXPECT_EQ(uids, c.found) << c.what;
    }
    const auto gleb = FindContacts(table, tSearchField::UID, QStringLiteral("10000004"));
    ASSERT_EQ(gleb.size(), 1u);
    // The result carries the group's display name (its nick) and the contact's name.
    EXPECT_EQ(gleb[0].group, QStringLiteral("Склад"));
    EXPECT_EQ(gleb[0].name, QStringLiteral("Gleb"));
}

}  // namespace
}  // namespace kestrava::test
