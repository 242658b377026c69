/*
 * Tests the account rules and the on-disk account store. It covers the order in which the user
 * form's warnings appear, when a login or unlock is allowed, who counts as a system administrator,
 * and how tAccounts registers, edits and changes the passwords of users kept under a temporary
 * data folder. The store tests open tAccounts through the fixture and read results back through
 * LoadUserList, LastUserUid and the raw files. Several build a second tAccounts on the same
 * folders with a shortened or empty machine key, or another random source, to reach the failing
 * paths.
 */
#include "session/Accounts.h"

#include "ScriptedRandom.h"
#include "base/Cp1251.h"
#include "engine/app/FileFixture.h"
#include "session/Administrator.h"
#include "session/UserList.h"

#include <QDir>

namespace kestrava {
namespace {

using test::tScriptedRandom;

const QString kName = QStringLiteral("Иван Петров");
const QString kGroup = QStringLiteral("Бухгалтерия");

// Builds a form that passes every check: name, group, a chosen sex, and the same password twice.
tUserInput Input(const QString& name = kName, const QString& password = QStringLiteral("секрет"))
{
    return {.nickName = name, .password = password, .confirmation = password, .groupName = kGroup, .isMale = true};
}

TEST(UserInput, WarningsComeInTheWindowsOrder)
{
    const std::vector<tRegistration> users{{.uid = 11111111, .nickName = ToCp1251(kName)}};
    struct tCase {
        const char* name;
        tUserInput input;
        tUserFormMode mode;
        QString warning;  // empty: accepted
        // Which input boxes the form is told to empty along with the warning.
        tClearBoxes clear = tClearBoxes::None;
    };
    const QString mismatch = QStringLiteral("Пароли не совпадают!");
    const QString noGroup = QStringLiteral("Укажите группу!");
    const QString noSex = QStringLiteral("Укажите пол пользователя!");
    const QString noName = QStringLiteral("Укажите имя пользователя!");
    const QString badText =
        QStringLiteral("Имя, группа и пароль не могут содержать переводов строк и знаков вне кодировки Windows-1251!");
    const QString tooLong = QStringLiteral("Имя, группа и пароль не могут быть длиннее 4096 знаков!");
    const QString taken = QStringLiteral("Такое имя пользователя уже есть в списке!");
    const auto reg = tUserFormMode::Registration;
    // The first four cases each mend one more fault than the case before, which shows the check
    // order: password mismatch, group, sex, name. The later cases are valid apart from one fault,
    // covering characters, length and a taken name.
    const tCase cases[] = {
        {"everything wrong",
         {.password = QStringLiteral("a"), .groupName = QStringLiteral("  ")},
         reg,
         mismatch,
         tClearBoxes::Passwords},
        {"no group, sex or name", {.groupName = QStringLiteral(" \t")}, reg, noGroup},
        {"no sex or name", {.groupName = kGroup}, reg, noSex},
        {"blank name", {.nickName = QStringLiteral("   "), .groupName = kGroup, .isMale = false}, reg, noName},
        {"line break in the name", Input(QStringLiteral("a\nb")), reg, badText},
        {"CR in the password", Input(kName, QStringLiteral("a\rb")), reg, badText},
        {"NUL in the group",
         {.nickName = kName, .groupName = QStringLiteral("a") + QChar(0) + QStringLiteral("b"), .isMale = true},
         reg,
         badText},
        {"outside Windows-1251", Input(QStringLiteral("日本")), reg, badText},
        {"overlong name", Input(QString(4097, u'я')), reg, tooLong},
        {"taken name", Input(), reg, taken},
        {"taken name in another case", Input(QStringLiteral("иван петров")), reg, {}},
        {"taken name when editing", Input(), tUserFormMode::Editing, {}},
        {"empty password", Input(QStringLiteral("Анна"), {}), reg, {}},
    };
    // These cases also show that a whitespace-only group counts as missing, and an explicit isMale
    // of false counts as a chosen sex. The name check against the list is case-sensitive and is
    // skipped when editing, and an empty password is accepted.
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        const tAccountResult result = CheckUserInput(c.input, c.mode, users);
        EXPECT_EQ(result.ok, c.warning.isEmpty());
        EXPECT_EQ(result.message, c.warning);
        EXPECT_EQ(result.clear, c.clear);
    }
}

TEST(Login, TheBoxAloneNeverLetsAUserIn)
{
    const tRegistration asks{.password = "\xf1\xe5\xea\xf0\xe5\xf2"};  // "секрет"
    tRegistration trusting = asks;
    trusting.noAskPassword = true;
    struct tCase {
        const tRegistration* user;
        const char* typed;
        bool ticked;
        bool allowed;
    };
    // In these cases the tick alone never admits. With a stored password it is ignored, and an
    // empty typed password passes only when the user's flag is set and the box is ticked. A
    // correct password passes whether the box is ticked or not.
    const tCase cases[] = {
        {&asks, "секрет", false, true},     {&asks, "Секрет", false, false}, {&asks, "", true, false},
        {&asks, "секрет", true, true},      {&trusting, "", true, true},     {&trusting, "", false, false},
        {&trusting, "секрет", false, true},
    };
    for (const tCase& c : cases)
        EXPECT_EQ(LoginAllowed(*c.user, QString::fromUtf8(c.typed), c.ticked), c.allowed)
            << c.typed << " " << c.ticked << " " << c.user->noAskPassword;
}

TEST(Lock, NeedsAPasswordAndUnlocksOnlyWithIt)
{
    const tRegistration open{.password = ""};
    const tRegistration guarded{.password = "\xef\xe0\xf0\xee\xeb\xfc"};  // "пароль"
    // Locking needs a stored password. Matching is exact and case-sensitive, and an empty stored
    // password matches only empty input.
    EXPECT_FALSE(CanLock(open));
    EXPECT_TRUE(CanLock(guarded));
    EXPECT_TRUE(PasswordMatches(open, {}));
    EXPECT_FALSE(PasswordMatches(open, QStringLiteral(" ")));
    EXPECT_TRUE(PasswordMatches(guarded, QStringLiteral("пароль")));
    EXPECT_FALSE(PasswordMatches(guarded, QStringLiteral("ПАРОЛЬ")));
    EXPECT_FALSE(PasswordMatches(guarded, {}));
    // The warning gets an exclamation mark, and the Caps Lock text follows on a new CRLF line only
    // when the flag is set.
    EXPECT_EQ(UnlockWarning(QStringLiteral("Неверный пароль"), QStringLiteral("Включён Caps Lock"), false),
              QStringLiteral("Неверный пароль!"));
    EXPECT_EQ(UnlockWarning(QStringLiteral("Неверный пароль"), QStringLiteral("Включён Caps Lock"), true),
              QStringLiteral("Неверный пароль!\r\nВключён Caps Lock!"));
}

TEST(Administrator, RootOrOneOfTheAdministratorsGroups)
{
    // UID 0 is enough on its own. Otherwise one group must be exactly sudo, wheel or admin, so
    // near names and other letter cases are refused.
    EXPECT_TRUE(IsAdministrator(0, {}));
    EXPECT_TRUE(IsAdministrator(1000, {"users", "sudo"}));
    EXPECT_TRUE(IsAdministrator(1000, {"wheel"}));
    EXPECT_TRUE(IsAdministrator(1000, {"admin"}));
    EXPECT_FALSE(IsAdministrator(1000, {"users", "adm", "sudoers", "Admin"}));
    EXPECT_FALSE(IsAdministrator(1000, {}));
}

class Accounts : public test::tFileFixture {
protected:
    // Opens the store on a program folder and a temporary data folder. If opening fails, the test
    // is marked failed and a store with an empty machine key is returned so the test can go on.
    tAccounts Open(tRandomSource& random)
    {
        const tFolders folders(QStringLiteral("/program"), Path(QStringLiteral("data")));
        QString error;
        auto accounts = tAccounts::Open(folders, random, &error);
        EXPECT_TRUE(accounts) << error.toStdString();
        return accounts ? *accounts : tAccounts(folders, {}, random);
    }

    tScriptedRandom random;
};

TEST_F(Accounts, RegistrationMakesAUserThatIsListedAndMarked)
{
    tAccounts accounts = Open(random);
    EXPECT_TRUE(accounts.LoadUserList().empty());
    const tAccountResult first = accounts.Register(Input(), true);
    ASSERT_TRUE(first.ok) << first.message.toStdString();
    const tRegistration& user = first.user;
    EXPECT_GE(user.uid, 10000000);
    EXPECT_LE(user.uid, 99999998);
    EXPECT_EQ(user.nickName, ToCp1251(kName));
    EXPECT_EQ(user.password, ToCp1251(QStringLiteral("секрет")));
    EXPECT_EQ(user.groupName, ToCp1251(kGroup));
    EXPECT_TRUE(user.isMale);
    EXPECT_GE(user.historyKey.size(), 16);
    EXPECT_LE(user.historyKey.size(), 25);
    // The second Register argument becomes noAskPassword.
    EXPECT_TRUE(user.noAskPassword);
    EXPECT_EQ(accounts.LoadUserList(), std::vector<tRegistration>{user});
    EXPECT_EQ(accounts.LastUserUid(), user.uid);
    // Registration seeds the stored-answers file with three default answers in Windows-1251, each
    // on a CRLF-ended line.
    EXPECT_EQ(Take(accounts.Folders().UserFile(user.uid, tUserFileKind::StoredAnswers)),
              ToCp1251(QStringLiteral("Ок\r\nСм.отгрузку\r\nПривет!\r\n")));

    const tAccountResult again = accounts.Register(Input(), false);
    EXPECT_FALSE(again.ok);
    EXPECT_EQ(again.message, QStringLiteral("Такое имя пользователя уже есть в списке!"));
    // Only an exact name is a duplicate. The upper-case variant with no password registers as a
    // new user with its own UID and history key.
    const tAccountResult second = accounts.Register(Input(QStringLiteral("ИВАН ПЕТРОВ"), {}), false);
    ASSERT_TRUE(second.ok);
    EXPECT_NE(second.user.uid, user.uid);
    EXPECT_NE(second.user.historyKey, user.historyKey);
    EXPECT_FALSE(second.user.noAskPassword);
    EXPECT_EQ(accounts.LoadUserList().size(), 2u);
    EXPECT_EQ(accounts.LastUserUid(), second.user.uid);
}

TEST_F(Accounts, ANewUidIsTakenByCreatingItsFolder)
{
    // The first draw is a UID whose folder exists, the second is free.
    tScriptedRandom draws({20000000, 30000000});
    tAccounts accounts = Open(random);
    // This second store shares the folders and machine key but draws UIDs from the script. With
    // the folder for 30000000 made first, both draws are used and the user gets 40000000.
    tAccounts drawing(accounts.Folders(), accounts.MachineKey(), draws);
    ASSERT_TRUE(QDir().mkpath(accounts.Folders().UserFolder(30000000)));
    const tAccountResult result = drawing.Register(Input(), true);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.user.uid, 40000000);
    EXPECT_EQ(draws.Left(), 0u);
}

TEST_F(Accounts, FailuresLeaveNoHalfUser)
{
    tAccounts accounts = Open(random);
    // A damaged key file: nothing is written, and the user is told why.
    tAccounts damaged(accounts.Folders(), tMachineKey{accounts.MachineKey().bytes.left(12)}, random);
    const tAccountResult refused = damaged.Register(Input(), true);
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.message.startsWith(QStringLiteral("Невозможно создать файлы пользователя \r\nФайл ключа ")))
        << refused.message.toStdString();
    EXPECT_EQ(QDir(accounts.Folders().DataFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{});

    // The data folder has become a file's place: no folder can be made.
    const tFolders gone(QStringLiteral("/program"), Put(QStringLiteral("file"), "x"));
    tAccounts nowhere(gone, accounts.MachineKey(), random);
    const tAccountResult noFolder = nowhere.Register(Input(), true);
    EXPECT_FALSE(noFolder.ok);
    EXPECT_TRUE(noFolder.message.startsWith(QStringLiteral("Невозможно создать папку ")))
        << noFolder.message.toStdString();
}

TEST_F(Accounts, EditingKeepsUidAndHistoryKey)
{
    tAccounts accounts = Open(random);
    const tRegistration user = accounts.Register(Input(), true).user;
    // Marks another UID as last, so the edit can be seen moving the marker to the edited user.
    ASSERT_TRUE(accounts.WriteLastUserMarker(11111111));
    tUserInput input = Input(QStringLiteral("Иван"), {});
    input.groupName = QStringLiteral("Склад");
    input.isMale = false;
    const tAccountResult edited = accounts.Edit(user, input, false);
    ASSERT_TRUE(edited.ok);
    // UID and history key survive the edit. Name, password, group, sex and the noAskPassword
    // argument are replaced.
    const tRegistration expected{.uid = user.uid,
                                 .nickName = ToCp1251(QStringLiteral("Иван")),
                                 .password = "",
                                 .groupName = ToCp1251(QStringLiteral("Склад")),
                                 .isMale = false,
                                 .historyKey = user.historyKey,
                                 .noAskPassword = false};
    EXPECT_EQ(edited.user, expected);
    EXPECT_EQ(accounts.LoadUserList(), std::vector<tRegistration>{expected});
    EXPECT_EQ(accounts.LastUserUid(), user.uid);

    // A refused edit leaves the stored list as it was.
    const tAccountResult refused = accounts.Edit(user, {.groupName = kGroup}, true);
    EXPECT_EQ(refused.message, QStringLiteral("Укажите пол пользователя!"));
    EXPECT_EQ(accounts.LoadUserList(), std::vector<tRegistration>{expected});
}

TEST_F(Accounts, ChangeOfPasswordKeepsTheHistoryKeyBytes)
{
    tAccounts accounts = Open(random);
    ASSERT_TRUE(QDir().mkpath(accounts.Folders().UserFolder(12345678)));
    // 0x98 has no Windows-1251 character: a trip through text would lose it.
    const tRegistration user{.uid = 12345678,
                             .nickName = "Ivan",
                             .password = "old",
                             .groupName = "G",
                             .historyKey = QByteArray("\x98\x98key\x01\xff\x80\x98 0123456", 16),
                             .noAskPassword = true};
    // The user is written directly rather than registered, so the history key holds exactly these
    // bytes.
    ASSERT_TRUE(accounts.Write(user));

    struct tCase {
        QString current, fresh, confirmation;
        QString message;
        tClearBoxes clear;
    };
    // A wrong current password (here differing only in case) clears just that box. A confirmation
    // that differs by case clears both new-password boxes.
    const tCase refusals[] = {
        {QStringLiteral("Old"), QStringLiteral("new"), QStringLiteral("new"),
         QStringLiteral("Действующий пароль неверен!"), tClearBoxes::CurrentPassword},
        {QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("New"),
         QStringLiteral("Новый и подтверждающий пароли не совпадают!"), tClearBoxes::Passwords},
    };
    for (const tCase& c : refusals) {
        const tAccountResult result = accounts.ChangePassword(user, c.current, c.fresh, c.confirmation, false);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.message, c.message);
        EXPECT_EQ(result.clear, c.clear);
    }
    // Neither refusal touched the stored user.
    EXPECT_EQ(accounts.LoadUserList(), std::vector<tRegistration>{user});

    const tAccountResult changed =
        accounts.ChangePassword(user, QStringLiteral("old"), QStringLiteral("новый"), QStringLiteral("новый"), false);
    ASSERT_TRUE(changed.ok);
    EXPECT_EQ(changed.message, QStringLiteral("Новый пароль сохранен"));
    EXPECT_EQ(changed.kind, tDialogKind::Information);
    tRegistration expected = user;
    expected.password = ToCp1251(QStringLiteral("новый"));
    // noAskPassword follows the call's last argument, false here, even though it was true before.
    expected.noAskPassword = false;
    EXPECT_EQ(changed.user, expected);
    EXPECT_EQ(accounts.LoadUserList(), std::vector<tRegistration>{expected});

    // An empty machine key makes rewriting the files fail, and the result is an Error dialog
    // rather than Information.
    tAccounts damaged(accounts.Folders(), tMachineKey{}, random);
    const tAccountResult failed =
        damaged.ChangePassword(expected, QStringLiteral("новый"), QStringLiteral("x"), QStringLiteral("x"), false);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.kind, tDialogKind::Error);
    EXPECT_TRUE(failed.message.startsWith(QStringLiteral("Невозможно изменить файлы пользователя ")));
}

TEST_F(Accounts, NoAskFlagIsStoredOnlyWhenItChanges)
{
    tAccounts accounts = Open(random);
    const tRegistration user = accounts.Register(Input(), false).user;
    const QString file = accounts.Folders().UserFile(user.uid, tUserFileKind::Registration);
    const QByteArray before = Take(file);
    // Storing the flag that is already stored leaves the registration file byte for byte the same.
    const tAccountResult same = accounts.StoreNoAskFlag(user, false);
    EXPECT_TRUE(same.ok);
    EXPECT_EQ(Take(file), before);
    // A changed flag is written and read back through the list.
    const tAccountResult ticked = accounts.StoreNoAskFlag(user, true);
    ASSERT_TRUE(ticked.ok);
    EXPECT_TRUE(ticked.user.noAskPassword);
    EXPECT_TRUE(accounts.LoadUserList().at(0).noAskPassword);
}

}  // namespace
}  // namespace kestrava
