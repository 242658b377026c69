// The kestrava program run as a process, from a copy of the program folder,
// over a temporary data folder and runtime folder, without a screen: its
// dialogs go to the standard error.
#include "base/IniFile.h"
#include "net/Socket.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace kestrava {
namespace {

using test::WaitFor;

constexpr char kAddress[] = "127.0.0.2";

class ProgramProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        port = test::FreeLoopbackPort(2);
        ASSERT_NE(port, 0);
        // The program folder: the executable, its theme and its language files.
        const QDir built = QFileInfo(QStringLiteral(KESTRAVA_PROGRAM)).dir();
        ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/Themes")));
        // A link where the file system allows one: the executable is large.
        const QString executable = program + QStringLiteral("/kestrava");
        if (::link(KESTRAVA_PROGRAM, QFile::encodeName(executable).constData()) != 0) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(KESTRAVA_PROGRAM), executable));
        }
        for (const QString& name : {QStringLiteral("Vornelka.rcc"), QStringLiteral("Vornelka_.rcc")})
            ASSERT_TRUE(QFile::copy(built.filePath(QStringLiteral("Themes/") + name),
                                    program + QStringLiteral("/Themes/") + name));
        ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/Languages")));
        for (const QString& name : QDir(built.filePath(QStringLiteral("Languages"))).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(built.filePath(QStringLiteral("Languages/") + name),
                                    program + QStringLiteral("/Languages/") + name));
        ASSERT_TRUE(QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.remove(QStringLiteral("KESTRAVA_DATA"));
        return environment;
    }

    std::unique_ptr<QProcess> Start() const
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(Environment());
        process->start(program + QStringLiteral("/kestrava"),
                       {QStringLiteral("--data"), data, QStringLiteral("--address"), QLatin1String(kAddress),
                        QStringLiteral("--port"), QString::number(port)});
        EXPECT_TRUE(process->waitForStarted(10000));
        return process;
    }

    // Runs the program to its end; answers its exit code and standard error.
    std::pair<int, QString> Run() const
    {
        auto process = Start();
        EXPECT_TRUE(process->waitForFinished(60000));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        return {process->exitCode(), QString::fromUtf8(process->readAllStandardError())};
    }

    // A user who logs in without questions, with the main window saved
    // off the screen and no address scan.
    int32_t RegisterUser() const
    {
        QProcess tool;
        tool.start(QStringLiteral(KESTRAVA_USER_TOOL), {QStringLiteral("--data"), data, QStringLiteral("ensure")});
        EXPECT_TRUE(tool.waitForFinished(30000));
        const int32_t uid = QString::fromUtf8(tool.readAllStandardOutput()).trimmed().toInt();
        EXPECT_NE(uid, 0) << tool.readAllStandardError().toStdString();
        QFile settings(SettingsFile(uid));
        EXPECT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(
            "[MainForm]\r\nTop=-5000\r\nLeft=-5000\r\n[Net]\r\nAutoScan=0\r\nStartIP=0.0.0.1\r\nFinishIP=0.0.0.0\r\n");
        return uid;
    }

    QString SettingsFile(int32_t uid) const
    {
        return data + u'/' + QString::number(uid) + u'/' + QString::number(uid) + QStringLiteral(".ini");
    }

    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool Listening() const { return ConnectTcp(kAddress, port, kAddress, 500).IsOpen(); }

    QTemporaryDir dir;
    QString program = dir.filePath(QStringLiteral("program"));
    QString data = dir.filePath(QStringLiteral("data"));
    QString runtime = dir.filePath(QStringLiteral("run"));
    uint16_t port = 0;
};

TEST_F(ProgramProcess, WithoutAUsableThemeItEndsWithCodeOneAndCreatesNothing)
{
    const QString theme = program + QStringLiteral("/Themes/Vornelka.rcc");
    const struct {
        const char* name;
        std::optional<QByteArray> content;  // none: no file
    } cases[] = {{"missing", std::nullopt}, {"not a resource file", QByteArray("MZ this is no theme")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(theme);
        if (c.content) {
            QFile file(theme);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*c.content);
        }
        const auto [code, errors] = Run();
        EXPECT_EQ(code, 1) << errors.toStdString();
        EXPECT_FALSE(errors.contains(QStringLiteral("dialog"))) << errors.toStdString();
        EXPECT_FALSE(QFileInfo::exists(data));
    }
}

// A data folder, or a user's folder in it, that cannot be made: the message
// is Russian (or the user's language file's), and the program ends with
// code 1 instead of idling without a window, a tray icon or a port.
TEST_F(ProgramProcess, AStartThatCannotWorkEndsWithCodeOne)
{
    // The data folder under a file: it cannot be made.
    QFile inTheWay(dir.filePath(QStringLiteral("in-the-way")));
    ASSERT_TRUE(inTheWay.open(QIODevice::WriteOnly));
    inTheWay.close();
    const QString usable = data;
    data = inTheWay.fileName() + QStringLiteral("/data");
    {
        const auto [code, errors] = Run();
        EXPECT_EQ(code, 1) << errors.toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("dialog")) &&
                    errors.contains(QStringLiteral("Невозможно создать папку ") + data))
            << errors.toStdString();
        EXPECT_FALSE(errors.contains(QStringLiteral("Can't"))) << errors.toStdString();
    }
    data = usable;

    // The user's History folder cannot be made: a file holds its name. The
    // user reads English texts: the message is the English file's.
    const int32_t uid = RegisterUser();
    const QString history = data + u'/' + QString::number(uid) + QStringLiteral("/History");
    QFile blocker(history);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    for (const char* language : {"Russian.ini", "English.ini"}) {
        SCOPED_TRACE(language);
        QFile settings(SettingsFile(uid));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("[MainForm]\r\nTop=-5000\r\nLeft=-5000\r\nLanguageFile=" + QByteArray(language) +
                       "\r\n[Net]\r\nAutoScan=0\r\nStartIP=0.0.0.1\r\nFinishIP=0.0.0.0\r\n");
        settings.close();
        auto process = Start();
        ASSERT_TRUE(process->waitForFinished(60000)) << "the program kept running";
        const QString errors = QString::fromUtf8(process->readAllStandardError());
        EXPECT_EQ(process->exitCode(), 1) << errors.toStdString();
        const QString text = QLatin1String(language) == QLatin1String("English.ini")
                                 ? QStringLiteral("Cannot create the folder ")
                                 : QStringLiteral("Невозможно создать папку ");
        EXPECT_TRUE(errors.contains(text + history)) << errors.toStdString();
        EXPECT_FALSE(Listening());
    }
}

TEST_F(ProgramProcess, APortTakenByAnotherProgramStopsTheLogin)
{
    const int32_t uid = RegisterUser();
    tSocket other = ListenTcp(kAddress, port);
    ASSERT_TRUE(other.IsOpen());
    const auto [code, errors] = Run();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(errors.contains(QStringLiteral("dialog Стоп!: Порт уже занят другой программой")))
        << errors.toStdString();
    // The login stopped before anything was announced: no departure wrote
    // the place of a main window that never showed.
    EXPECT_EQ(tIniFile(SettingsFile(uid), tIniFile::tWriteBack::No).ReadInteger("MainForm", "Left", 0), -5000);
}

TEST_F(ProgramProcess, ASecondCopyStopsAndTheFirstDepartsOnSigterm)
{
    const int32_t uid = RegisterUser();
    auto first = Start();
    ASSERT_TRUE(WaitFor([&] { return Listening(); }, 30000)) << first->readAllStandardError().toStdString();
    // As the first copy read it at its login; nothing writes it until it departs.
    const QByteArray before = Read(SettingsFile(uid));

    const auto [code, errors] = Run();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(
        errors.contains(QStringLiteral("dialog Стоп!: Программа уже запущена. Ищите ее в правом нижнем углу экрана")))
        << errors.toStdString();
    EXPECT_EQ(Read(SettingsFile(uid)), before);
    EXPECT_EQ(first->state(), QProcess::Running);

    ::kill(pid_t(first->processId()), SIGTERM);
    ASSERT_TRUE(first->waitForFinished(30000));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0) << first->readAllStandardError().toStdString();
    // The departure wrote the settings, with the main window brought back
    // to the place of a first start, and the contacts file.
    const tIniFile written(SettingsFile(uid), tIniFile::tWriteBack::No);
    EXPECT_EQ(written.ReadInteger("MainForm", "Left", 0), 403);
    EXPECT_EQ(written.ReadInteger("MainForm", "Top", 0), 115);
    EXPECT_EQ(written.ReadInteger("Net", "AutoScan", 1), 0);
    const QString userFolder = data + u'/' + QString::number(uid) + u'/' + QString::number(uid);
    EXPECT_TRUE(QFileInfo::exists(userFolder + QStringLiteral(".grp")) ||
                QFileInfo::exists(userFolder + QStringLiteral(".one")));
    EXPECT_FALSE(Listening());
}

}  // namespace
}  // namespace kestrava
