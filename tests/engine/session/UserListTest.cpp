/*
 * Checks how LoadUserList scans the data folder. A user is listed only if the subfolder's name is
 * the plain decimal form of a 32-bit UID and it holds a registration file that deciphers with the
 * workstation's key and names that same UID. When the registration file is unusable but its ".bak"
 * is sound, afterwards the ".dat" reads soundly and the backup is gone. Reset gives each case a
 * freshly emptied data folder and a newly loaded machine key; each case then writes registrations
 * with WriteRegistrationFile and damages them in the way its name says. Other tests cover FindUser
 * and keep a single "<uid>.kvr" last-user marker at a time.
 */
#include "session/UserList.h"

#include "app/Folders.h"
#include "base/Rc6.h"
#include "base/SystemRandom.h"
#include "engine/app/FileFixture.h"
#include "session/MachineKey.h"

#include <sys/stat.h>
#include <QDir>
#include <functional>

namespace kestrava {
namespace {

// Eight digits, matching the name "23456789" that RegisterAs and the "empty" and "lines missing"
// cases spell out literally.
constexpr int32_t kUid = 23456789;

class UserList : public test::tFileFixture {
protected:
    void SetUp() override { Reset(); }

    // Called before every row, not only from SetUp, so each row starts from an empty data folder
    // and its own key; otherwise one row's files would leak into the next.
    void Reset()
    {
        QDir(Path(QStringLiteral("data"))).removeRecursively();
        folders = tFolders(QStringLiteral("/program"), Path(QStringLiteral("data")));
        ASSERT_TRUE(QDir().mkpath(folders.DataFolder()));
        const auto loaded = LoadMachineKey(folders.MachineKeyFile(), random);
        ASSERT_TRUE(loaded);
        key = *loaded;
    }

    tRegistration User(int32_t uid) const
    {
        // This is the registration every sound case must read back exactly.
        return {.uid = uid, .nickName = "user" + QByteArray::number(uid), .historyKey = "0123456789abcdef"};
    }
    void Register(int32_t uid, const tMachineKey& with)
    {
        ASSERT_TRUE(QDir().mkpath(folders.UserFolder(uid)));
        // The user folder has to exist before the file is written into it.
        ASSERT_TRUE(WriteRegistrationFile(folders, with, User(uid), random));
    }
    void Register(int32_t uid) { Register(uid, key); }
    // A sound registration of kUid moved to a folder and file of another name.
    void RegisterAs(const QString& name)
    {
        Register(kUid);
        const QString from = folders.UserFolder(kUid), to = folders.DataFolder() + u'/' + name;
        ASSERT_TRUE(QDir().rename(from, to));
        // The inner file is renamed too, so the only fault left is the name of the folder and its
        // file.
        ASSERT_TRUE(QDir().rename(to + QStringLiteral("/23456789.dat"), to + u'/' + name + QStringLiteral(".dat")));
    }
    QString Dat() const { return folders.UserFile(kUid, tUserFileKind::Registration); }
    QString Bak() const { return folders.UserFile(kUid, tUserFileKind::RegistrationBackup); }
    void Resize(const QString& path, qint64 size) { ASSERT_TRUE(QFile::resize(path, size)); }

    tSystemRandom random;
    tFolders folders;
    tMachineKey key;
    // A key of the right length whose bytes differ from key's; files enciphered with it do not
    // decipher under key.
    const tMachineKey otherKey{QByteArray(kMachineKeyLength, 'o')};
};

TEST_F(UserList, SkipsWhatIsNotASoundRegistrationAndRestoresFromTheBackup)
{
    struct tCase {
        const char* name;
        std::function<void()> setup;
        bool listed;
        bool restored;  // the ".dat" is sound afterwards and the ".bak" gone
    };
    const tCase cases[] = {
        {"sound", [&] { Register(kUid); }, true, false},
        {"name with a leading zero", [&] { RegisterAs(QStringLiteral("023456789")); }, false, false},
        {"name with a sign", [&] { RegisterAs(QStringLiteral("+23456789")); }, false, false},
        {"name with an extension", [&] { RegisterAs(QStringLiteral("23456789.old")); }, false, false},
        {"hidden name", [&] { RegisterAs(QStringLiteral(".23456789")); }, false, false},
        {"name beyond 32 bits", [&] { RegisterAs(QStringLiteral("99999999999")); }, false, false},
        {"a file, not a folder", [&] { Put(QStringLiteral("data/23456789"), "x"); }, false, false},
        {"folder without a registration", [&] { QDir().mkpath(folders.UserFolder(kUid)); }, false, false},
        {"another workstation's key", [&] { Register(kUid, otherKey); }, false, false},
        {"file of another UID",
         [&] {
             // The file records kUid + 1 but sits under kUid's names, so the UID inside must match
             // the folder.
             Register(kUid + 1);
             QDir().mkpath(folders.UserFolder(kUid));
             QFile::rename(folders.UserFile(kUid + 1, tUserFileKind::Registration), Dat());
         },
         false, false},
        {"cut in a block",
         [&] {
             Register(kUid);
             // Cutting five bytes leaves the last cipher block incomplete.
             Resize(Dat(), QFileInfo(Dat()).size() - 5);
         },
         false, false},
        {"empty",
         [&] {
             QDir().mkpath(folders.UserFolder(kUid));
             Put(QStringLiteral("data/23456789/23456789.dat"), {});
         },
         false, false},
        {"oversized",
         [&] {
             Register(kUid);
             Resize(Dat(), kMaxRegistrationFileSize + 16);
         },
         false, false},
        {"lines missing",
         [&] {
             QDir().mkpath(folders.UserFolder(kUid));
             QByteArray plain = "fill fill fill fill fill\n0165EC15\nName\nPassword\n";
             // The plaintext is padded to 64 bytes so that it is enciphered as whole blocks with
             // the right key; it is refused only because lines are missing.
             plain += QByteArray(64 - plain.size(), 'x');
             Put(QStringLiteral("data/23456789/23456789.dat"), EncipherBlocks(plain, key.bytes));
         },
         false, false},
        {"only the backup",
         [&] {
             Register(kUid);
             QFile::rename(Dat(), Bak());
         },
         true, true},
        {"damaged file beside a sound backup",
         [&] {
             Register(kUid);
             QFile::copy(Dat(), Bak());
             Resize(Dat(), 20);
         },
         true, true},
        {"another key's file beside a sound backup",
         [&] {
             // Produces a ".dat" made with otherKey beside a ".bak" made with key, by parking the
             // first file outside the user folder while the second registration is written.
             Register(kUid, otherKey);
             QFile::rename(Dat(), Path(QStringLiteral("other")));
             Register(kUid);
             QFile::rename(Dat(), Bak());
             QFile::rename(Path(QStringLiteral("other")), Dat());
         },
         true, true},
        {"a FIFO as the registration beside a sound backup",
         [&] {
             Register(kUid);
             QFile::rename(Dat(), Bak());
             ::mkfifo(QFile::encodeName(Dat()).constData(), 0600);
         },
         true, true},
        {"a link to a sound registration",
         [&] {
             Register(kUid);
             QFile::rename(Dat(), Path(QStringLiteral("elsewhere.dat")));
             // A symbolic link is refused even though its target is a sound registration, and
             // nothing is restored.
             QFile::link(Path(QStringLiteral("elsewhere.dat")), Dat());
         },
         false, false},
        {"only a backup of another key",
         [&] {
             Register(kUid, otherKey);
             QFile::rename(Dat(), Bak());
         },
         false, false},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        c.setup();
        const std::vector<tRegistration> users = LoadUserList(folders, key);
        // A listed case must give exactly one registration, equal to User(kUid); every other case
        // must give an empty list.
        EXPECT_EQ(users, c.listed ? std::vector<tRegistration>{User(kUid)} : std::vector<tRegistration>{});
        if (c.restored) {
            QFile dat(Dat());
            ASSERT_TRUE(dat.open(QIODevice::ReadOnly));
            EXPECT_EQ(ReadRegistration(dat.readAll(), key, kUid), User(kUid));
            EXPECT_FALSE(QFile::exists(Bak()));
        }
    }
}

TEST_F(UserList, HasNoLimitOnTheNumberOfUsers)
{
    // Twenty registrations with consecutive UIDs, all under the same key.
    for (int32_t uid = 30000000; uid < 30000020; ++uid) Register(uid);
    const std::vector<tRegistration> users = LoadUserList(folders, key);
    ASSERT_EQ(users.size(), 20u);
    for (int32_t uid = 30000000; uid < 30000020; ++uid) {
        const int index = FindUser(users, uid);
        ASSERT_GE(index, 0);
        EXPECT_EQ(users[index], User(uid));
    }
    EXPECT_EQ(FindUser(users, kUid), -1);
    // Without a key nothing can be read.
    EXPECT_TRUE(LoadUserList(folders, tMachineKey{}).empty());
}

TEST_F(UserList, OneLastUserMarkerAtATime)
{
    // With no marker file the answer is 0.
    EXPECT_EQ(ReadLastUserMarker(folders), 0);
    // A ".kvr" file whose name is not a number is ignored.
    Put(QStringLiteral("data/stray.kvr"), {});
    EXPECT_EQ(ReadLastUserMarker(folders), 0);
    Put(QStringLiteral("data/11111111.kvr"), {});
    Put(QStringLiteral("data/11111111.txt"), {});
    // Writing the marker removes every other ".kvr" file, even one named by a valid UID, but
    // leaves a file with the same UID under another extension.
    ASSERT_TRUE(WriteLastUserMarker(folders, kUid));
    EXPECT_EQ(QDir(folders.DataFolder()).entryList({QStringLiteral("*.kvr")}),
              QStringList{QStringLiteral("23456789.kvr")});
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("data/11111111.txt"))));
    EXPECT_EQ(ReadLastUserMarker(folders), kUid);
    // Writing the same UID again still leaves a single marker.
    ASSERT_TRUE(WriteLastUserMarker(folders, kUid));
    EXPECT_EQ(ReadLastUserMarker(folders), kUid);

    const tFolders nowhere(QStringLiteral("/program"), Path(QStringLiteral("missing")));
    // Without a data folder the write fails.
    EXPECT_FALSE(WriteLastUserMarker(nowhere, kUid));
}

}  // namespace
}  // namespace kestrava
