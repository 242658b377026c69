/*
 * Drives the text console over a contacts list loaded from a two-group file and checks the lines
 * each command prints. The fixture's list, file and frontend go into tContactConsole with a title
 * and two callbacks: one appends each printed line to out, the other records a greeting as "greet
 * <address>". Run clears out, feeds each command and returns what was printed. Every command Run
 * sends must be accepted even when it prints an error, so an unhandled command is tested directly
 * through Command.
 */
#include "contacts/ContactConsole.h"

#include "ContactsFixture.h"

#include <gtest/gtest.h>

namespace kestrava::test {
namespace {

class tConsoleTest : public tContactsFixture {
protected:
    tConsoleTest()
        : console(
              list, file, frontend, QStringLiteral("Kestrava"), [this](const QString& line) { out << line; },
              [this](const QByteArray& address) { out << QStringLiteral("greet ") + QString::fromLatin1(address); })
    {
        // Two groups: "Отдел" with flag 1 and two contacts, the second of which has the nick
        // "Боб", and "Склад" with flag 0 and one contact.
        Put(Grp(), FileText(QStringLiteral("Отдел,1\n"
                                           "10000001,Анна,False,pc1,10.0.0.1,W,1992093696,2124631173\n"
                                           "10000002,Борис,True,pc2,10.0.0.2,W,1992093696,1992093696,Боб\n"
                                           "\n"
                                           "Склад,0\n"
                                           "10000003,Вера,False,pc3,10.0.0.3,W,1992093696,2124631173\n")));
        // Loading must follow the write so that the list reflects this file.
        file.LoadAtLogin();
    }
    // Runs the commands; answers what they printed.
    QStringList Run(std::initializer_list<const char*> commands)
    {
        out.clear();
        for (const char* command : commands) EXPECT_TRUE(console.Command(QString::fromUtf8(command))) << command;
        return out;
    }

    QStringList out;
    tContactConsole console;
};

TEST_F(tConsoleTest, ListsGroupsRowsAndContacts)
{
    // Each group line is: index, name, nick (empty here), expanded flag and member count.
    EXPECT_EQ(Run({"groups"}), (QStringList{"group 0\tОтдел\t\t1\t2", "group 1\tСклад\t\t0\t1", "end"}));
    // The collapsed "Склад" shows only its header, and Борис is listed by his nick "Боб".
    EXPECT_EQ(Run({"rows"}), (QStringList{"row 0\tgroup\t0\tОтдел", "row 1\tcontact\t10000001\tАнна",
                                          "row 2\tcontact\t10000002\tБоб", "row 3\tgroup\t1\tСклад", "end"}));
    const QStringList listing = ContactsListing(table);
    // The listing has one entry for each of the three contacts, including the one in the collapsed
    // group.
    ASSERT_EQ(listing.size(), 3);
    EXPECT_EQ(listing[1], "10000002\tOffComp\t10.0.0.2\tБорис\tОтдел\tБоб\t-");
    EXPECT_EQ(listing[0], "10000001\tOffComp\t10.0.0.1\tАнна\tОтдел\t\t2026-03-09 18:05");
}

TEST_F(tConsoleTest, EditsAreWrittenAndReported)
{
    const QString saved = QStringLiteral("saved ") + Grp();
    // The nick may contain a comma and a blank. Each accepted edit is written and reported as
    // "saved <path>".
    EXPECT_EQ(Run({"rename 10000001 Аня, главбух"}), QStringList{saved});
    EXPECT_EQ(Run({"renamegroup 1 Кладовая"}), QStringList{saved});
    EXPECT_EQ(Run({"expand 1", "collapse 0"}), (QStringList{saved, saved}));
    // After "movegroup 1 0", "Склад" comes first, as the groups listing below shows.
    EXPECT_EQ(Run({"move 10000002 -1", "movegroup 1 0"}), (QStringList{saved, saved}));
    EXPECT_EQ(Run({"groups"}), (QStringList{"group 0\tСклад\tКладовая\t1\t1", "group 1\tОтдел\t\t0\t2", "end"}));
    // The file is written in Windows-1251 with CRLF endings, and each group line reads name,
    // expanded flag, nick.
    EXPECT_TRUE(Take(Grp()).startsWith(ToCp1251(QStringLiteral("Склад,1,Кладовая\r\n10000003,"))));

    // A refusal is a message box, which the console's frontend prints.
    EXPECT_EQ(Run({"rename 10000003 Аня, главбух"}), QStringList());
    // The duplicate-nick refusal goes only to the frontend's dialogs. The console prints no line
    // of its own for it.
    ASSERT_EQ(frontend.dialogs.size(), 1u);
    EXPECT_EQ(DialogEvent(frontend.dialogs[0].kind, frontend.dialogs[0].text),
              QStringLiteral("dialog warning Таким псевдонимом уже назван контакт 'Анна'"));

    // One delete prints three lines: the deletion, the save and the contact's vanishing.
    EXPECT_EQ(Run({"delete 10000001"}), (QStringList{"deleted 10000001", saved, "vanished 10000001"}));
    // Failures print "error ..." lines but still count as accepted commands.
    EXPECT_EQ(Run({"delete 10000001", "move 10000002 5", "collapse 9"}),
              (QStringList{"error no contact 10000001",
                           "error move UID PLACES: no such contact or place within its group", "error no group 9"}));
}

TEST_F(tConsoleTest, ShowGroupsAndFind)
{
    // Switching on when already on prints nothing.
    EXPECT_EQ(Run({"showgroups on"}), QStringList()) << "already on";
    const QStringList switched = Run({"showgroups off", "groups"});
    EXPECT_EQ(switched.last(), "end");
    // With groups off, a single "General" group holds all three contacts.
    EXPECT_TRUE(switched.contains("group 0\tGeneral\t\t1\t3"));
    // Name search matches a lower-case piece inside "Борис".
    EXPECT_EQ(Run({"find name бор"}), (QStringList{"found 10000002\tБорис\tБоб\tGeneral", "end"}));
    // "0000" is in every UID: three found lines plus "end".
    EXPECT_EQ(Run({"find uid 0000"}).size(), 4);
    EXPECT_EQ(Run({"find colour red"}).first().left(6), "error ");
    // Command answers false for a command it does not handle.
    EXPECT_FALSE(console.Command(QStringLiteral("status Online")));
}

}  // namespace
}  // namespace kestrava::test
