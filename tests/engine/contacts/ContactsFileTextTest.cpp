/*
 * Tests the contacts text format itself. ReadContactsText parses file bytes into a table according
 * to the options: own UID, grouping, general group name, clock, showSelf and prune. It returns
 * whether every line was read and which UIDs were pruned. WriteContactsText writes a table back
 * and can list the UIDs it left out as deleted. FileText turns a QString with \n line ends into
 * file bytes with CR LF ends, in CP1251, which is what the table holds.
 */
#include "contacts/ContactsFileText.h"

#include "ContactsFixture.h"

#include <gtest/gtest.h>

namespace kestrava::test {
namespace {

// A fixed clock: contacts without a readable last-seen get this time, and the pruning cases count
// from it.
const QDateTime kNow(QDate(2026, 3, 10), QTime(10, 20));

tContactsReadOptions Options(bool showGroups = true)
{
    tContactsReadOptions options;
    // Lines with this UID are skipped unless showSelf is set.
    options.ownUid = 55500001;
    options.showGroups = showGroups;
    // The table holds CP1251 bytes, so the general group name is given in that form.
    options.generalGroupName = ToCp1251(QStringLiteral("Общая"));
    options.now = kNow;
    return options;
}

tContactsReadResult Read(const QByteArray& text, tContactTable& table, const tContactsReadOptions& options = Options())
{
    return ReadContactsText(text, table, options);
}

TEST(ContactsFileText, FixtureLoadsAndSavesBackByteForByte)
{
    // A nick and a group nick with commas, a collapsed group, a birthday with
    // no date and one in the year 2400 (given without a year).
    const QByteArray fixture = FileText(
        QStringLiteral("Бухгалтерия,1,Счёт, сверка\n"
                       "10000001,Анна Петрова,False,buh-1,10.0.0.11,OFFICE,2081910784,2124631173,Аня, главбух\n"
                       "10000002,Борис,True,buh-2,10.0.0.12,OFFICE,1992093696,2124632640\n"
                       "\n"
                       "Склад,0\n"
                       "10000003,Вера,False,sklad,10.0.0.13,WORKGROUP,-1778167808,2124485150\n"));
    tContactTable table;
    const auto result = Read(fixture, table);
    EXPECT_TRUE(result.ok);
    ASSERT_EQ(table.ContactCount(), 3);
    // The group nick "Счёт, сверка" keeps its comma: the third header field takes the rest of the
    // line.
    EXPECT_EQ(Layout(table), ToCp1251(QStringLiteral("Бухгалтерия/Счёт, сверка:1,2|Склад*:3")));
    const tContact& anna = table.ContactTable[0];
    EXPECT_EQ(anna.Nick, ToCp1251(QStringLiteral("Аня, главбух")));
    EXPECT_FALSE(anna.IsMale);
    EXPECT_EQ(anna.IP, "10.0.0.11");
    EXPECT_EQ(anna.CompName, "buh-1");
    EXPECT_EQ(anna.NetGroup, "OFFICE");
    EXPECT_EQ(FromDateTime(anna.Birthday), QDateTime(QDate(1985, 7, 14), QTime(0, 0)));
    EXPECT_EQ(FromDateTime(anna.LastSeen), QDateTime(QDate(2026, 3, 9), QTime(18, 5)));
    // A loaded contact starts out off-line with no window, no picture CRC and a pending phrase.
    // SeenMinute is 20, the minute of kNow.
    EXPECT_EQ(anna.Status, tStatusesOnline::OffComp);
    EXPECT_EQ(anna.WindowIndex, -1);
    EXPECT_EQ(anna.MiniPhotoCRC, std::nullopt);
    EXPECT_TRUE(anna.PhrasePending);
    EXPECT_EQ(anna.SeenMinute, 20);
    EXPECT_EQ(table.ContactTable[1].Birthday, kNoDate);
    EXPECT_EQ(YearOf(table.ContactTable[2].Birthday), 2400);
    // The writer gives back the fixture byte for byte, including the collapsed flag and the nicks
    // with commas.
    EXPECT_EQ(WriteContactsText(table, true), fixture);
}

TEST(ContactsFileText, GroupRules)
{
    // The layouts are UTF-8 literals that get converted to CP1251 before the comparison. For
    // example, "A,1\n1,x\n\n3,y\n4,z\n" gives "A:1|3*:4": after the blank line, "3,y" is a header
    // named 3 whose flag y is not 1, so that group is collapsed.
    const struct {
        const char* what;
        bool showGroups;
        QString text;
        QByteArray layout;
    } cases[] = {
        {"a header without a flag field is collapsed", true, "A\n1,x\n", "A*:1"},
        {"the third field is the nick, commas and all", true, "A,1,n,m\n1,x\n", "A/n,m:1"},
        {"a flag other than 1 collapses", true, "A,yes\n1,x\n", "A*:1"},
        {"a block without contacts gives its place to the next", true, "A,1\n\nB,1\n2,x\n", "B:2"},
        {"a last block without contacts is dropped", true, "A,1\n1,x\n\nB,1\n", "A:1"},
        {"group 0 stays even without contacts", true, "A,1\n", "A:"},
        {"several empty lines separate like one", true, "A,1\n1,x\n\n\n\nB,1\n2,x\n", "A:1|B:2"},
        {"a line after an empty line is a header", true, "A,1\n1,x\n\n3,y\n4,z\n", "A:1|3*:4"},
        {"an empty group name is a group", true, ",1\n1,x\n\nB,1\n2,x\n", ":1|B:2"},
        {"the single list: one group named after the general group", false, "A,0,n\n1,x\n\nB,1\n2,x\n\nC,1\n3,x\n",
         "Общая*/n:1,2,3"},
        {"an empty file has no group", true, "", ""},
        {"a file without a last line end", true, "A,1\n1,x", "A:1"},
        {"LF alone ends a line too", true, "A,1\n1,x\n", "A:1"},
    };
    for (const auto& c : cases) {
        tContactTable table;
        QByteArray text = FileText(c.text);
        // This one case turns the CR LF that FileText made back into bare LF, to check that LF
        // alone also ends a line.
        if (QByteArray(c.what).startsWith("LF alone")) text.replace("\r\n", "\n");
        Read(text, table, Options(c.showGroups));
        QByteArray expected = ToCp1251(QString::fromUtf8(c.layout));
        EXPECT_EQ(Layout(table), expected) << c.what;
    }
}

TEST(ContactsFileText, TheGroupBeyondTheLimitJoinsTheLast)
{
    QString text;
    // kMaxGroups + 1 groups, one contact each; the extra group's contact joins the last group,
    // which then has 2.
    for (int g = 0; g <= kMaxGroups; ++g) text += QStringLiteral("G%1,1\n%2,x\n\n").arg(g).arg(10000000 + g);
    tContactTable table;
    Read(FileText(text), table);
    ASSERT_EQ(int(table.GroupTable.size()), kMaxGroups);
    EXPECT_EQ(table.GroupMatrix[kMaxGroups - 1].size(), 2u);
}

TEST(ContactsFileText, ReaderTolerance)
{
    const struct {
        const char* what;
        QString line;  // one contact line under the header "A,1"
        bool ok;
        int count;
        std::function<void(const tContact&)> check;
    } cases[] = {
        {"a UID that is not a number is skipped and reported", "x1,Имя", false, 0, nullptr},
        {"a line of the UID alone gives empty fields", "10000001", true, 1,
         [](const tContact& c) {
             EXPECT_TRUE(c.Name.isEmpty());
             EXPECT_TRUE(c.IsMale);
             EXPECT_EQ(c.LastSeen, ToDateTime(kNow));
         }},
        {"sex in any letter case", "10000001,n,fALSE", true, 1, [](const tContact& c) { EXPECT_FALSE(c.IsMale); }},
        {"sex as a number", "10000001,n,0", true, 1, [](const tContact& c) { EXPECT_FALSE(c.IsMale); }},
        {"unreadable sex counts as male", "10000001,n,maybe", true, 1,
         [](const tContact& c) { EXPECT_TRUE(c.IsMale); }},
        {"a birthday that is not a number has no date", "10000001,n,True,c,ip,g,soon,2124631173", true, 1,
         [](const tContact& c) { EXPECT_EQ(c.Birthday, kNoDate); }},
        {"a last-seen value that is not a number is now", "10000001,n,True,c,ip,g,0,later", true, 1,
         [](const tContact& c) { EXPECT_EQ(c.LastSeen, ToDateTime(kNow)); }},
        {"an invalid packed date has no date", "10000001,n,True,c,ip,g,5,2124631173", true, 1,
         [](const tContact& c) { EXPECT_EQ(c.Birthday, kNoDate); }},
        {"the own UID is skipped", "55500001,me", true, 0, nullptr},
        {"fields longer than 255 characters are accepted", "10000001," + QString(300, u'я') + ",True,c,ip,g,0,0", true,
         1, [](const tContact& c) { EXPECT_EQ(c.Name.size(), 300); }},
    };
    for (const auto& c : cases) {
        tContactTable table;
        // A second contact follows every line under test, to show that a bad line does not stop
        // the lines after it.
        const auto result = Read(FileText("A,1\n" + c.line + "\n10000009,after\n"), table);
        EXPECT_EQ(result.ok, c.ok) << c.what;
        // The count under test plus one for 10000009; "x1,Имя" gives 0 and ok false, while the own
        // UID gives 0 and ok true.
        ASSERT_EQ(table.ContactCount(), c.count + 1) << c.what;
        EXPECT_EQ(table.ContactTable.back().UID, 10000009) << c.what << ": the lines after still load";
        if (c.check) c.check(table.ContactTable.front());
    }
}

TEST(ContactsFileText, OwnUidWithShowSelfAndDuplicates)
{
    tContactsReadOptions options = Options();
    options.showSelf = true;
    tContactTable table;
    Read(FileText("A,1\n55500001,me\n10000001,first\n10000001,second\n"), table, options);
    // The own UID is kept because showSelf is set, and the second line for 10000001 is dropped:
    // first is kept.
    ASSERT_EQ(table.ContactCount(), 2);
    EXPECT_EQ(table.ContactTable[1].Name, "first");
}

TEST(ContactsFileText, HostileFieldsCannotBreakTheFile)
{
    tContactTable table;
    const int index = table.PlaceContact(10000001, "Иван,\r\nИванов", "Отдел", "10.0.0.1", true, "General").index;
    tContact& c = table.ContactTable[size_t(index)];
    c.CompName = "pc,1";
    c.NetGroup = QByteArray(400, 'w');
    c.Nick = "ник, с запятой\r\n";
    table.GroupTable[0].GroupName = "Отдел, 2";
    table.GroupTable[0].GroupNick = "нк,\x01";
    table.PlaceContact(10000002, "Пётр", "Склад", "10.0.0.2", true, "General");

    // The writer turns commas in inner fields into byte 0x82 and CR, LF and control bytes into
    // spaces, and cuts fields to kMaxFileField. The last field of a line keeps its commas. So
    // "Иван,\r\nИванов" comes back as "Иван\x82  Иванов", and the nick "нк,\x01" as "нк, ".
    const QByteArray text = WriteContactsText(table, true);
    tContactTable back;
    const auto result = Read(text, back);
    EXPECT_TRUE(result.ok);
    ASSERT_EQ(back.ContactCount(), 2);
    const tContact& b = back.ContactTable[0];
    EXPECT_EQ(b.Name, "Иван\x82  Иванов");
    EXPECT_EQ(b.CompName,
              "pc\x82"
              "1");
    EXPECT_EQ(b.IP, "10.0.0.1");
    EXPECT_EQ(b.NetGroup, QByteArray(kMaxFileField, 'w'));
    EXPECT_EQ(b.Nick, "ник, с запятой  ");
    EXPECT_EQ(back.GroupTable[0].GroupName, "Отдел\x82 2");
    EXPECT_EQ(back.GroupTable[0].GroupNick, "нк, ");
    // The read-back arrangement equals the original's after the same two replacements.
    EXPECT_EQ(Layout(back), Layout(table).replace("Отдел, 2", "Отдел\x82 2").replace("нк,\x01", "нк, "));
}

TEST(ContactsFileText, EmptyLinesOnlyBetweenWrittenBlocks)
{
    tContactTable table;
    table.PlaceContact(10000001, "a", "", "10.0.0.1", true, "General");
    table.PlaceContact(10000002, "b", "B", "10.0.0.2", true, "General");
    table.GroupTable[1].Expanded = false;
    const QByteArray text = WriteContactsText(table, true);
    // An empty group name is written as a header of just ",1".
    EXPECT_TRUE(text.startsWith(",1\r\n10000001,a,"));
    // One blank line between the two blocks and none at the end, so the reader makes no empty
    // extra group.
    EXPECT_EQ(text.count("\r\n\r\n"), 1);
    EXPECT_FALSE(text.endsWith("\r\n\r\n"));
    tContactTable back;
    Read(text, back);
    EXPECT_EQ(Layout(back), ":1|B*:2");

    // Without grouping only group 0 has a header; everyone follows it.
    const QByteArray single = WriteContactsText(table, false);
    EXPECT_EQ(single.count("\r\n\r\n"), 0);
    EXPECT_EQ(single.count(",1\r\n"), 1);
    tContactTable one;
    Read(single, one, Options(false));
    EXPECT_EQ(Layout(one), ToCp1251(QStringLiteral("Общая:1,2")));
}

TEST(ContactsFileText, DeletedContactsAreLeftOutAndListed)
{
    tContactTable table;
    for (int32_t uid : {10000001, 10000002, 10000003})
        table.PlaceContact(uid, "n", "A", "10.0.0." + QByteArray::number(uid % 10), true, "General");
    table.ContactTable[1].Deleted = true;
    std::vector<int32_t> deleted;
    // The contact marked Deleted is left out of the text and its UID is listed.
    const QByteArray text = WriteContactsText(table, true, &deleted);
    EXPECT_EQ(deleted, std::vector<int32_t>{10000002});
    EXPECT_FALSE(text.contains("10000002"));
}

TEST(ContactsFileText, PruningAtTheBoundary)
{
    const QDateTime now = kNow;
    const struct {
        const char* what;
        QByteArray lastSeen;
        bool pruned;
    } cases[] = {
        {"30 whole days and 23 hours stay", QByteArray::number(PackDateTime(now.addDays(-31).addSecs(3600))), false},
        {"31 whole days go", QByteArray::number(PackDateTime(now.addDays(-31))), true},
        {"no date is no reason", "1992093696", false},
        {"an invalid date is no reason", "5", false},
        {"a date ahead of the clock stays", QByteArray::number(PackDateTime(now.addDays(400))), false},
    };
    for (const auto& c : cases) {
        tContactsReadOptions options = Options();
        options.prune = true;
        tContactTable table;
        const auto result =
            Read("A,1\r\n10000001,n,True,c,ip,g,0," + c.lastSeen + "\r\n10000002,fresh\r\n", table, options);
        EXPECT_EQ(table.ContactExists(10000001), !c.pruned) << c.what;
        EXPECT_EQ(result.pruned.size(), c.pruned ? 1u : 0u) << c.what;
        // The second contact has no last-seen field, so it gets kNow and always stays.
        EXPECT_TRUE(table.ContactExists(10000002)) << c.what;
        // Loading at login never prunes.
        tContactTable login;
        Read("A,1\r\n10000001,n,True,c,ip,g,0," + c.lastSeen + "\r\n", login);
        EXPECT_TRUE(login.ContactExists(10000001)) << c.what;
    }
}

}  // namespace
}  // namespace kestrava::test
