/*
 * Tests the machine key. A random fill line holds no byte that could break a text line, and the
 * key is cut from that line. The key file is made once, read back afterwards and shared by
 * concurrent first starts. LoadMachineKey creates or reads the file, and MachineKeyFromLine
 * derives the key bytes. Writable tells whether a key may be used to encrypt.
 */
#include "session/MachineKey.h"

#include "ScriptedRandom.h"
#include "engine/app/FileFixture.h"

#include <QDir>
#include <thread>
#include <vector>

namespace kestrava {
namespace {

using test::tScriptedRandom;

TEST(MachineKey, FillTextRedrawsTheBytesThatWouldBreakALine)
{
    // Length 3 + 2, then draws: 9, 12 and 25 would become LF, CR and 26.
    tScriptedRandom random({2, 9, 0, 12, 25, 254, 8, 13, 26});
    // The first draw, 2, gives the length 3 + 2 = 5. Each accepted byte is its draw plus one, so
    // 0, 254, 8, 13 and 26 give 01, FF, 09, 0E and 1B. Left() of 0 shows the three redrawn values
    // were consumed as well.
    EXPECT_EQ(RandomFillText(random, 3, 5), QByteArray("\x01\xff\x09\x0e\x1b", 5));
    EXPECT_EQ(random.Left(), 0u);

    tSystemRandom system;
    for (int i = 0; i < 200; ++i) {
        const QByteArray text = RandomFillText(system, 16, 25);
        ASSERT_GE(text.size(), 16);
        ASSERT_LE(text.size(), 25);
        for (char c : {'\0', '\n', '\r', '\x1a'}) ASSERT_FALSE(text.contains(c)) << int(c);
    }
}

TEST(MachineKey, KeyTakesTheLastThreeThenEverySeventhCharacter)
{
    QByteArray line;
    for (int position = 1; position <= 255; ++position) line.append(char(position));
    QByteArray expected("\xfd\xfe\xff", 3);
    // Positions 253 to 255 come first, then 7, 14 and so on up to 252, which is 3 + 36 = 39 bytes,
    // the full key length.
    for (int position = 7; position <= 252; position += 7) expected.append(char(position));
    EXPECT_EQ(MachineKeyFromLine(line), expected);
    EXPECT_EQ(expected.size(), kMachineKeyLength);
    EXPECT_TRUE(tMachineKey{MachineKeyFromLine(line)}.Writable());
    // A damaged, short line gives a short key that is never written with.
    EXPECT_EQ(MachineKeyFromLine(line.left(20)), QByteArray("\x07\x0e", 2));
    // A 20-byte line reaches only positions 7 and 14 and none of 253 to 255, so missing positions
    // are dropped rather than padded. A line just one byte short still gives a key that is not
    // writable.
    EXPECT_FALSE(tMachineKey{MachineKeyFromLine(line.left(254))}.Writable());
}

class MachineKeyFile : public test::tFileFixture {};

TEST_F(MachineKeyFile, CreatedOnceThenRead)
{
    tSystemRandom random;
    const QString path = Path(QStringLiteral("kestrava.dat"));
    QString error;
    const auto first = LoadMachineKey(path, random, &error);
    ASSERT_TRUE(first) << error.toStdString();
    const QByteArray line = Take(path);
    // A new file is one fill line of kMachineKeyLineLength bytes, and its key is derived exactly
    // as from a line that was read.
    ASSERT_EQ(line.size(), kMachineKeyLineLength);
    for (char c : {'\0', '\n', '\r', '\x1a'}) EXPECT_FALSE(line.contains(c)) << int(c);
    EXPECT_EQ(first->bytes, MachineKeyFromLine(line));
    EXPECT_TRUE(first->Writable());

    const auto again = LoadMachineKey(path, random);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->bytes, first->bytes);
    EXPECT_EQ(Take(path), line);
    EXPECT_EQ(ReadMachineKey(path).bytes, first->bytes);
    EXPECT_EQ(QDir(Path({})).entryList(QDir::Files), QStringList{QStringLiteral("kestrava.dat")});
}

TEST_F(MachineKeyFile, AnExistingFileIsReadUpToItsLineBreakAndNeverRewritten)
{
    tSystemRandom random;
    QByteArray line(255, 'k');
    line[6] = 'a';
    const QString path = Put(QStringLiteral("kestrava.dat"), line + "\r\nrest");
    const auto key = LoadMachineKey(path, random);
    ASSERT_TRUE(key);
    // Position 7 holds 'a', so the key is the three 'k' of positions 253 to 255, then 'a', then 35
    // more positions. The CR LF and everything after it are ignored.
    EXPECT_EQ(key->bytes, "kkka" + QByteArray(35, 'k'));

    Put(QStringLiteral("kestrava.dat"), "short");
    const auto shortKey = LoadMachineKey(path, random);
    ASSERT_TRUE(shortKey);
    EXPECT_FALSE(shortKey->Writable());
    EXPECT_EQ(Take(path), "short");
}

TEST_F(MachineKeyFile, TwoFirstStartsAtOnceShareOneFullKey)
{
    const QString path = Path(QStringLiteral("kestrava.dat"));
    // Eight threads each make a first start on the same missing file. All must end with the same
    // full key, one file of full line length and no leftover temporary file.
    std::vector<QByteArray> keys(8);
    std::vector<std::thread> starts;
    for (QByteArray& key : keys)
        starts.emplace_back([&] {
            tSystemRandom random;
            const auto loaded = LoadMachineKey(path, random);
            key = loaded ? loaded->bytes : QByteArray("failed");
        });
    for (std::thread& start : starts) start.join();
    for (const QByteArray& key : keys) EXPECT_EQ(key, keys[0]);
    EXPECT_EQ(keys[0].size(), kMachineKeyLength);
    EXPECT_EQ(Take(path).size(), kMachineKeyLineLength);
    EXPECT_EQ(QDir(Path({})).entryList(QDir::Files), QStringList{QStringLiteral("kestrava.dat")});
}

TEST_F(MachineKeyFile, AFolderThatCannotHoldTheFileIsReported)
{
    tSystemRandom random;
    QString error;
    EXPECT_FALSE(LoadMachineKey(Path(QStringLiteral("missing/kestrava.dat")), random, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Невозможно создать файл "))) << error.toStdString();
    EXPECT_TRUE(ReadMachineKey(Path(QStringLiteral("missing/kestrava.dat"))).bytes.isEmpty());
}

}  // namespace
}  // namespace kestrava
