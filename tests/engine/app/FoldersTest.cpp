/*
 * Checks the paths tFolders builds from a program folder and a data folder, and that files written
 * through them land where the rest of the program reads them. A table compares every path helper
 * with its expected string. The two file tests then create real folders in a temporary directory.
 * They show that users stay apart in one data folder, and that differently spelt subfolder names
 * reach the same file.
 */
#include "app/Folders.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kestrava;

namespace {

// Ids of the user whose folder is built and of a contact whose history and photos lie inside it.
constexpr int32_t kUid = 12345678;
constexpr int32_t kContact = 87654321;

}  // namespace

TEST(Folders, ComposedPaths)
{
    // The program folder is given without a trailing separator and the data folder with one. The
    // table shows the program folder gaining a separator and the data folder losing it.
    const tFolders folders(QStringLiteral("/opt/kestrava"), QStringLiteral("/srv/kestrava/"));
    const QString user = QStringLiteral("/srv/kestrava/12345678/");
    // Program-side files resolve under the program folder, machine-wide files under the data
    // folder, and each user's files under dataFolder/uid/. Those are named uid plus an extension
    // picked by tUserFileKind. ProgramPath turns backslashes into slashes and drops a leading .\,
    // leaving an absolute path as given. UserSubfolder brings History, Photo and RcvdFiles to one
    // spelling in any letter case and keeps any other name.
    const struct {
        QString actual;
        QString expected;
    } cases[] = {
        {folders.ProgramFolder(), QStringLiteral("/opt/kestrava/")},
        {folders.DataFolder(), QStringLiteral("/srv/kestrava")},
        {folders.LanguageFile(QStringLiteral("Russian.ini")), QStringLiteral("/opt/kestrava/Languages/Russian.ini")},
        {folders.SoundsFolder(), QStringLiteral("/opt/kestrava/Sounds")},
        {folders.SmilesFolder(), QStringLiteral("/opt/kestrava/Smiles")},
        {folders.ThemesFolder(), QStringLiteral("/opt/kestrava/Themes")},
        {folders.RequestsFile(), QStringLiteral("/opt/kestrava/Internet/requests.cfg")},
        {folders.PrefixFile(), QStringLiteral("/opt/kestrava/prefix.uri")},
        {folders.CustomDictionary(), QStringLiteral("/opt/kestrava/customdic.txt")},
        {folders.ProgramPath(QStringLiteral(".\\Sounds\\message.wav")),
         QStringLiteral("/opt/kestrava/Sounds/message.wav")},
        {folders.ProgramPath(QStringLiteral("Sounds/in.wav")), QStringLiteral("/opt/kestrava/Sounds/in.wav")},
        {folders.ProgramPath(QStringLiteral("/home/a/b.wav")), QStringLiteral("/home/a/b.wav")},
        {folders.MachineKeyFile(), QStringLiteral("/srv/kestrava/kestrava.dat")},
        {folders.LastUserMarker(kUid), QStringLiteral("/srv/kestrava/12345678.kvr")},
        {folders.UserFolder(kUid), QStringLiteral("/srv/kestrava/12345678")},
        {folders.UserFile(kUid, QStringLiteral(".ini")), user + QStringLiteral("12345678.ini")},
        {folders.UserFile(kUid, tUserFileKind::Registration), user + QStringLiteral("12345678.dat")},
        {folders.UserFile(kUid, tUserFileKind::RegistrationBackup), user + QStringLiteral("12345678.bak")},
        {folders.UserFile(kUid, tUserFileKind::Settings), user + QStringLiteral("12345678.ini")},
        {folders.UserFile(kUid, tUserFileKind::Buttons), user + QStringLiteral("12345678.btn")},
        {folders.UserFile(kUid, tUserFileKind::WindowPlaces), user + QStringLiteral("12345678.win")},
        {folders.UserFile(kUid, tUserFileKind::GroupedContacts), user + QStringLiteral("12345678.grp")},
        {folders.UserFile(kUid, tUserFileKind::SingleListContacts), user + QStringLiteral("12345678.one")},
        {folders.UserFile(kUid, tUserFileKind::ContactSettings), user + QStringLiteral("12345678.prs")},
        {folders.UserFile(kUid, tUserFileKind::StoredAnswers), user + QStringLiteral("12345678.sto")},
        {folders.UserFile(kUid, tUserFileKind::Postponed), user + QStringLiteral("12345678.off")},
        {folders.UserFile(kUid, tUserFileKind::Unread), user + QStringLiteral("12345678.unr")},
        {folders.UserFile(kUid, tUserFileKind::OwnLists), user + QStringLiteral("12345678.lst")},
        {folders.UserFile(kUid, tUserFileKind::Templates), user + QStringLiteral("12345678.msg")},
        {folders.UserFile(kUid, tUserFileKind::Traffic), user + QStringLiteral("12345678.tfc")},
        {folders.UserFile(kUid, tUserFileKind::SmallPhoto), user + QStringLiteral("12345678.jpg")},
        {folders.UserFile(kUid, tUserFileKind::LargePhoto), user + QStringLiteral("12345678.jpeg")},
        {folders.UserFile(kUid, tUserFileKind::ErrorLog), user + QStringLiteral("12345678.err")},
        {folders.UserFile(kUid, tUserFileKind::TraceLog), user + QStringLiteral("12345678.log")},
        {folders.RelayTempFile(kUid), user + QStringLiteral("$$$.bak")},
        {folders.HistoryFile(kUid, kContact), user + QStringLiteral("History/87654321.hst")},
        {folders.HistoryFile(kUid, 99999999), user + QStringLiteral("History/99999999.hst")},
        {folders.ContactSmallPhoto(kUid, kContact), user + QStringLiteral("Photo/87654321.jpg")},
        {folders.ContactLargePhoto(kUid, kContact), user + QStringLiteral("Photo/87654321.jpeg")},
        {folders.ReceivedFilesFolder(kUid), user + QStringLiteral("RcvdFiles")},
        {folders.UserSubfolder(kUid, QStringLiteral("HISTORY")), user + QStringLiteral("History")},
        {folders.UserSubfolder(kUid, QStringLiteral("photo")), user + QStringLiteral("Photo")},
        {folders.UserSubfolder(kUid, QStringLiteral("RCVDFILES")), user + QStringLiteral("RcvdFiles")},
        {folders.UserSubfolder(kUid, QStringLiteral("Other")), user + QStringLiteral("Other")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected);
}

TEST(Folders, TwoUsersShareTheDataFolderButNotTheirFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The data folder is the temporary directory itself, so the listing below sees only the users
    // made here.
    const tFolders folders(QStringLiteral("/opt/kestrava"), dir.path());
    const int32_t first = 11111111, second = 22222222;
    // mkpath on the history folder also creates the user folder that the settings file is then
    // written into.
    for (int32_t uid : {first, second}) {
        ASSERT_TRUE(QDir().mkpath(folders.HistoryFolder(uid)));
        QFile settings(folders.UserFile(uid, tUserFileKind::Settings));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write(QByteArray::number(uid));
    }

    // The start-up list finds both users in the one data folder.
    const QStringList users = QDir(folders.DataFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(users, (QStringList{QStringLiteral("11111111"), QStringLiteral("22222222")}));

    // Each kind of user file stays inside its owner's folder.
    for (int kind = 0; kind <= int(tUserFileKind::TraceLog); ++kind) {
        const QString path = folders.UserFile(first, tUserFileKind(kind));
        EXPECT_TRUE(path.startsWith(folders.UserFolder(first) + u'/')) << path.toStdString();
        EXPECT_NE(path, folders.UserFile(second, tUserFileKind(kind)));
    }
    // Reading the second user's settings back shows that the first user's write did not land on
    // it.
    QFile settings(folders.UserFile(second, tUserFileKind::Settings));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_EQ(settings.readAll(), QByteArray::number(second));
}

TEST(Folders, HistoryWrittenUnderEitherSpellingIsOneFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const tFolders folders(QStringLiteral("/opt/kestrava"), dir.path());
    ASSERT_TRUE(QDir().mkpath(folders.HistoryFolder(kUid)));

    // Written through the upper-case spelling, which UserSubfolder maps onto History, the folder
    // HistoryFolder created.
    QFile written(folders.UserSubfolder(kUid, QStringLiteral("HISTORY")) + QStringLiteral("/87654321.hst"));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write("record");
    written.close();

    QFile read(folders.HistoryFile(kUid, kContact));
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), "record");
    // Only one subfolder exists afterwards, so even on a case-sensitive file system no separate
    // HISTORY folder was made.
    EXPECT_EQ(QDir(folders.UserFolder(kUid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("History")});
}
