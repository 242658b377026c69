/*
 * Tests the per-contact settings file, a text of sections headed by a bracketed contact UID, each
 * holding key=value lines ended by CR LF. The fixture writes that text into a temporary folder,
 * adds two contacts to a table and builds a tContactSettingsFile over the path, the table and a
 * login sequence. Values reach the table either by running the login sequence or by calling
 * LoadContactSettings before Save. The tests check how values are loaded into the records, that
 * Save touches only its own section and reports Saved, Unchanged or Failed, and that values which
 * would not read back the same are refused.
 */
#include "app/LoginSequence.h"
#include "base/Cp1251.h"
#include "contacts/ContactSettingsFile.h"
#include "contacts/ContactTable.h"

#include <sys/stat.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kestrava {
namespace {

// Returns the marker "<missing>" when the file cannot be opened, so a comparison with expected
// text fails visibly instead of matching an empty array.
QByteArray Take(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Gives the inode number so a test can tell whether Save left the file in place or put a new file
// at the path.
ino_t Inode(const QString& path)
{
    // The braces zero the struct, so a failed stat gives inode 0 rather than an undefined value.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

class ContactSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = dir_.filePath(QStringLiteral("12345678.prs"));
        // Index 0 holds 11111111 and index 1 holds 22222222, the order Contact(index) depends on.
        table_.AddContact(tContact{.UID = 11111111}, 0);
        table_.AddContact(tContact{.UID = 22222222}, 0);
    }
    void Write(const QByteArray& text)
    {
        QFile f(path_);
        // A fatal assertion inside a helper returns only from the helper, not from the test that
        // called it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // No bounds check: only indices 0 and 1 exist in this fixture.
    const tContact& Contact(int index) const { return table_.ContactTable[size_t(index)]; }

    // QTemporaryDir removes the folder and everything in it when the fixture is destroyed, so each
    // test starts from an empty folder.
    QTemporaryDir dir_;
    QString path_;
    tContactTable table_;
    // The first test shows that building the file object over this sequence and then running it is
    // what loads the settings.
    tLoginSequence login_;
};

TEST_F(ContactSettingsTest, LoginFillsTheRecordsAndAContactWithoutSectionGetsTheDefaults)
{
    Write(
        "[11111111]\r\nAvatar=NONE\r\nInformIn=1\r\nAutoReceiveFiles=1\r\nAltFolder4Files=/srv/in\r\n"
        "FilesInSubfolders=0x1\r\nCheckSpam=7\r\n");
    // Built before Run, so its load step is already part of the sequence when Run executes.
    tContactSettingsFile file(path_, table_, login_);
    QString error;
    ASSERT_TRUE(login_.Run(&error));
    EXPECT_EQ(Contact(0).Avatar, "NONE");
    EXPECT_TRUE(Contact(0).InformIn);
    EXPECT_TRUE(Contact(0).AutoReceiveFiles);
    EXPECT_EQ(Contact(0).AltFolder4Files, "/srv/in");
    // The expectations show that both "0x1" and "7" read as true, while the last test shows that
    // "yes" is refused.
    EXPECT_TRUE(Contact(0).FilesInSubfolders);
    EXPECT_TRUE(Contact(0).CheckSpam);
    // A key that is absent from the section keeps its default, false.
    EXPECT_FALSE(Contact(0).PlayIn);
    // A UID without a section gets default-constructed settings, and its record gets the avatar
    // "MAIN".
    EXPECT_EQ(file.Settings(22222222), tContactSettings{});
    EXPECT_EQ(Contact(1).Avatar, "MAIN");
}

TEST_F(ContactSettingsTest, ASaveWritesEveryKeyInItsOrderAndLeavesOtherSectionsAlone)
{
    Write("[22222222]\r\nPlayIn=1\r\n[11111111]\r\nSpamList=old\r\nSomethingElse=kept\r\n");
    tContactSettingsFile file(path_, table_, login_);
    file.LoadContactSettings();
    tContactSettings settings = file.Settings(11111111);
    EXPECT_EQ(settings.SpamList, "old");  // kept only in the file, read from there
    settings.SpamList = SpamListOf({QStringLiteral("реклама"), QString(), QStringLiteral("акция"), QString()});
    settings.AltSoundIn = "/home/u/in.wav";
    settings.NoticeUserAboutBan = true;
    ASSERT_EQ(file.Save(11111111, settings), tContactSettingsFile::tSaved::Saved);
    EXPECT_EQ(Contact(0).AltSoundIn, "/home/u/in.wav");
    EXPECT_EQ(SpamWords(settings.SpamList), (QStringList{QStringLiteral("реклама"), QStringLiteral("акция")}));
    // Section 22222222 is left byte for byte. SpamList keeps its original place and the unknown
    // key SomethingElse survives. Every other key follows in the fixed order, and SpamList is not
    // written a second time.
    EXPECT_EQ(Take(path_), "[22222222]\r\nPlayIn=1\r\n[11111111]\r\nSpamList=" + settings.SpamList +
                               "\r\nSomethingElse=kept\r\nAvatar=MAIN\r\nBlind2PStatus=0\r\nInformIn=0\r\n"
                               "InformOut=0\r\nPlayIn=0\r\nPlayOut=0\r\nAltSoundIn=/home/u/in.wav\r\nAltSoundOut=\r\n"
                               "BanAnyNotices=0\r\nCheckSpam=0\r\nSpamCaseSensitive=0\r\nNoticeContactAboutBan=0\r\n"
                               "NoticeUserAboutBan=1\r\nAutoReceiveFiles=0\r\nAltFolder4Files=\r\n"
                               "FilesInSubfolders=0\r\nNoticeAboutNewFile=0\r\nAutoOpenFolder=0\r\n"
                               "OpenFolderInMinimize=0\r\n");
    // A new section takes the keys in their fixed order.
    ASSERT_EQ(file.Save(33333333, tContactSettings{}), tContactSettingsFile::tSaved::Unchanged);
    // The Unchanged result above shows that all-default settings add no section. A single changed
    // field makes Save append a whole section.
    tContactSettings third;
    third.PlayOut = true;
    ASSERT_EQ(file.Save(33333333, third), tContactSettingsFile::tSaved::Saved);
    // The new section goes at the end and holds every key, with SpamList in its fixed place after
    // CheckSpam.
    EXPECT_TRUE(Take(path_).endsWith(
        "[33333333]\r\nAvatar=MAIN\r\nBlind2PStatus=0\r\nInformIn=0\r\nInformOut=0\r\nPlayIn=0\r\nPlayOut=1\r\n"
        "AltSoundIn=\r\nAltSoundOut=\r\nBanAnyNotices=0\r\nCheckSpam=0\r\nSpamList=\r\nSpamCaseSensitive=0\r\n"
        "NoticeContactAboutBan=0\r\nNoticeUserAboutBan=0\r\nAutoReceiveFiles=0\r\nAltFolder4Files=\r\n"
        "FilesInSubfolders=0\r\nNoticeAboutNewFile=0\r\nAutoOpenFolder=0\r\nOpenFolderInMinimize=0\r\n"));
}

TEST_F(ContactSettingsTest, AnUnchangedSaveLeavesTheFileAndAFailedOneSaysSo)
{
    Write("[11111111]\r\nPlayIn=1\r\n");
    tContactSettingsFile file(path_, table_, login_);
    file.LoadContactSettings();
    const ino_t before = Inode(path_);
    EXPECT_EQ(file.Save(11111111, file.Settings(11111111)), tContactSettingsFile::tSaved::Unchanged);
    EXPECT_EQ(Inode(path_), before);
    EXPECT_EQ(Take(path_), "[11111111]\r\nPlayIn=1\r\n");

    // A file that cannot be read is never rewritten, and the caller hears of it.
    const QString folder = dir_.filePath(QStringLiteral("folder.prs"));
    // A folder standing at the settings path makes reading fail.
    QDir().mkpath(folder);
    tContactSettingsFile broken(folder, table_, login_);
    tContactSettings changed;
    changed.InformOut = true;
    EXPECT_EQ(broken.Save(11111111, changed), tContactSettingsFile::tSaved::Failed);
    // The failure text names the path, so the caller can show where the problem is.
    EXPECT_TRUE(broken.SaveFailureText().contains(folder));
    EXPECT_TRUE(Contact(0).InformOut);  // the record took the values all the same
}

TEST_F(ContactSettingsTest, ValuesThatWouldComeBackChangedAreRefused)
{
    // A path that converts to CP1251 comes back as its CP1251 bytes.
    EXPECT_EQ(StorablePath(QStringLiteral("/home/u/Звуки/вход.wav")),
              ToCp1251(QStringLiteral("/home/u/Звуки/вход.wav")));
    // The paths below are refused: one has characters with no CP1251 form, two hold a newline or a
    // tab, and one starts with a space.
    for (const QString& path : {QStringLiteral("/home/u/日本.wav"), QStringLiteral("/tmp/a\nb"),
                                QStringLiteral("/tmp/a\tb"), QStringLiteral(" /tmp/lead")})
        EXPECT_FALSE(StorablePath(path)) << path.toStdString();
    tContactSettings settings;
    // Returns true only for a known key with a value of the right form, and only then stores the
    // value.
    EXPECT_TRUE(SetContactSetting(settings, "PlayIn", "1"));
    EXPECT_TRUE(settings.PlayIn);
    EXPECT_FALSE(SetContactSetting(settings, "PlayIn", "yes"));
    EXPECT_FALSE(SetContactSetting(settings, "NoSuchKey", "1"));
    // A CR inside a path value is refused, as it would break the line-based file.
    EXPECT_FALSE(SetContactSetting(settings, "AltSoundIn", "a\rb"));
    EXPECT_TRUE(SetContactSetting(settings, "AltFolder4Files", "/srv/files"));
    EXPECT_EQ(settings.AltFolder4Files, "/srv/files");
}

}  // namespace
}  // namespace kestrava
