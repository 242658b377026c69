// The start-up window's decision, the data folder it prepares, and the part
// of a login that comes before the session.
#include "ScriptedRandom.h"
#include "base/Cp1251.h"
#include "engine/app/FileFixture.h"
#include "session/DataFolderSetup.h"
#include "session/StartupDecision.h"
#include "session/UserList.h"
#include "session/UserLogin.h"

#include <sys/stat.h>
#include <QDir>
#include <QFileInfo>

namespace kestrava {
namespace {

using test::tScriptedRandom;

// Each row sets only the fields it names; the designated initializers leave the rest at their
// defaults. The rows fix the order of the rules: sysAdminSet, then changeUser, then an unticked
// box all answer Wait before the delay is looked at. Only with the box ticked does a positive
// delay give CountDown and a zero delay give Login.
TEST(StartupDecision, FirstMatchingRuleWins)
{
    using enum tStartupAction;
    const struct {
        const char* name;
        tStartupState state;
        tStartupAction action;
    } cases[] = {
        {"registration mode waits even for a user not asked", {.sysAdminSet = true, .noAskTicked = true}, Wait},
        {"a change of user waits even for a user not asked", {.changeUser = true, .noAskTicked = true}, Wait},
        {"a change of user waits rather than counting down",
         {.changeUser = true, .noAskTicked = true, .delay = 5},
         Wait},
        {"a password to ask waits", {.noAskTicked = false}, Wait},
        {"a password to ask waits, whatever the delay", {.noAskTicked = false, .delay = 5}, Wait},
        {"a delay counts down", {.noAskTicked = true, .delay = 5}, CountDown},
        {"no delay logs in at once", {.noAskTicked = true, .delay = 0}, Login},
    };
    // The case name is streamed into the failure message, so a failing row can be told apart from
    // the others in the single loop.
    for (const auto& c : cases) EXPECT_EQ(DecideStartup(c.state), c.action) << c.name;
}

// The setup sets the process's umask; each test gets its own back.
struct tKeptUmask {
    // The umask can only be read by setting it, so the constructor sets 022, keeps the previous
    // mask that the call returns, and at once puts that mask back. The destructor restores it
    // again after the test body has let the setup change it.
    tKeptUmask() : saved(::umask(022)) { ::umask(saved); }
    ~tKeptUmask() { ::umask(saved); }
    mode_t saved;
};

class DataFolder : public test::tFileFixture {
protected:
    static mode_t Mode(const QString& path)
    {
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        // Masking with 07777 keeps the permission, set-user-ID, set-group-ID and sticky bits and
        // drops the file-type bits, so a folder can compare equal to 0700. If stat fails, info
        // stays zeroed and the result is 0, which fails every mode check below.
        return info.st_mode & 07777;
    }
    // As a member it is destroyed after the test body, so each test of the fixture gets its umask
    // back.
    tKeptUmask umask_;
};

TEST_F(DataFolder, IsCreatedPrivateWithItsKey)
{
    // With no scripted draws every Below call falls through to the system source, so the key is
    // random. The test therefore compares the second load against the first rather than against
    // fixed bytes.
    tScriptedRandom random;
    const tFolders folders(QStringLiteral("/program"), Path(QStringLiteral("data")));
    tDataFolderSetup setup = SetUpDataFolder(folders, random);
    ASSERT_TRUE(setup.accounts) << setup.error.toStdString();
    EXPECT_FALSE(setup.accessProblem);
    EXPECT_EQ(Mode(folders.DataFolder()), 0700u);
    EXPECT_EQ(Mode(folders.MachineKeyFile()), 0600u) << "with the key every password is read";

    // A second start reads the same key, and takes back what an earlier
    // version opened to everyone.
    ASSERT_EQ(::chmod(QFile::encodeName(folders.DataFolder()).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folders.MachineKeyFile()).constData(), 0644), 0);
    // The second call must read the existing key file, since the key bytes are compared equal
    // below, and it must tighten both modes back to 0700 and 0600.
    const tDataFolderSetup again = SetUpDataFolder(folders, random);
    ASSERT_TRUE(again.accounts);
    EXPECT_EQ(again.accounts->MachineKey().bytes, setup.accounts->MachineKey().bytes);
    EXPECT_EQ(Mode(folders.DataFolder()), 0700u);
    EXPECT_EQ(Mode(folders.MachineKeyFile()), 0600u);
}

TEST_F(DataFolder, AFolderThatCannotBeMadeCreatesNothing)
{
    tScriptedRandom random;
    // A regular file standing where a parent of the data folder belongs makes the data folder's
    // path impossible to create.
    const QString blocker = Put(QStringLiteral("file"), "not a folder");
    const tFolders folders(QStringLiteral("/program"), blocker + QStringLiteral("/data"));
    const tDataFolderSetup setup = SetUpDataFolder(folders, random);
    EXPECT_FALSE(setup.accounts);
    // The error text is the fixed message followed by the full data-folder path.
    EXPECT_EQ(setup.error, QStringLiteral("Невозможно создать папку ") + folders.DataFolder());
    // The blocking file still holds its content, so the failed setup neither removed nor overwrote
    // it.
    EXPECT_EQ(Take(blocker), "not a folder");
}

class UserLogin : public test::tFileFixture {
protected:
    tKeptUmask umask_;

    // An ASSERT here ends the test before its body runs, so every test can rely on exactly two
    // users. The first is registered with noAsk false and the second with noAsk true.
    void SetUp() override
    {
        folders = tFolders(QStringLiteral("/program"), Path(QStringLiteral("data")));
        accounts = SetUpDataFolder(folders, random).accounts;
        ASSERT_TRUE(accounts);
        asked = Register(QStringLiteral("Анна"), QStringLiteral("секрет"), false);
        trusted = Register(QStringLiteral("Борис"), QStringLiteral("пароль"), true);
        users = accounts->LoadUserList();
        ASSERT_EQ(users.size(), 2u);
    }

    // A failed registration is reported through EXPECT, not ASSERT, so the method still returns
    // result.user and SetUp reaches its size check.
    tRegistration Register(const QString& name, const QString& password, bool noAsk)
    {
        const tAccountResult result = accounts->Register({.nickName = name,
                                                          .password = password,
                                                          .confirmation = password,
                                                          .groupName = QStringLiteral("Склад"),
                                                          .isMale = true},
                                                         noAsk);
        EXPECT_TRUE(result.ok) << result.message.toStdString();
        return result.user;
    }

    // FindUser gives the index in users, or -1 when the uid is absent. The list must be reloaded
    // after a change for indexes and flags to be current.
    int IndexOf(const tRegistration& user) const { return FindUser(users, user.uid); }
    bool HasSubfolders(int32_t uid) const
    {
        // All three per-user folders must exist as folders; a missing one, or a file in its place,
        // makes the answer false.
        return QFileInfo(folders.HistoryFolder(uid)).isDir() && QFileInfo(folders.PhotoFolder(uid)).isDir() &&
               QFileInfo(folders.ReceivedFilesFolder(uid)).isDir();
    }

    tScriptedRandom random;
    tFolders folders;
    std::optional<tAccounts> accounts;
    tRegistration asked, trusted;
    std::vector<tRegistration> users;
};

TEST_F(UserLogin, PasswordAndBoxDecide)
{
    // Passwords are compared exactly: "Секрет" differs from the registered one only in the case of
    // its first letter and is refused. A ticked box skips the password only for the user whose
    // registration already stores the flag.
    const struct {
        const char* name;
        bool trustedUser;
        QString typed;
        bool ticked;
        tLoginVerdict verdict;
    } cases[] = {
        {"right password", false, QStringLiteral("секрет"), false, tLoginVerdict::LoggedIn},
        {"wrong password", false, QStringLiteral("Секрет"), false, tLoginVerdict::WrongPassword},
        {"the box alone does not let an asked user in", false, QString(), true, tLoginVerdict::WrongPassword},
        {"the box with the password does", false, QStringLiteral("секрет"), true, tLoginVerdict::LoggedIn},
        {"a user who stored the box needs nothing", true, QString(), true, tLoginVerdict::LoggedIn},
        {"unticked, the stored flag does not help", true, QString(), false, tLoginVerdict::WrongPassword},
    };
    for (const auto& c : cases) {
        const tRegistration& user = c.trustedUser ? trusted : asked;
        const tLoginOutcome outcome = PrepareUserLogin(
            *accounts, users, {.selected = IndexOf(user), .typedPassword = c.typed, .noAskTicked = c.ticked});
        EXPECT_EQ(outcome.verdict, c.verdict) << c.name;
        // Subfolders are made only on a successful login; a refused password leaves all three of
        // the user's folders uncreated.
        EXPECT_EQ(HasSubfolders(user.uid), c.verdict == tLoginVerdict::LoggedIn) << c.name;
        if (outcome.verdict == tLoginVerdict::LoggedIn) {
            EXPECT_EQ(outcome.user.uid, user.uid) << c.name;
            EXPECT_EQ(accounts->LastUserUid(), user.uid) << c.name;
        }
        // Rows reuse the same two users, so the folders are removed after each row and the next
        // row's HasSubfolders check starts from none.
        for (const QString& folder :
             {folders.HistoryFolder(user.uid), folders.PhotoFolder(user.uid), folders.ReceivedFilesFolder(user.uid)})
            QDir(folder).removeRecursively();
    }
}

TEST_F(UserLogin, NobodyToLogInDoesNothing)
{
    const int32_t marker = accounts->LastUserUid();
    // -1 and 2 both fall outside the two-entry list; the call after the loop passes an empty list
    // with index 0.
    for (int selected : {-1, 2}) {
        const tLoginOutcome outcome = PrepareUserLogin(*accounts, users, {.selected = selected, .noAskTicked = true});
        EXPECT_EQ(outcome.verdict, tLoginVerdict::Nothing);
    }
    EXPECT_EQ(PrepareUserLogin(*accounts, {}, {.selected = 0}).verdict, tLoginVerdict::Nothing);
    // None of these calls may update the last-user marker or create any folder.
    EXPECT_EQ(accounts->LastUserUid(), marker);
    EXPECT_FALSE(HasSubfolders(asked.uid));
    EXPECT_FALSE(HasSubfolders(trusted.uid));
}

TEST_F(UserLogin, ABoxClickedAnOddNumberOfTimesIsStored)
{
    // noAskChanged marks the box as differing from what is stored, so the ticked state is written
    // into the registration; flagFailure stays empty when that write succeeds.
    const tLoginOutcome ticked = PrepareUserLogin(*accounts, users,
                                                  {.selected = IndexOf(asked),
                                                   .typedPassword = QStringLiteral("секрет"),
                                                   .noAskTicked = true,
                                                   .noAskChanged = true});
    ASSERT_EQ(ticked.verdict, tLoginVerdict::LoggedIn);
    EXPECT_TRUE(ticked.user.noAskPassword);
    EXPECT_TRUE(ticked.flagFailure.isEmpty());
    // The list is reloaded because the earlier copy still holds the flag as it was before the
    // login.
    users = accounts->LoadUserList();
    EXPECT_TRUE(users[size_t(IndexOf(asked))].noAskPassword);

    // An even number of clicks leaves the stored flag as it is.
    const tLoginOutcome untouched =
        PrepareUserLogin(*accounts, users, {.selected = IndexOf(trusted), .noAskTicked = true, .noAskChanged = false});
    // The second user already stores the flag, so with noAskChanged false it logs in without a
    // password and the stored flag stays true.
    ASSERT_EQ(untouched.verdict, tLoginVerdict::LoggedIn);
    EXPECT_TRUE(accounts->LoadUserList()[size_t(IndexOf(trusted))].noAskPassword);
}

TEST_F(UserLogin, ASubfolderThatCannotBeMadeStopsTheLogin)
{
    // A file where the history folder belongs.
    QFile blocker(folders.HistoryFolder(trusted.uid));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const int32_t marker = accounts->LastUserUid();
    const tLoginOutcome outcome =
        PrepareUserLogin(*accounts, users, {.selected = IndexOf(trusted), .noAskTicked = true});
    // A refused login still reports the user it tried.
    ASSERT_EQ(outcome.user.uid, trusted.uid);
    EXPECT_EQ(outcome.verdict, tLoginVerdict::Refused);
    EXPECT_EQ(outcome.failure, QStringLiteral("Невозможно создать папку ") + folders.HistoryFolder(trusted.uid));
    // A refused login must not record the user as the last one logged in.
    EXPECT_EQ(accounts->LastUserUid(), marker);
}

}  // namespace
}  // namespace kestrava
