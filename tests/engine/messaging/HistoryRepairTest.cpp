// Damaged history files: what a crash or a stranger can leave behind is read
// without harm and mended by the next append.
#include "messaging/History.h"
#include "messaging/HistoryIndex.h"
#include "support/HistoryWorkspace.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QtEndian>
#include <functional>

using namespace kestrava;
using test::tHistoryWorkspace;

namespace {

constexpr int32_t kContact = tHistoryWorkspace::kContact;
// "message N" enciphers to one block: every record is 23 bytes.
constexpr qint64 kRecord = 23;

// Only texts are compared, so record offsets and times are ignored.
QList<QByteArray> Texts(const tHistoryRead& read)
{
    QList<QByteArray> texts;
    for (const tHistoryRecord& record : read.records) texts << record.text;
    return texts;
}

// Builds the texts "message 1", "message 2" and so on, as SetUp writes them.
QList<QByteArray> Numbered(std::initializer_list<int> numbers)
{
    QList<QByteArray> texts;
    for (int n : numbers) texts << "message " + QByteArray::number(n);
    return texts;
}

// The 160-byte header holds 20 little-endian 64-bit record offsets, with slot n at byte 8·n.
void SetSlot(QByteArray& file, int slot, qint64 offset)
{
    qToLittleEndian<qint64>(offset, file.data() + 8 * slot);
}

qint64 Slot(const QByteArray& file, int slot)
{
    return qFromLittleEndian<qint64>(file.constData() + 8 * slot);
}

class HistoryRepair : public ::testing::Test {
protected:
    // A sound file of five records, and the same file after only three.
    void SetUp() override
    {
        // Five appends place records at 160, 183, 206, 229 and 252, so the file is 275 bytes.
        for (int n = 1; n <= 5; ++n) {
            ASSERT_TRUE(ws.history->WriteHistoryEntry(tHistoryKind::Contact, kContact,
                                                      "message " + QByteArray::number(n), ws.clock.Now()));
            // This copy's header lists only three records and serves the "header update lost"
            // case.
            if (n == 3) afterThree = ws.Bytes(kContact);
        }
        sound = ws.Bytes(kContact);
        ASSERT_EQ(sound.size(), 160 + 5 * kRecord);
    }

    tHistoryWorkspace ws;
    QByteArray sound, afterThree;
};

}  // namespace

TEST_F(HistoryRepair, DamagedFilesReadSafelyAndAreMendedByTheNextAppend)
{
    struct tCase {
        const char* fault;
        std::function<void(QByteArray&)> damage;
        QList<QByteArray> read;      // every record, and the newest twenty
        QList<QByteArray> appended;  // every record after one more append
    };
    const qint64 end = 160 + 5 * kRecord;
    // A file shorter than its header reads as empty, and the append starts it afresh. A torn last
    // record is dropped and overwritten. A stale or zeroed header still lets all five records be
    // read, as do slots pointing past the end, below zero, into the header or into texts. In the
    // length case, 60000 is written 5 bytes into the fourth record, at byte 234. Reading then ends
    // after record 3, and the append replaces records 4 and 5.
    const tCase cases[] = {
        {"crash while creating: shorter than the header",
         [](QByteArray& f) { f = QByteArray(100, '\0'); },
         {},
         Numbered({6})},
        {"empty file", [](QByteArray& f) { f.clear(); }, {}, Numbered({6})},
        {"torn last record", [](QByteArray& f) { f.chop(5); }, Numbered({1, 2, 3, 4}), Numbered({1, 2, 3, 4, 6})},
        {"torn record head", [](QByteArray& f) { f.chop(kRecord - 3); }, Numbered({1, 2, 3, 4}),
         Numbered({1, 2, 3, 4, 6})},
        {"header update lost", [this](QByteArray& f) { f.replace(0, 160, afterThree.left(160)); },
         Numbered({1, 2, 3, 4, 5}), Numbered({1, 2, 3, 4, 5, 6})},
        {"header zeroed", [](QByteArray& f) { f.replace(0, 160, QByteArray(160, '\0')); }, Numbered({1, 2, 3, 4, 5}),
         Numbered({1, 2, 3, 4, 5, 6})},
        {"slot beyond the end", [](QByteArray& f) { SetSlot(f, 19, 1 << 30); }, Numbered({1, 2, 3, 4, 5}),
         Numbered({1, 2, 3, 4, 5, 6})},
        {"negative slot", [](QByteArray& f) { SetSlot(f, 19, -200); }, Numbered({1, 2, 3, 4, 5}),
         Numbered({1, 2, 3, 4, 5, 6})},
        {"slot inside the header", [](QByteArray& f) { SetSlot(f, 18, 20); }, Numbered({1, 2, 3, 4, 5}),
         Numbered({1, 2, 3, 4, 5, 6})},
        {"slots into the middle of texts",
         [](QByteArray& f) {
             // Shifting the five newest slots by 9 bytes points each one into the middle of its
             // record.
             for (int slot = 15; slot < 20; ++slot) SetSlot(f, slot, Slot(f, slot) + 9);
         },
         Numbered({1, 2, 3, 4, 5}), Numbered({1, 2, 3, 4, 5, 6})},
        {"length running past the end",
         [](QByteArray& f) { qToLittleEndian<uint16_t>(60000, f.data() + 160 + 3 * kRecord + 5); }, Numbered({1, 2, 3}),
         Numbered({1, 2, 3, 6})},
        {"trailing bytes shorter than a record", [](QByteArray& f) { f.append(10, '\x7f'); }, Numbered({1, 2, 3, 4, 5}),
         Numbered({1, 2, 3, 4, 5, 6})},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.fault);
        QByteArray damaged = sound;
        c.damage(damaged);

        // The damage is put back before each call because a read can mend the file, as the next
        // test shows.
        ws.Put(kContact, damaged);
        EXPECT_EQ(Texts(ws.history->ReadHistory(kContact, tHistoryMode::All)), c.read);
        ws.Put(kContact, damaged);
        EXPECT_EQ(Texts(ws.history->ReadHistory(kContact, tHistoryMode::Last20)), c.read);

        ws.Put(kContact, damaged);
        // The append must succeed on every damaged file and keep only the readable records before
        // it.
        ASSERT_TRUE(ws.history->WriteHistoryEntry(tHistoryKind::Contact, kContact, "message 6", ws.clock.Now()));
        const tHistoryRead after = ws.history->ReadHistory(kContact, tHistoryMode::All);
        EXPECT_EQ(Texts(after), c.appended);
        // The header now lists exactly the newest records, ending at the
        // appended one, and the file ends with it.
        const QByteArray mended = ws.Bytes(kContact);
        ASSERT_FALSE(after.records.empty());
        // In the sound case with six records, slots 14 to 19 hold 160, 183, 206, 229, 252 and 275,
        // and the file is 298 bytes long.
        EXPECT_EQ(Slot(mended, 19), after.records.back().offset);
        EXPECT_EQ(mended.size(), after.records.back().offset + kRecord);
        for (size_t n = 0; n < after.records.size(); ++n)
            EXPECT_EQ(Slot(mended, 20 - int(after.records.size()) + int(n)), after.records[n].offset);
        EXPECT_EQ(Texts(ws.history->ReadHistory(kContact, tHistoryMode::Last20)), c.appended);
    }
    // The cases damaged copies only, so the original is still 275 bytes.
    EXPECT_EQ(end, sound.size());
}

TEST_F(HistoryRepair, FilesAreMendedAtTheStartAndBeforeTheyAreFirstRead)
{
    // What another program reading the file sees: a header whose slots lead
    // to the file's end through whole records.
    auto looksSound = [&](int32_t number) {
        // Opens read-only and applies the soundness check, with a third argument telling whether
        // the number is MultiHistoryNumber.
        tHistoryFile file;
        if (file.Open(ws.File(number), tHistoryFile::tAccess::Read) != tHistoryStatus::Ok) return false;
        return history::LooksSound(file, file.Size(), number == MultiHistoryNumber);
    };
    auto damage = [&](int32_t number, qint64 chop, bool oldHeader) {
        // Optionally swaps in the three-record header, then chops bytes off the end.
        QByteArray file = sound;
        if (oldHeader) file.replace(0, 160, afterThree.left(160));
        file.chop(chop);
        ws.Put(number, file);
    };
    const int32_t numbers[] = {kContact, tHistoryWorkspace::kOtherContact, 45678901};
    damage(numbers[0], 5, false);  // torn last record
    damage(numbers[1], 0, true);   // the header fell behind the records
    damage(numbers[2], 0, false);  // sound already
    // Before any repair, only the untouched third file looks sound.
    for (int32_t number : numbers) EXPECT_EQ(looksSound(number), number == numbers[2]);

    // At the start the writer mends them all, with nothing to write.
    test::tRecordingFrontend frontend;
    tHistory started(ws.folders, tHistoryWorkspace::kOwnUid, tHistoryWorkspace::kKey, ws.clock, ws.log, frontend);
    // Starting the writer mends every damaged file without any append.
    started.StartWriter();
    // The check is retried through WaitFor rather than made once right after StartWriter returns.
    for (int32_t number : numbers) EXPECT_TRUE(test::WaitFor([&] { return looksSound(number); })) << number;
    // The torn fifth record is gone for good, and the four before it remain.
    EXPECT_EQ(Texts(started.ReadHistory(kContact, tHistoryMode::All)), Numbered({1, 2, 3, 4}));

    // Without a writer, the first reading mends the file before it reads it.
    damage(numbers[1], 0, true);
    // This history never starts a writer and reads the second file, damaged again just above.
    tHistory reader(ws.folders, tHistoryWorkspace::kOwnUid, tHistoryWorkspace::kKey, ws.clock, ws.log, frontend);
    // All five records are read, since the lagging header had only hidden records 4 and 5.
    EXPECT_EQ(Texts(reader.ReadHistory(numbers[1], tHistoryMode::Last20)), Numbered({1, 2, 3, 4, 5}));
    // The read also left the file sound on disk.
    EXPECT_TRUE(looksSound(numbers[1]));
}

TEST_F(HistoryRepair, LinksAndOtherFileKindsAreRefused)
{
    const QString path = ws.File(kContact);
    const QString outside = ws.dir.filePath(QStringLiteral("outside.hst"));
    // The history file is replaced by a link to a sound copy outside the folder.
    QFile::remove(path);
    QFile target(outside);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write(sound);
    target.close();

    ASSERT_TRUE(QFile::link(outside, path));
    // Reading through the link fails, and exactly one error with code 101 is counted.
    EXPECT_EQ(ws.history->ReadHistory(kContact, tHistoryMode::All).status, tHistoryStatus::Failed);
    EXPECT_EQ(ws.Errors(101), 1);
    // Writing through the link is refused too.
    EXPECT_FALSE(ws.history->WriteHistoryEntry(tHistoryKind::Contact, kContact, "through the link", ws.clock.Now()));
    // Deleting the history removes the link, not what it points to.
    EXPECT_EQ(ws.history->DeleteHistory(kContact), tHistoryStatus::Ok);
    // Deleting removed the link and left the target's bytes unchanged.
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    QFile check(outside);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), sound);

    // A pipe under the name neither blocks nor is written.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // Opening a FIFO for reading would block until a writer appears, so both calls must return
    // without waiting.
    EXPECT_EQ(ws.history->ReadHistory(kContact, tHistoryMode::Last20).status, tHistoryStatus::Failed);
    EXPECT_FALSE(ws.history->WriteHistoryEntry(tHistoryKind::Contact, kContact, "x", ws.clock.Now()));
    QFile::remove(path);

    // Nor is a folder followed when it is a link.
    const QString folder = ws.folders.HistoryFolder(tHistoryWorkspace::kOwnUid);
    // The history folder itself is replaced by a link to an empty folder.
    QDir(folder).removeRecursively();
    const QString elsewhere = ws.dir.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, folder));
    EXPECT_FALSE(ws.history->WriteHistoryEntry(tHistoryKind::Contact, kContact, "x", ws.clock.Now()));
    // The refused write left nothing in the link's target.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

TEST_F(HistoryRepair, MissingHistoryFolderIsCreatedOnWriting)
{
    QDir(ws.folders.HistoryFolder(tHistoryWorkspace::kOwnUid)).removeRecursively();
    // Reading reports Missing rather than Failed when the folder is gone.
    EXPECT_EQ(ws.history->ReadHistory(kContact, tHistoryMode::All).status, tHistoryStatus::Missing);
    // Writing creates the folder and the file.
    EXPECT_TRUE(ws.history->WriteHistoryEntry(tHistoryKind::Contact, kContact, "message 1", ws.clock.Now()));
    EXPECT_EQ(Texts(ws.history->ReadHistory(kContact, tHistoryMode::All)), Numbered({1}));
}

TEST_F(HistoryRepair, IndexGrowsWithTheFileAndStartsAgainWhenReplaced)
{
    tHistoryIndex index;
    // The first Update walks the five records written by SetUp.
    ASSERT_EQ(index.Update(ws.File(kContact), false), tHistoryStatus::Ok);
    EXPECT_EQ(index.Records()->size(), 5u);
    const uint64_t generation = index.Generation();
    // This copy of what Records returns is kept to show that later updates leave it as it was.
    const auto held = index.Records();

    ws.history->WriteHistoryEntry(tHistoryKind::Contact, kContact, "message 6", ws.clock.Now());
    ASSERT_EQ(index.Update(ws.File(kContact), false), tHistoryStatus::Ok);
    EXPECT_EQ(index.Records()->size(), 6u);
    // The append is added to the index without a new walk, so the generation stays the same.
    EXPECT_EQ(index.Generation(), generation);  // extended, not walked again
    EXPECT_EQ(held->size(), 5u);                // what a worker holds stays as it was

    // Replaced by a file whose records lie elsewhere: walked from the start.
    QFile::remove(ws.File(kContact));
    // Two Own records of 40 bytes each lie at offsets unlike the old file's, which forces a fresh
    // walk.
    for (int n = 1; n <= 2; ++n)
        ws.history->WriteHistoryEntry(tHistoryKind::Own, kContact, QByteArray(40, 'z'), ws.clock.Now());
    ASSERT_EQ(index.Update(ws.File(kContact), false), tHistoryStatus::Ok);
    ASSERT_EQ(index.Records()->size(), 2u);
    // The first record takes 7 + 48 bytes, so the second starts at 215.
    EXPECT_EQ(index.Records()->at(1).offset, 160 + 7 + 48);
    EXPECT_NE(index.Generation(), generation);

    QFile::remove(ws.File(kContact));
    // With the file gone, Update reports Missing and empties the record list.
    EXPECT_EQ(index.Update(ws.File(kContact), false), tHistoryStatus::Missing);
    EXPECT_TRUE(index.Records()->empty());
}
