// The registration file against an independent RC6 (LibTomCrypt, the key
// repeated to 64 bytes as a short key is prepared), and its writes stopped
// or failing at every step.
#include "session/Registration.h"

#include "ScriptedRandom.h"
#include "app/Folders.h"
#include "base/Rc6.h"
#include "engine/app/FileFixture.h"
#include "session/MachineKey.h"
#include "session/UserList.h"

#include <tomcrypt.h>
#include <QDir>
#include <functional>

namespace kestrava {
namespace {

// 12345678 is 0xBC614E, which is why the UID line in the file reads 00BC614E: eight upper-case hex
// digits.
constexpr int32_t kUid = 12345678;

// Deciphers with LibTomCrypt's RC6 at 20 rounds, keyed with the machine key repeated and cut to
// its first 64 bytes. A 39-byte key, for example, is used as its 39 bytes plus its first 25. Only
// whole 16-byte blocks are deciphered, so a shorter tail stays zero. A failed setup returns a text
// that no test expects.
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

// These are the same four bytes the fill generator avoids: NUL, LF, CR and 26.
bool IsFill(const QByteArray& text)
{
    for (char c : text)
        if (c == '\0' || c == '\n' || c == '\r' || c == '\x1a') return false;
    return true;
}

class Registration : public test::tFileFixture {
protected:
    // Each test starts with the user's folder in place and a freshly created, full-length machine
    // key.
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
    // The texts use bytes above 127, and the history key holds 98, 01 and FF, so the file must
    // carry raw bytes unchanged. None of these is NUL, LF, CR or 26.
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
    for (const tRegistration& stored :
         {user, tRegistration{.uid = kUid, .isMale = false, .historyKey = QByteArray(16, '\x01')}}) {
        ASSERT_TRUE(WriteRegistrationFile(folders, key, stored, random));
        const QByteArray file = Take(DatFile());
        ASSERT_EQ(file.size() % 16, 0);
        ASSERT_GE(file.size(), kMinRegistrationFileSize);
        const QByteArray plain = ReferenceDecipher(key.bytes, file);
        const QList<QByteArray> lines = plain.split('\n');
        // The nine parts are these: a 25 to 34 byte fill, the UID as eight upper-case hex digits,
        // the three texts, the sex as "01" or "00", the raw history key, the flag byte 02 or 03,
        // and then the closing fill.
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
        // The same file is refused for UID 12345679, so the reader matches the UID line against
        // the UID it was asked for.
        EXPECT_FALSE(ReadRegistration(file, key, kUid + 1));
    }
}

// The lines of a registration text and the fill after them; Text() puts a
// fill of the right length when none is given.
struct tLayout {
    QList<QByteArray> lines{QByteArray(25, 'f'), "00BC614E", "Name", "Pw", "Group", "01", QByteArray(16, 'k'), "\x02"};
    std::optional<QByteArray> fill;

    QByteArray Text() const
    {
        QByteArray text = lines.join('\n') + '\n';
        // The default lines come to 63 bytes. Adding seven joining LFs and a final one gives 71,
        // and 71 % 16 = 7, so the default fill is 9 bytes and the text is 80.
        return text + fill.value_or(QByteArray(int(16 - text.size() % 16), 'z'));
    }
};

TEST_F(Registration, ReaderTakesOnlyTheExactLayout)
{
    ASSERT_EQ(tLayout{}.Text().size() - tLayout{}.lines.join('\n').size() - 1, 9) << "the cases below count on it";
    const auto sound = ParseRegistrationText(tLayout{}.Text(), kUid);
    ASSERT_TRUE(sound);
    EXPECT_EQ(sound->nickName, "Name");
    EXPECT_TRUE(sound->isMale);
    EXPECT_FALSE(sound->noAskPassword);
    tLayout noAsk;
    noAsk.lines[7] = "\x03";
    ASSERT_TRUE(ParseRegistrationText(noAsk.Text(), kUid));
    EXPECT_TRUE(ParseRegistrationText(noAsk.Text(), kUid)->noAskPassword);
    tLayout female;
    female.lines[5] = "00";
    ASSERT_TRUE(ParseRegistrationText(female.Text(), kUid));
    EXPECT_FALSE(ParseRegistrationText(female.Text(), kUid)->isMale);
    tLayout empty;
    empty.lines[2] = empty.lines[3] = empty.lines[4] = "";
    // With empty name, password and group, the lines shrink to 60 bytes. A 4-byte fill then
    // reaches 64, and the reader still accepts the text.
    EXPECT_TRUE(ParseRegistrationText(empty.Text(), kUid)) << "empty texts are allowed";

    struct tCase {
        const char* name;
        std::function<void(tLayout&)> damage;
    };
    // Each case damages one default line or the fill, and the reader must refuse all of them. So
    // sex takes only "00" or "01", the flag only 02 or 03, and the fill must be 1 to 16 bytes
    // ending on a block boundary.
    const tCase damaged[] = {
        {"fill line too short", [](tLayout& l) { l.lines[0] = QByteArray(24, 'f'); }},
        {"fill line too long", [](tLayout& l) { l.lines[0] = QByteArray(35, 'f'); }},
        {"CR in the fill line", [](tLayout& l) { l.lines[0][3] = '\r'; }},
        {"UID in lower case", [](tLayout& l) { l.lines[1] = "00bc614e"; }},
        {"UID without its leading zeros", [](tLayout& l) { l.lines[1] = "BC614E"; }},
        {"another UID", [](tLayout& l) { l.lines[1] = "00BC614F"; }},
        {"UID line with CR", [](tLayout& l) { l.lines[1] += '\r'; }},
        {"CR LF after the name", [](tLayout& l) { l.lines[2] += '\r'; }},
        {"CR in the password", [](tLayout& l) { l.lines[3] = "P\rw"; }},
        {"NUL in the group", [](tLayout& l) { l.lines[4] = QByteArray("G\0p", 3); }},
        {"sex 02", [](tLayout& l) { l.lines[5] = "02"; }},
        {"sex 1", [](tLayout& l) { l.lines[5] = "1"; }},
        {"sex 001", [](tLayout& l) { l.lines[5] = "001"; }},
        {"sex empty", [](tLayout& l) { l.lines[5] = ""; }},
        {"history key of 15 bytes", [](tLayout& l) { l.lines[6] = QByteArray(15, 'k'); }},
        {"history key of 26 bytes", [](tLayout& l) { l.lines[6] = QByteArray(26, 'k'); }},
        {"empty history key", [](tLayout& l) { l.lines[6] = ""; }},
        {"byte 26 in the history key", [](tLayout& l) { l.lines[6][5] = 26; }},
        {"CR in the history key", [](tLayout& l) { l.lines[6][5] = '\r'; }},
        {"NUL in the history key", [](tLayout& l) { l.lines[6][5] = '\0'; }},
        {"flag 01", [](tLayout& l) { l.lines[7] = "\x01"; }},
        {"flag 04", [](tLayout& l) { l.lines[7] = "\x04"; }},
        {"flag 05", [](tLayout& l) { l.lines[7] = "\x05"; }},
        {"flag 83", [](tLayout& l) { l.lines[7] = "\x83"; }},
        {"flag as the digit 3", [](tLayout& l) { l.lines[7] = "3"; }},
        {"flag doubled", [](tLayout& l) { l.lines[7] = "\x03\x03"; }},
        {"flag missing", [](tLayout& l) { l.lines[7] = ""; }},
        {"flag line with CR", [](tLayout& l) { l.lines[7] = "\x03\r"; }},
        {"no fill", [](tLayout& l) { l.fill = QByteArray(); }},
        {"no fill at a block end",
         [](tLayout& l) {
             // A 34-byte fill line brings the lines to 80 bytes, already on a boundary, yet an
             // empty fill is still refused. On a boundary, a whole 16-byte fill is required.
             l.lines[0] = QByteArray(34, 'f');
             l.fill = QByteArray();
             ASSERT_EQ(l.Text().size() % 16, 0);
         }},
        {"fill of 17 bytes",
         [](tLayout& l) {
             // A 33-byte fill line gives 79 bytes, and 17 fill bytes reach 96, a boundary. That
             // fill is still longer than the one block a fill may span.
             l.lines[0] = QByteArray(33, 'f');
             l.fill = QByteArray(17, 'z');
             ASSERT_EQ(l.Text().size() % 16, 0);
         }},
        {"fill that misses the block end", [](tLayout& l) { l.fill = QByteArray(8, 'z'); }},
        {"LF in the fill", [](tLayout& l) { l.fill = "\nzzzzzzzz"; }},
        {"byte 26 in the fill", [](tLayout& l) { l.fill = "zzz\x1azzzzz"; }},
        {"a ninth line", [](tLayout& l) { l.lines.append("extra"); }},
        {"seven lines", [](tLayout& l) { l.lines.removeLast(); }},
    };
    for (const tCase& c : damaged) {
        SCOPED_TRACE(c.name);
        tLayout layout;
        c.damage(layout);
        EXPECT_FALSE(ParseRegistrationText(layout.Text(), kUid)) << layout.Text().toHex().constData();
    }
    // CR alone, or CR LF, ending every line.
    for (const char* end : {"\r", "\r\n"}) {
        SCOPED_TRACE(end);
        // Only LF separates lines: the same lines ended by CR or CR LF and padded to a block are
        // refused.
        QByteArray text = tLayout{}.lines.join(end) + end;
        text += QByteArray(int(16 - text.size() % 16), 'z');
        EXPECT_FALSE(ParseRegistrationText(text, kUid));
    }
}

// A flipped bit may change a text (a name, a password) or the sex as a real
// edit would, but only the flag byte's own lowest bit may change whether
// the password is asked: that one is indistinguishable from a real change.
TEST_F(Registration, NoFlippedBitButTheFlagsOwnLetsInWithoutThePassword)
{
    tRegistration asked = user;
    asked.noAskPassword = false;
    const QByteArray plain = ComposeRegistrationText(asked, random);
    // The flag byte is 02 because asked does not skip the password. It sits between two LFs, and
    // no text, history-key or fill byte here forms that sequence before it.
    const qsizetype flagAt = plain.indexOf("\n\x02\n") + 1;
    ASSERT_GT(flagAt, 0);
    int parsedAfterFlip = 0;
    // Every bit of every byte is flipped in turn; for example, 02 becomes 03 only through bit 0 of
    // the flag byte. Any flip the reader still accepts must keep the UID, the history key's length
    // and, apart from that one flip, the password request.
    for (qsizetype at = 0; at < plain.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            QByteArray flipped = plain;
            flipped[at] = char(uint8_t(flipped[at]) ^ (1u << bit));
            const auto parsed = ParseRegistrationText(flipped, kUid);
            if (!parsed) continue;
            ++parsedAfterFlip;
            SCOPED_TRACE(testing::Message() << "byte " << at << " bit " << bit);
            EXPECT_EQ(parsed->noAskPassword, at == flagAt && bit == 0);
            EXPECT_EQ(parsed->uid, kUid);
            EXPECT_EQ(parsed->historyKey.size(), asked.historyKey.size());
        }
    }
    EXPECT_GT(parsedAfterFlip, 0) << "flips inside the texts stay readable";
    // The unflipped text reads back equal to asked, so the flips alone account for any difference
    // above.
    EXPECT_EQ(ParseRegistrationText(plain, kUid), asked);
}

TEST_F(Registration, ADamagedFileGivesWayToItsBackupAndIsNoted)
{
    // A sound file is kept as the backup. The main file is then replaced by a properly enciphered
    // text whose flag byte 07 the reader refuses.
    ASSERT_TRUE(WriteRegistrationFile(folders, key, user, random));
    ASSERT_TRUE(QFile::copy(DatFile(), BakFile()));
    tLayout layout;
    layout.lines[1] = "00BC614E";
    layout.lines[7] = "\x07";  // an odd byte once meant "do not ask"
    QFile::remove(DatFile());
    Put(QStringLiteral("data/12345678/12345678.dat"), EncipherBlocks(layout.Text(), key.bytes));

    // Loading the list falls back to the backup and moves it into the main file's place. It also
    // appends a line ending in " #40" to the user's error log.
    EXPECT_EQ(Users(), std::vector<tRegistration>{user});
    EXPECT_EQ(ReadRegistration(Take(DatFile()), key, kUid), user) << "the backup took the damaged file's place";
    EXPECT_FALSE(QFile::exists(BakFile()));
    EXPECT_TRUE(Take(folders.UserFile(kUid, tUserFileKind::ErrorLog)).endsWith(" #40\r\n"));
}

TEST_F(Registration, TextsThatWouldBreakTheFileAreRefused)
{
    const QByteArray bad[] = {"a\nb", "a\rb", QByteArray("a\0b", 3)};
    for (const QByteArray& text : bad) {
        // Each of LF, CR and NUL is tried in each of the three text fields, nine combinations in
        // all, and every one is refused before anything is written.
        for (QByteArray tRegistration::*field :
             {&tRegistration::nickName, &tRegistration::password, &tRegistration::groupName}) {
            tRegistration broken = user;
            broken.*field = text;
            EXPECT_FALSE(CanStoreRegistration(broken));
            EXPECT_FALSE(WriteRegistrationFile(folders, key, broken, random));
        }
    }
    tRegistration huge = user;
    // A nickname of kMaxRegistrationFileSize bytes alone pushes the text past any allowed file
    // size.
    huge.nickName = QByteArray(kMaxRegistrationFileSize, 'a');
    EXPECT_FALSE(WriteRegistrationFile(folders, key, huge, random));
    // A key from a damaged key file is never written with.
    EXPECT_FALSE(WriteRegistrationFile(folders, tMachineKey{key.bytes.left(38)}, user, random));
    // Neither a 38-byte key, one short of the 39 of a full key, nor an empty key is used for
    // writing. The empty user folder afterwards shows that no refused write left a file or
    // temporary file.
    EXPECT_FALSE(WriteRegistrationFile(folders, tMachineKey{}, user, random));
    EXPECT_TRUE(UserFolderFiles().isEmpty());
}

TEST_F(Registration, AWriteThatFailsHalfWayLeavesTheOldFile)
{
    ASSERT_TRUE(WriteRegistrationFile(folders, key, user, random));
    const QByteArray old = Take(DatFile());
    tRegistration changed = user;
    changed.password = "new";
    // failHalfWay stops the write partway through. The old file must stay byte for byte, with no
    // temporary file beside it, and still load as the old user.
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
    // A crash is simulated after each of the four steps. Only after Renamed has the changed user
    // reached the main file, so every earlier crash must still load the old user.
    for (tWriteStep step : {tWriteStep::Created, tWriteStep::Written, tWriteStep::Flushed, tWriteStep::Renamed}) {
        SCOPED_TRACE(int(step));
        // The last write before the crash may have been the older
        // program's, interrupted between its rename to ".bak" and the new
        // ".dat": both starts are covered.
        for (bool interruptedBefore : {false, true}) {
            // Each round starts from a user folder holding only a fresh file for the old user.
            QDir(folders.UserFolder(kUid)).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folders.UserFolder(kUid)));
            ASSERT_TRUE(WriteRegistrationFile(folders, key, user, random));
            if (interruptedBefore) {
                // Moving the file to .bak leaves the user only in the backup. Both the write and
                // the later load must cope with that state.
                ASSERT_TRUE(QFile::rename(DatFile(), BakFile()));
            }

            const tWriteFaults crash{.crashAfter = step};
            EXPECT_FALSE(WriteRegistrationFile(folders, key, changed, random, &crash));
            // Whatever the step, exactly one user loads, never none and never two.
            const auto users = Users();
            ASSERT_EQ(users.size(), 1u);
            EXPECT_TRUE(users[0] == user || users[0] == changed);
            EXPECT_EQ(users[0] == changed, step == tWriteStep::Renamed);
        }
    }
}

}  // namespace
}  // namespace kestrava
