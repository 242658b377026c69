// The data folder made ready at start: created private, unusable folders
// reported, and what killed writes and registrations left behind swept.
#include "session/DataFolderSetup.h"

#include "engine/app/FileFixture.h"

#include <sys/stat.h>
#include <unistd.h>
#include <QDir>

namespace kestrava {
namespace {

struct tUmask {
    tUmask() : saved(::umask(022)) { ::umask(saved); }
    ~tUmask() { ::umask(saved); }
    mode_t saved;
};

class DataFolderSetup : public test::tFileFixture {
protected:
    QString Data() const { return Path(QStringLiteral("data")); }
    tFolders Folders() const { return tFolders(Path(QStringLiteral("program")), Data()); }
    static mode_t Mode(const QString& path)
    {
        struct stat info {};
        ::stat(QFile::encodeName(path).constData(), &info);
        return info.st_mode & 07777;
    }

    tUmask umask_;  // the setup sets the process's umask
};

TEST_F(DataFolderSetup, AMissingFolderIsMadePrivate)
{
    const tDataFolderState state = PrepareDataFolder(Folders());
    EXPECT_EQ(state.fault, tFolderFault::None);
    EXPECT_EQ(state.sharing, tFolderSharing::Private);
    EXPECT_FALSE(state.accessProblem);
    EXPECT_EQ(Mode(Data()), 0700u);
    Put(QStringLiteral("data/created"), "x");
    EXPECT_EQ(Mode(Path(QStringLiteral("data/created"))), 0600u) << "the umask follows the folder's sharing";
}

TEST_F(DataFolderSetup, AFolderThatCannotBeMadeIsAFaultWithARussianText)
{
    Put(QStringLiteral("file"), "in the way");
    const tFolders folders(Path(QStringLiteral("program")), Path(QStringLiteral("file/data")));
    const tDataFolderState state = PrepareDataFolder(folders);
    EXPECT_EQ(state.fault, tFolderFault::CannotCreate);
    // No language file in the program folder: the built-in text.
    EXPECT_EQ(FolderFaultText(folders, state), QStringLiteral("Невозможно создать папку ") + folders.DataFolder());
    // A language file's text where one is read.
    QDir().mkpath(Path(QStringLiteral("program/Languages")));
    Put(QStringLiteral("program/Languages/Russian.ini"), "[Warning]\r\nCantCreateFolder=No folder\r\n");
    EXPECT_EQ(FolderFaultText(folders, state), QStringLiteral("No folder ") + folders.DataFolder());
}

TEST_F(DataFolderSetup, CrashLeftoversAreSweptAndNothingElse)
{
    const tFolders folders = Folders();
    ASSERT_EQ(PrepareDataFolder(folders).fault, tFolderFault::None);
    const QString own = QString::number(::getpid());
    struct tEntry {
        const char* path;
        bool old;    // older than the age that protects a write in progress
        bool swept;  // gone afterwards
    };
    const tEntry entries[] = {
        // The key file's temporary names carry the writer's process.
        {"data/kestrava.dat.2147483000.0123abcd.tmp", false, true},
        {"data/kestrava.dat.OWN.0123abcd.tmp", true, false},
        {"data/kestrava.dat.tmp", true, false},
        {"data/kestrava.dat", true, false},
        // A user with a registration: only its temporary names go, when old.
        {"data/12345678/12345678.dat", true, false},
        {"data/12345678/12345678.dat.0123abcd.tmp", true, true},
        {"data/12345678/12345678.dat.0123ABCD.tmp", true, false},
        {"data/12345678/12345678.ini.0123abcd.tmp", true, false},
        {"data/12345678/12345678.sto", true, false},
        // A killed registration: the folder took the UID, nothing else came.
        {"data/23456789/23456789.sto", true, true},
        {"data/23456789/23456789.dat.89abcdef.tmp", true, true},
        // The same, but perhaps still running.
        {"data/34567890/34567890.sto", false, false},
        // A folder without a registration that holds a user's data stays.
        {"data/45678901/45678901.sto", true, false},
        {"data/45678901/45678901.ini", true, false},
        {"data/56789012/56789012.bak", true, false},
        // Not a user folder.
        {"data/notauser/notauser.sto", true, false},
    };
    for (const tEntry& e : entries) {
        QString path = QString::fromUtf8(e.path);
        path.replace(QStringLiteral("OWN"), own);
        QDir().mkpath(QFileInfo(Path(path)).path());
        Put(path, "x");
    }
    // Two sweeps: one as at once, one an hour later; each entry's own age
    // decides which one may take it.
    SweepCrashLeftovers(folders, QDateTime::currentDateTimeUtc());
    for (const tEntry& e : entries) {
        QString path = QString::fromUtf8(e.path);
        path.replace(QStringLiteral("OWN"), own);
        if (!e.old) {
            EXPECT_EQ(QFileInfo::exists(Path(path)), !e.swept) << e.path << " right away";
        }
    }
    SweepCrashLeftovers(folders, QDateTime::currentDateTimeUtc().addSecs(3600));
    for (const tEntry& e : entries) {
        if (!e.old) continue;
        QString path = QString::fromUtf8(e.path);
        path.replace(QStringLiteral("OWN"), own);
        EXPECT_EQ(QFileInfo::exists(Path(path)), !e.swept) << e.path;
    }
    EXPECT_FALSE(QFileInfo::exists(folders.UserFolder(23456789))) << "the UID is free again";
    EXPECT_TRUE(QFileInfo::exists(folders.UserFolder(45678901)));
}

}  // namespace
}  // namespace kestrava
