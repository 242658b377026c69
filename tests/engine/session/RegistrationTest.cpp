// The registration file against an independent RC6 (LibTomCrypt, the key
// repeated to 64 bytes as a short key is prepared), and its writes stopped
// or failing at every step.
#include "session/Registration.h"

#include "ScriptedRandom.h"
#include "app/Folders.h"
#include "engine/app/FileFixture.h"
#include "session/MachineKey.h"
#include "session/UserList.h"

#include <tomcrypt.h>
#include <QDir>

namespace kestrava {
namespace {

constexpr int32_t kUid = 12345678;

QByteArray ReferenceDecipher(const QByteArray& key, const QByteArray& cipher)
{
    QByteArray prepared;
    while (prepared.size() < 64) prepared += key;
    symmetric_key schedule;
    if (rc6_setup(reinterpret_cast<const unsigned char*>(prepared.constData()), 64, 20, &schedule) != CRYPT_OK)
        return "setup failed";
    QByteArray plain(cipher.size(), '\0');
    for (qsizetype off = 0; off + 16 <= cipher.size(); off += 16)
        rc6_ecb_decrypt(reinterpret_cast<const unsigned char*>(cipher.constData() + off),
                        reinterpret_cast<unsigned char*>(plain.data() + off), &schedule);
    return plain;
}

bool IsFill(const QByteArray& text)
{
    for (char c : text)
        if (c == '\0' || c == '\n' || c == '\r' || c == '\x1a') return false;
    return true;
}

class Registration : public test::tFileFixture {
protected:
    void SetUp() override
    {
        folders = tFolders(QStringLiteral("/program"), Path(QStringLiteral("data")));
        ASSERT_TRUE(QDir().mkpath(folders.UserFolder(kUid)));
        const auto loaded = LoadMachineKey(folders.MachineKeyFile(), random);
        ASSERT_TRUE(loaded);
        key = *loaded;
    }

    QString DatFile() const { return folders.UserFile(kUid, tUserFileKind::Registration); }
    QString BakFile() const { return folders.UserFile(kUid, tUserFileKind::RegistrationBackup); }
    std::vector<tRegistration> Users() const { return LoadUserList(folders, key); }
    QStringList UserFolderFiles() const { return QDir(folders.UserFolder(kUid)).entryList(QDir::Files); }

    tSystemRandom random;
    tFolders folders;
    tMachineKey key;
    tRegistration user{.uid = kUid,
                       .nickName = "\xc8\xe2\xe0\xed",  // "Иван"
                       .password = "p\xe0ss",
                       .groupName = "\xd1\xea\xeb\xe0\xe4",
                       .isMale = true,
                       .historyKey = QByteArray("k\x98y\x01\xffhistorykey12", 16),
                       .noAskPassword = true};
};

TEST_F(Registration, FileMatchesTheLayoutUnderAnIndependentCipher)
{
    // The second has every free text empty: the smallest file there is.
    for (const tRegistration& stored : {user, tRegistration{.uid = kUid, .isMale = false}}) {
        ASSERT_TRUE(WriteRegistrationFile(folders, key, stored, random));
        const QByteArray file = Take(DatFile());
        ASSERT_EQ(file.size() % 16, 0);
        ASSERT_GE(file.size(), kMinRegistrationFileSize);
        const QByteArray plain = ReferenceDecipher(key.bytes, file);
        const QList<QByteArray> lines = plain.split('\n');
        ASSERT_EQ(lines.size(), 9);
        EXPECT_GE(lines[0].size(), 25);
        EXPECT_LE(lines[0].size(), 34);
        EXPECT_TRUE(IsFill(lines[0]));
        EXPECT_EQ(lines[1], "00BC614E");
        EXPECT_EQ(lines[2], stored.nickName);
        EXPECT_EQ(lines[3], stored.password);
        EXPECT_EQ(lines[4], stored.groupName);
        EXPECT_EQ(lines[5], stored.isMale ? "01" : "00");
        EXPECT_EQ(lines[6], stored.historyKey);
        EXPECT_EQ(lines[7], stored.noAskPassword ? "\x03" : "\x02");
        // The fill ends the text on a block boundary, a whole block when it
        // was on one already.
        EXPECT_GE(lines[8].size(), 1);
        EXPECT_LE(lines[8].size(), 16);
        EXPECT_TRUE(IsFill(lines[8]));
        EXPECT_EQ(ReadRegistration(file, key, kUid), stored);
        EXPECT_FALSE(ReadRegistration(file, key, kUid + 1));
    }
}

TEST_F(Registration, ReaderTakesAnyLineEndAndTheFlagFromTheByte)
{
    // CR, CR LF and LF all end a line; the flag is the parity of the byte.
    const QByteArray plain = "fill\r00BC614E\r\nName\nPw\rGroup\r\n01\nKey\n\x05\nfill";
    const auto parsed = ParseRegistrationText(plain, kUid);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->nickName, "Name");
    EXPECT_EQ(parsed->password, "Pw");
    EXPECT_EQ(parsed->groupName, "Group");
    EXPECT_TRUE(parsed->isMale);
    EXPECT_EQ(parsed->historyKey, "Key");
    EXPECT_TRUE(parsed->noAskPassword);
    EXPECT_FALSE(ParseRegistrationText("fill\n00bc614e\nName\nPw\nGroup\n00\nKey\n\x02", kUid)) << "line 7 has no end";
    const auto lower = ParseRegistrationText("fill\n00bc614e\nName\nPw\nGroup\n00\nKey\n\x02\n", kUid);
    ASSERT_TRUE(lower);
    EXPECT_FALSE(lower->isMale);
    EXPECT_FALSE(lower->noAskPassword);
}

TEST_F(Registration, TextsThatWouldBreakTheFileAreRefused)
{
    const QByteArray bad[] = {"a\nb", "a\rb", QByteArray("a\0b", 3)};
    for (const QByteArray& text : bad) {
        for (QByteArray tRegistration::*field :
             {&tRegistration::nickName, &tRegistration::password, &tRegistration::groupName}) {
            tRegistration broken = user;
            broken.*field = text;
            EXPECT_FALSE(CanStoreRegistration(broken));
            EXPECT_FALSE(WriteRegistrationFile(folders, key, broken, random));
        }
    }
    tRegistration huge = user;
    huge.nickName = QByteArray(kMaxRegistrationFileSize, 'a');
    EXPECT_FALSE(WriteRegistrationFile(folders, key, huge, random));
    // A key from a damaged key file is never written with.
    EXPECT_FALSE(WriteRegistrationFile(folders, tMachineKey{key.bytes.left(38)}, user, random));
    EXPECT_FALSE(WriteRegistrationFile(folders, tMachineKey{}, user, random));
    EXPECT_TRUE(UserFolderFiles().isEmpty());
}

TEST_F(Registration, AWriteThatFailsHalfWayLeavesTheOldFile)
{
    ASSERT_TRUE(WriteRegistrationFile(folders, key, user, random));
    const QByteArray old = Take(DatFile());
    tRegistration changed = user;
    changed.password = "new";
    const tWriteFaults fault{.failHalfWay = true};
    EXPECT_FALSE(WriteRegistrationFile(folders, key, changed, random, &fault));
    EXPECT_EQ(Take(DatFile()), old);
    EXPECT_EQ(UserFolderFiles(), QStringList{QStringLiteral("12345678.dat")});
    EXPECT_EQ(Users(), std::vector<tRegistration>{user});
}

TEST_F(Registration, ACrashAtAnyStepLeavesAReadableUser)
{
    tRegistration changed = user;
    changed.password = "new";
    for (tWriteStep step : {tWriteStep::Created, tWriteStep::Written, tWriteStep::Flushed, tWriteStep::Renamed}) {
        SCOPED_TRACE(int(step));
        // The last write before the crash may have been the older
        // program's, interrupted between its rename to ".bak" and the new
        // ".dat": both starts are covered.
        for (bool interruptedBefore : {false, true}) {
            QDir(folders.UserFolder(kUid)).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folders.UserFolder(kUid)));
            ASSERT_TRUE(WriteRegistrationFile(folders, key, user, random));
            if (interruptedBefore) {
                ASSERT_TRUE(QFile::rename(DatFile(), BakFile()));
            }

            const tWriteFaults crash{.crashAfter = step};
            EXPECT_FALSE(WriteRegistrationFile(folders, key, changed, random, &crash));
            const auto users = Users();
            ASSERT_EQ(users.size(), 1u);
            EXPECT_TRUE(users[0] == user || users[0] == changed);
            EXPECT_EQ(users[0] == changed, step == tWriteStep::Renamed);
        }
    }
}

}  // namespace
}  // namespace kestrava
