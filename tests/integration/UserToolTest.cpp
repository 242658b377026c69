// The administrator's user tool, run as a process over a temporary data
// folder, and the headless peer logging in as a user it registered.
#include "base/Cp1251.h"
#include "session/Accounts.h"
#include "session/Administrator.h"
#include "session/UserList.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QTemporaryDir>

namespace kestrava {
namespace {

// Exit code and UTF-8 decoded stdout and stderr of one tool run; exitCode starts at -1.
struct tRun {
    int exitCode = -1;
    QString out, err;
};

// Runs the tool with "--data <folder>" ahead of the given arguments. It writes input to stdin and
// then closes stdin, so a tool that reads a password sees end of input rather than waiting. It
// waits at most 30000 ms for the tool to finish.
tRun RunUserTool(const QString& data, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(QStringLiteral(KESTRAVA_USER_TOOL), QStringList{QStringLiteral("--data"), data} + arguments);
    process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(30000);
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

class UserTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!IsAdministrator()) GTEST_SKIP() << "registering users needs an administrator (root, sudo, wheel, admin)";
        ASSERT_TRUE(dir.isValid());
        // This only builds a path inside the temporary directory; nothing is created on disk here.
        data = dir.filePath(QStringLiteral("data"));
    }

    // Reads the registrations directly from the data folder, using the machine key from that
    // folder's key file, without going through the tool, so the tests can check what the tool
    // actually stored.
    std::vector<tRegistration> Users() const
    {
        const tFolders folders(QStringLiteral("/program"), data);
        return LoadUserList(folders, ReadMachineKey(folders.MachineKeyFile()));
    }

    QTemporaryDir dir;
    QString data;
};

TEST_F(UserTool, AddedUsersAreListedAndPasswordsChanged)
{
    // An empty data folder lists no users.
    EXPECT_EQ(RunUserTool(data, {QStringLiteral("list")}).out, QString());
    const tRun added =
        RunUserTool(data, {QStringLiteral("add"), QStringLiteral("--name"), QStringLiteral("Иван Петров"),
                           QStringLiteral("--group"), QStringLiteral("Склад"), QStringLiteral("--sex"),
                           QStringLiteral("m"), QStringLiteral("--password"), QStringLiteral("секрет")});
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    // The tool prints the new uid on stdout. It must be eight characters, and it is later matched
    // in the list output and passed to passwd.
    const QString uid = added.out.trimmed();
    ASSERT_EQ(uid.size(), 8);
    const tRun second = RunUserTool(
        data, {QStringLiteral("add"), QStringLiteral("--name"), QStringLiteral("Анна"), QStringLiteral("--group"),
               QStringLiteral("Склад"), QStringLiteral("--sex"), QStringLiteral("f"), QStringLiteral("--no-ask")});
    ASSERT_EQ(second.exitCode, 0);
    const QString anna = second.out.trimmed();

    // Each line holds uid, name, group, sex, and "ask" or "no-ask", separated by tabs. Here only
    // the second user's line carries a trailing "last".
    const QStringList listed = RunUserTool(data, {QStringLiteral("list")}).out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_TRUE(listed.contains(uid + QStringLiteral("\tИван Петров\tСклад\tm\task")));
    EXPECT_TRUE(listed.contains(anna + QStringLiteral("\tАнна\tСклад\tf\tno-ask\tlast")));

    // One refused invocation: a trace label, the arguments, the expected exit code, and text that
    // stderr must contain.
    struct tCase {
        const char* name;
        QStringList arguments;
        int exitCode;
        QString error;
    };
    // Exit code 1 marks a refused request that was well formed (a taken name, an unknown user);
    // exit code 2 marks bad usage (a missing --sex, an unknown command).
    const tCase refusals[] = {
        {"taken name",
         {QStringLiteral("add"), QStringLiteral("--name"), QStringLiteral("Анна"), QStringLiteral("--group"),
          QStringLiteral("G"), QStringLiteral("--sex"), QStringLiteral("f")},
         1,
         QStringLiteral("Такое имя пользователя уже есть в списке!")},
        {"no sex",
         {QStringLiteral("add"), QStringLiteral("--name"), QStringLiteral("Б"), QStringLiteral("--group"),
          QStringLiteral("G")},
         2,
         QStringLiteral("add требует --name, --group и --sex")},
        {"unknown user",
         {QStringLiteral("passwd"), QStringLiteral("11111111"), QStringLiteral("--password"), QStringLiteral("x")},
         1,
         QStringLiteral("Нет пользователя 11111111")},
        {"unknown command", {QStringLiteral("remove")}, 2, QStringLiteral("команда: list, add, passwd или ensure")},
    };
    for (const tCase& c : refusals) {
        // Labels any failure inside the loop with the case name.
        SCOPED_TRACE(c.name);
        const tRun run = RunUserTool(data, c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.err.contains(c.error)) << run.err.toStdString();
    }

    // Without --password the new one is read from the input.
    const tRun changed = RunUserTool(data, {QStringLiteral("passwd"), uid}, "новый\n");
    ASSERT_EQ(changed.exitCode, 0) << changed.err.toStdString();
    EXPECT_EQ(changed.out, QStringLiteral("Новый пароль сохранен\n"));
    const auto users = Users();
    const int index = FindUser(users, uid.toInt());
    ASSERT_GE(index, 0);
    // The stored password is the CP1251 encoding of what was typed, and passwd leaves the name
    // unchanged.
    EXPECT_EQ(users[index].password, ToCp1251(QStringLiteral("новый")));
    EXPECT_EQ(users[index].nickName, ToCp1251(QStringLiteral("Иван Петров")));
}

TEST_F(UserTool, EnsureRegistersOneUserOnlyWhenThereIsNone)
{
    // With only --group given, ensure registers a user whose password is empty and who is never
    // asked for one.
    const tRun first =
        RunUserTool(data, {QStringLiteral("ensure"), QStringLiteral("--group"), QStringLiteral("Отдел")});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const auto users = Users();
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(first.out.trimmed(), QString::number(users[0].uid));
    EXPECT_EQ(users[0].groupName, ToCp1251(QStringLiteral("Отдел")));
    EXPECT_TRUE(users[0].noAskPassword);
    EXPECT_TRUE(users[0].password.isEmpty());
    // The single registered user is the one marked "last".
    EXPECT_TRUE(RunUserTool(data, {QStringLiteral("list")}).out.trimmed().endsWith(QStringLiteral("\tlast")));

    // A second ensure prints nothing, succeeds, and leaves the registrations equal to the earlier
    // ones.
    const tRun again = RunUserTool(data, {QStringLiteral("ensure")});
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_EQ(again.out, QString());
    EXPECT_EQ(Users(), users);
}

TEST_F(UserTool, ThePeerLogsInAsARegisteredUser)
{
    const tRun added = RunUserTool(data, {QStringLiteral("add"), QStringLiteral("--name"), QStringLiteral("Пётр"),
                                          QStringLiteral("--group"), QStringLiteral("Склад"), QStringLiteral("--sex"),
                                          QStringLiteral("m"), QStringLiteral("--password"), QStringLiteral("ключ")});
    ASSERT_EQ(added.exitCode, 0);
    const QString uid = added.out.trimmed();
    // Arguments shared by both peer runs: a loopback address, a free port, the same data folder,
    // no scanning, and the registered uid.
    const QStringList common{QStringLiteral("--address"),
                             QStringLiteral("127.0.0.2"),
                             QStringLiteral("--port"),
                             QString::number(test::FreeLoopbackPort(2)),
                             QStringLiteral("--data"),
                             data,
                             QStringLiteral("--no-scan"),
                             QStringLiteral("--user"),
                             uid};

    QProcess wrong;
    wrong.start(QStringLiteral(KESTRAVA_PEER_TOOL),
                common + QStringList{QStringLiteral("--password"), QStringLiteral("Ключ")});
    ASSERT_TRUE(wrong.waitForFinished(30000));
    EXPECT_EQ(wrong.exitCode(), 2);
    EXPECT_TRUE(wrong.readAllStandardError().contains("wrong password"));

    QProcess peer;
    peer.start(QStringLiteral(KESTRAVA_PEER_TOOL),
               common + QStringList{QStringLiteral("--password"), QStringLiteral("ключ")});
    QByteArray out;
    ASSERT_TRUE(test::WaitFor(
        [&] {
            // Polls stdout 50 ms at a time and collects it until a full line has arrived; on
            // failure, what was read so far is printed.
            peer.waitForReadyRead(50);
            out += peer.readAllStandardOutput();
            return out.contains('\n');
        },
        30000))
        << out.constData();
    EXPECT_TRUE(out.startsWith("started 127.0.0.2 ")) << out.constData();
    // The uid must appear as a separate space-delimited word in the start line.
    EXPECT_TRUE(out.contains(" " + uid.toLatin1() + " ")) << out.constData();
    // "quit" on stdin ends the peer, which must exit with code 0.
    peer.write("quit\n");
    ASSERT_TRUE(peer.waitForFinished(30000));
    EXPECT_EQ(peer.exitCode(), 0);
}

}  // namespace
}  // namespace kestrava
