// Writing and reading history files: the layout on disk, the reading modes,
// the queue and its flush.
#include "base/Cp1251.h"
#include "base/Rc6.h"
#include "messaging/History.h"
#include "support/HistoryWorkspace.h"
#include "support/Wait.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QtEndian>

using namespace kestrava;
using test::tHistoryWorkspace;

namespace {

// Tests tHistory's file store: the byte layout of a contact file, reading it back in each
// selection mode, the write queue and its flushes, locking, failure reporting, the background
// writer and deletion. A file starts with a 160-byte header of twenty little-endian 8-byte offsets
// naming the latest records, oldest first, with unused slots zero. Each record follows as a packed
// time, a byte of seconds and own flag, a 2-byte text length, the sender's uid in the
// multi-address file when the record is not the user's own, and the enciphered text padded to
// 16-byte blocks. WriteHistoryEntry writes at once; AddHistoryEntry and StoreReceived queue until
// FlushNow, FlushAtExit or the writer thread stores them.
constexpr int32_t kOwn = tHistoryWorkspace::kOwnUid;
constexpr int32_t kContact = tHistoryWorkspace::kContact;
constexpr int32_t kOther = tHistoryWorkspace::kOtherContact;

// Reads header slot number slot, the little-endian 8-byte offset at byte 8*slot.
qint64 Slot(const QByteArray& file, int slot)
{
    return qFromLittleEndian<qint64>(file.constData() + 8 * slot);
}

QList<QByteArray> Texts(const tHistoryRead& read)
{
    QList<QByteArray> texts;
    for (const tHistoryRecord& record : read.records) texts << record.text;
    return texts;
}

// Builds "message n" for n from first to last inclusive, matching what the loops below write.
QList<QByteArray> Numbered(int first, int last)
{
    QList<QByteArray> texts;
    for (int n = first; n <= last; ++n) texts << "message " + QByteArray::number(n);
    return texts;
}

QString GoldenPath()
{
    // The macro is pasted onto the literal, so the golden file is read from the source tree.
    return QStringLiteral(KESTRAVA_SOURCE_DIR "/tests/engine/messaging/golden/23456789.hst");
}

class HistoryStore : public ::testing::Test {
protected:
    tHistoryWorkspace ws;
    tHistory& history = *ws.history;
};

}  // namespace

// Three records written with a fake clock must give exactly the stored
// golden file, whose layout is also checked field by field here.
TEST_F(HistoryStore, GoldenFileLayoutAndReadBack)
{
    // The text mixes Cyrillic, the 0x1f separator and a 0x02-marked span, 30 bytes in all, to
    // check that stored bytes come back unchanged.
    const QByteArray hello = ToCp1251(QStringLiteral("Привет")) + char(31) + "\x02http://kestrava.local\x02";
    const QByteArray sixteen = "0123456789abcdef";
    ASSERT_TRUE(history.WriteHistoryEntry(tHistoryKind::Own, kContact, hello, ws.clock.Now()));
    // Sixty-one seconds move the second record into the next minute, one second later.
    ws.clock.Advance(61);
    ASSERT_TRUE(history.WriteHistoryEntry(tHistoryKind::Contact, kContact, {}, ws.clock.Now()));
    ws.clock.Advance(3600);
    ASSERT_TRUE(history.WriteHistoryEntry(tHistoryKind::Contact, kContact, sixteen, ws.clock.Now()));

    const QByteArray file = ws.Bytes(kContact);
    // The header is 160 bytes and each record head is 7. Here 30 bytes of text pad to 32, the
    // empty text to 16, and 16 bytes to 32; in each case shown, padding adds at least one byte.
    const qint64 second = 160 + 7 + 32, third = second + 7 + 16;  // 30 bytes of text need two blocks
    ASSERT_EQ(hello.size(), 30);
    EXPECT_EQ(file.size(), third + 7 + 32);  // sixteen bytes get a whole block of padding
    // With three records only the last three slots are used: the newest offset sits in slot 19,
    // and the slots before them hold zero.
    for (int slot = 0; slot < 17; ++slot) EXPECT_EQ(Slot(file, slot), 0) << slot;
    EXPECT_EQ(Slot(file, 17), 160);
    EXPECT_EQ(Slot(file, 18), second);
    EXPECT_EQ(Slot(file, 19), third);

    // The packed time puts the year from bit 20, the month in bits 16 to 19, the day in 11 to 15,
    // the hour in 6 to 10 and the minute in 0 to 5. Seconds live in the next byte.
    const int32_t packed = (2024 << 20) | (5 << 16) | (17 << 11) | (12 << 6) | 34;
    EXPECT_EQ(qFromLittleEndian<int32_t>(file.constData() + 160), packed);
    // Bit 0x80 of the byte after the packed time marks the user's own record; the low bits hold
    // the seconds.
    EXPECT_EQ(uint8_t(file[164]), 0x80 | 56);  // own, 56 seconds
    EXPECT_EQ(qFromLittleEndian<uint16_t>(file.constData() + 165), 30);
    // The text is enciphered with the workspace key, so the bytes on disk must equal EncipherText
    // of the same text.
    EXPECT_EQ(file.mid(167, 32), EncipherText(hello, tHistoryWorkspace::kKey));
    EXPECT_EQ(uint8_t(file[second + 4]), 57);  // a contact's, 12:35:57
    EXPECT_EQ(qFromLittleEndian<uint16_t>(file.constData() + second + 5), 0);
    EXPECT_EQ(qFromLittleEndian<int32_t>(file.constData() + third),
              (2024 << 20) | (5 << 16) | (17 << 11) | (13 << 6) | 35);

    QFile golden(GoldenPath());
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << GoldenPath().toStdString();
    // Byte equality with the stored golden file pins the whole layout: header, heads, padding and
    // cipher.
    EXPECT_EQ(file, golden.readAll());

    const tHistoryRead read = history.ReadHistory(kContact, tHistoryMode::All);
    ASSERT_EQ(read.status, tHistoryStatus::Ok);
    // Texts come back without padding, and the empty text stays empty.
    EXPECT_EQ(Texts(read), (QList<QByteArray>{hello, {}, sixteen}));
    ASSERT_EQ(read.records.size(), 3u);
    EXPECT_EQ(read.records[0].offset, 160);
    EXPECT_TRUE(read.records[0].own);
    // Own records read back with the owner's uid as sender, and contact records with the contact's
    // number.
    EXPECT_EQ(read.records[0].sender, kOwn);
    EXPECT_EQ(read.records[0].time, QDateTime(QDate(2024, 5, 17), QTime(12, 34, 56)));
    EXPECT_FALSE(read.records[1].own);
    EXPECT_EQ(read.records[1].sender, kContact);
    EXPECT_EQ(read.records[2].time, QDateTime(QDate(2024, 5, 17), QTime(13, 35, 57)));

    // Another key reads the layout but not the texts.
    tHistory stranger(ws.folders, kOwn, "AnotherKey000000", ws.clock, ws.log, ws.frontend);
    // A history opened with another key still finds the three records through the unenciphered
    // header and heads, but turns the texts into other bytes.
    const tHistoryRead foreign = stranger.ReadHistory(kContact, tHistoryMode::All);
    ASSERT_EQ(foreign.records.size(), 3u);
    EXPECT_NE(foreign.records[0].text, hello);
}

TEST_F(HistoryStore, TwentyOneRecordsInTheFourModes)
{
    const QDateTime start = ws.clock.Now();
    // Odd n are own and even n the contact's, one minute apart. Twenty-one records overflow the
    // twenty header slots.
    for (int n = 1; n <= 21; ++n) {
        history.AddHistoryEntry(n % 2 ? tHistoryKind::Own : tHistoryKind::Contact, kContact,
                                "message " + QByteArray::number(n));
        ws.clock.Advance(60);
    }
    EXPECT_EQ(history.FlushNow(), 21);
    const QByteArray file = ws.Bytes(kContact);
    // After the 21st record the header names records 2 to 21, so slot k holds the offset of record
    // k+1 and no slot names record 1 at 160.
    EXPECT_NE(Slot(file, 0), 160);  // the first record fell out of the header
    const tHistoryRead all = history.ReadHistory(kContact, tHistoryMode::All);
    EXPECT_EQ(Texts(all), Numbered(1, 21));
    for (int slot = 0; slot < 20; ++slot) EXPECT_EQ(Slot(file, slot), all.records[slot + 1].offset) << slot;

    struct tCase {
        tHistoryMode mode;
        int last;
        QDateTime from;
        QList<QByteArray> expected;
    };
    // Last20 returns the header's twenty records. MessageWindow returns the last records up to the
    // given count, none for 0. FromMoment keeps records at or after the moment: record 10 was
    // written 540 seconds after start, so it is included, while one second more starts at record
    // 11; a null moment keeps all. All ignores both parameters.
    const tCase cases[] = {
        {tHistoryMode::Last20, 4, {}, Numbered(2, 21)},
        {tHistoryMode::MessageWindow, 4, {}, Numbered(18, 21)},
        {tHistoryMode::MessageWindow, 0, {}, {}},
        {tHistoryMode::MessageWindow, 1, {}, Numbered(21, 21)},
        {tHistoryMode::MessageWindow, 255, {}, Numbered(2, 21)},  // clamped to the header's twenty
        {tHistoryMode::FromMoment, 4, start.addSecs(60 * 9), Numbered(10, 21)},
        {tHistoryMode::FromMoment, 4, start.addSecs(60 * 9 + 1), Numbered(11, 21)},
        {tHistoryMode::FromMoment, 4, {}, Numbered(1, 21)},
        {tHistoryMode::All, 0, start.addYears(1), Numbered(1, 21)},
    };
    for (const tCase& c : cases) {
        const tHistoryRead read = history.ReadHistory(kContact, c.mode, c.last, c.from);
        EXPECT_EQ(read.status, tHistoryStatus::Ok);
        EXPECT_EQ(Texts(read), c.expected) << int(c.mode) << " " << c.last << " " << c.from.toString().toStdString();
    }
    // The first record's time equals the clock when it was queued, and the own flag alternates
    // starting from record 1.
    EXPECT_EQ(all.records[0].time, start);
    EXPECT_TRUE(all.records[0].own);
    EXPECT_FALSE(all.records[1].own);
}

TEST_F(HistoryStore, PeriodStartsAtTheMinuteBoundary)
{
    const QDate day(2024, 6, 3);
    history.WriteHistoryEntry(tHistoryKind::Contact, kContact, "early", QDateTime(day, QTime(9, 59, 59)));
    history.WriteHistoryEntry(tHistoryKind::Contact, kContact, "on time", QDateTime(day, QTime(10, 0)));
    // One record is a second before the moment and one exactly on it; only the second is kept, so
    // the bound is inclusive.
    const tHistoryRead read = history.ReadHistory(kContact, tHistoryMode::FromMoment, 4, QDateTime(day, QTime(10, 0)));
    EXPECT_EQ(Texts(read), QList<QByteArray>{"on time"});
}

TEST_F(HistoryStore, MultiAddressFileCarriesEachSendersUid)
{
    // Multi entries go to the multi-address file, with the named number as sender, not to the
    // contacts' own files.
    history.AddHistoryEntry(tHistoryKind::Multi, kContact, "from the first");
    history.AddHistoryEntry(tHistoryKind::Multi, kOther, "from the second");
    EXPECT_EQ(history.FlushNow(), 2);
    // Whatever the kind, a record of the multi-address file that is not the
    // user's own carries a sender.
    history.WriteHistoryEntry(tHistoryKind::Contact, MultiHistoryNumber, "a contact's", ws.clock.Now());
    history.WriteHistoryEntry(tHistoryKind::Own, MultiHistoryNumber, "own", ws.clock.Now());

    const QByteArray file = ws.Bytes(MultiHistoryNumber);
    // The sender uid follows the 7-byte head, at byte 167 for the first record.
    EXPECT_EQ(qFromLittleEndian<int32_t>(file.constData() + 160 + 7), kContact);
    // For these texts of at most 15 bytes, a record with a sender takes 7 + 4 + 16 = 27 bytes, so
    // the own record starts at 160 + 81 = 241.
    EXPECT_EQ(Slot(file, 19), 160 + 3 * (11 + 16));  // three records with a sender, then the own one
    EXPECT_EQ(file.size(), 160 + 3 * (11 + 16) + 7 + 16);

    const tHistoryRead read = history.ReadHistory(MultiHistoryNumber, tHistoryMode::All);
    EXPECT_EQ(Texts(read), (QList<QByteArray>{"from the first", "from the second", "a contact's", "own"}));
    ASSERT_EQ(read.records.size(), 4u);
    EXPECT_EQ(read.records[0].sender, kContact);
    EXPECT_EQ(read.records[1].sender, kOther);
    // The contact record written straight to the multi file carries the number it was written
    // under; the own one reads back with the owner's uid.
    EXPECT_EQ(read.records[2].sender, MultiHistoryNumber);
    EXPECT_EQ(read.records[3].sender, kOwn);
    // Last20 gives the same four records, so the multi file's header names its offsets like any
    // other file.
    EXPECT_EQ(Texts(history.ReadHistory(MultiHistoryNumber, tHistoryMode::Last20)), Texts(read));
    EXPECT_FALSE(QFile::exists(ws.File(kContact)));  // nothing went to the senders' own files
}

TEST_F(HistoryStore, NumbersThatAreNoContactAreRefused)
{
    // Each number is refused for both the Contact and the Multi kind, twelve refusals in all, and
    // each refusal adds one counted error.
    for (int32_t number : {ServiceHistoryNumber, MultiHistoryNumber, 0, -5, 9999999, 100000000}) {
        EXPECT_FALSE(history.AddHistoryEntry(tHistoryKind::Contact, number, "x")) << number;
        EXPECT_FALSE(history.AddHistoryEntry(tHistoryKind::Multi, number, "x")) << number;
    }
    EXPECT_EQ(ws.Errors(8), 12);
    // A service message goes to the service file whatever number it names.
    EXPECT_TRUE(history.AddHistoryEntry(tHistoryKind::Service, 0, "service"));
    EXPECT_EQ(history.QueueLength(), 1u);
    history.FlushNow();
    const tHistoryRead read = history.ReadHistory(ServiceHistoryNumber, tHistoryMode::Last20);
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_EQ(read.records[0].sender, ServiceHistoryNumber);
}

TEST_F(HistoryStore, TextsAreCutAtTheLengthField)
{
    // Seventy thousand bytes exceed the 2-byte length field, so 65535 bytes are stored, padded to
    // 65536 after the 160-byte header and the 7-byte head.
    const QByteArray longest(70000, 'y');
    history.AddHistoryEntry(tHistoryKind::Contact, kContact, longest);
    history.FlushNow();
    const tHistoryRead read = history.ReadHistory(kContact, tHistoryMode::All);
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_EQ(read.records[0].text, longest.left(65535));
    EXPECT_EQ(ws.Bytes(kContact).size(), 160 + 7 + 65536);
}

TEST_F(HistoryStore, InvalidStoredTimeReadsAsNoDate)
{
    history.WriteHistoryEntry(tHistoryKind::Contact, kContact, "x", ws.clock.Now());
    QByteArray file = ws.Bytes(kContact);
    // Overwrites the packed time with month 13, which no date has, and leaves the rest of the
    // record intact.
    qToLittleEndian<int32_t>((2024 << 20) | (13 << 16) | (1 << 11), file.data() + 160);  // month 13
    ws.Put(kContact, file);
    const tHistoryRead read = history.ReadHistory(kContact, tHistoryMode::All);
    ASSERT_EQ(read.records.size(), 1u);
    // An impossible stored time does not fail the read; it reads back as this fixed early moment.
    EXPECT_EQ(read.records[0].time, QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    // Such a record is earlier than any start moment.
    EXPECT_TRUE(history.ReadHistory(kContact, tHistoryMode::FromMoment, 4, QDateTime(QDate(1900, 1, 1), QTime()))
                    .records.empty());
}

TEST_F(HistoryStore, FlushKeepsTheOrderAcrossFiles)
{
    // Odd n go to the contact and even n to the other contact, each followed by a service entry,
    // so the queue interleaves three files.
    for (int n = 1; n <= 6; ++n) {
        history.AddHistoryEntry(tHistoryKind::Contact, n % 2 ? kContact : kOther, "message " + QByteArray::number(n));
        history.AddHistoryEntry(tHistoryKind::Service, 0, "service " + QByteArray::number(n));
    }
    EXPECT_EQ(history.FlushNow(), 12);
    EXPECT_EQ(history.QueueLength(), 0u);
    EXPECT_EQ(history.SyncCount(), 3) << "one flush per file, not per record";
    // Each file's records still come back in the order they were queued.
    EXPECT_EQ(Texts(history.ReadHistory(kContact, tHistoryMode::All)),
              (QList<QByteArray>{"message 1", "message 3", "message 5"}));
    EXPECT_EQ(Texts(history.ReadHistory(kOther, tHistoryMode::All)),
              (QList<QByteArray>{"message 2", "message 4", "message 6"}));
    EXPECT_EQ(history.ReadHistory(ServiceHistoryNumber, tHistoryMode::All).records.size(), 6u);
}

TEST_F(HistoryStore, QueueIsBounded)
{
    // Fills the queue to exactly kMaxQueued. The next entry is refused and logged once, and after
    // a flush the queue accepts entries again.
    for (size_t n = 0; n < tHistory::kMaxQueued; ++n)
        ASSERT_TRUE(history.AddHistoryEntry(tHistoryKind::Contact, kContact, "x"));
    EXPECT_FALSE(history.AddHistoryEntry(tHistoryKind::Contact, kContact, "one too many"));
    EXPECT_EQ(history.QueueLength(), tHistory::kMaxQueued);
    EXPECT_EQ(ws.Errors(8), 1);
    EXPECT_EQ(history.FlushNow(), int(tHistory::kMaxQueued));
    EXPECT_TRUE(history.AddHistoryEntry(tHistoryKind::Contact, kContact, "room again"));
}

TEST_F(HistoryStore, FileInUseDelaysTheWriteAndTheRead)
{
    history.AddHistoryEntry(tHistoryKind::Contact, kContact, "first");
    history.FlushNow();
    history.AddHistoryEntry(tHistoryKind::Contact, kContact, "second");
    {
        // Another open file of this very process holds the lock, as the
        // viewer or another program would.
        tHistoryFile holder;
        // Opening for Write takes the file's lock even inside this process. The flush then writes
        // nothing and keeps the entry, and a read or delete reports InUse.
        ASSERT_EQ(holder.Open(ws.File(kContact), tHistoryFile::tAccess::Write), tHistoryStatus::Ok);
        EXPECT_EQ(history.FlushNow(), 0);
        EXPECT_EQ(history.QueueLength(), 1u);
        EXPECT_EQ(history.ReadHistory(kContact, tHistoryMode::All).status, tHistoryStatus::InUse);
        EXPECT_EQ(history.DeleteHistory(kContact), tHistoryStatus::InUse);
    }
    EXPECT_EQ(ws.Errors(8), 0);  // in use is no failure
    // Once the holder leaves scope the lock is free, and the queued entry is appended after the
    // earlier one.
    history.FlushNow();
    EXPECT_EQ(history.QueueLength(), 0u);
    EXPECT_EQ(Texts(history.ReadHistory(kContact, tHistoryMode::All)), (QList<QByteArray>{"first", "second"}));
}

TEST_F(HistoryStore, DepartureWritesTheQueueBeforeDiscardingIt)
{
    history.AddHistoryEntry(tHistoryKind::Contact, kContact, "acknowledged");
    history.AddHistoryEntry(tHistoryKind::Own, kOther, "sent");
    // Without a wait argument, FlushAtExit writes both queued entries to their two files and
    // empties the queue.
    EXPECT_EQ(history.FlushAtExit(), 2);
    EXPECT_EQ(history.QueueLength(), 0u);
    EXPECT_EQ(Texts(history.ReadHistory(kContact, tHistoryMode::All)), QList<QByteArray>{"acknowledged"});

    // A file held for a moment is waited for ...
    auto holder = std::make_unique<tHistoryFile>();
    // A Read open also holds the lock against the flush.
    ASSERT_EQ(holder->Open(ws.File(kContact), tHistoryFile::tAccess::Read), tHistoryStatus::Ok);
    history.AddHistoryEntry(tHistoryKind::Contact, kContact, "late");
    // The thread releases the holder after 100 ms, well within the 5000 ms allowed, so the entry
    // is written once the lock is gone.
    std::thread release([&holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        holder.reset();
    });
    EXPECT_EQ(history.FlushAtExit(5000), 1);
    release.join();
    EXPECT_EQ(Texts(history.ReadHistory(kContact, tHistoryMode::All)), (QList<QByteArray>{"acknowledged", "late"}));

    // ... but not for ever: what is left after the wait is dropped and logged.
    tHistoryFile stuck;
    ASSERT_EQ(stuck.Open(ws.File(kOther), tHistoryFile::tAccess::Read), tHistoryStatus::Ok);
    history.AddHistoryEntry(tHistoryKind::Contact, kOther, "lost");
    // With 50 ms allowed and the lock never released, nothing is written, the queue is emptied
    // anyway, and one error is logged.
    EXPECT_EQ(history.FlushAtExit(50), 0);
    EXPECT_EQ(history.QueueLength(), 0u);
    EXPECT_EQ(ws.Errors(8), 1);
}

TEST_F(HistoryStore, WhatCannotBeWrittenIsNeverWrittenOffAndTheUserIsToldOnce)
{
    // A regular file where the History folder should be: nothing can be
    // written.
    QDir(ws.folders.HistoryFolder(kOwn)).removeRecursively();
    // A regular file with the History folder's name makes every open under that folder fail.
    QFile(ws.folders.HistoryFolder(kOwn)).open(QIODevice::WriteOnly);
    // The name callback gives the contact's display name, which the warning dialog shows.
    history.SetNameOf([](int32_t uid) { return uid == kContact ? QStringLiteral("Вася") : QString(); });

    QList<bool> own, received;
    // The own entry and the received message each take a callback that reports whether the record
    // reached the disk.
    ASSERT_TRUE(history.AddHistoryEntry(tHistoryKind::Own, kContact, "sent", {}, [&](bool ok) { own << ok; }));
    ASSERT_TRUE(history.StoreReceived(kContact, "arrived", ws.clock.Now(), [&](bool ok) { received << ok; }));
    for (int tries = 0; tries < 100; ++tries) EXPECT_EQ(history.FlushNow(), 0);
    EXPECT_TRUE(ws.frontend.dialogs.empty()) << "not inside the write";
    // The warning is posted to the event loop rather than shown during the flush, so it appears
    // only after events are processed.
    QCoreApplication::processEvents();
    // The contact's message is given up at once, unacknowledged, so that its
    // sender sends it again; the own one waits for the disk, however long.
    EXPECT_EQ(received, QList<bool>{false});
    EXPECT_TRUE(own.isEmpty());
    // Only the own entry stays queued; the received message was dropped.
    EXPECT_EQ(history.QueueLength(), 1u);
    EXPECT_TRUE(history.WriteFailed());
    ASSERT_EQ(ws.frontend.dialogs.size(), 1u);
    // The warning names the contact in quotes on a line of its own, using the answer from
    // SetNameOf.
    EXPECT_TRUE(ws.frontend.dialogs[0].text.contains(QStringLiteral("\r\n'Вася'\r\n")));
    EXPECT_EQ(ws.frontend.dialogs[0].kind, tDialogKind::Warning);
    // A failing disk does not close the queue: new entries are still accepted.
    EXPECT_TRUE(history.AddHistoryEntry(tHistoryKind::Contact, kContact, "still taken"));

    // The folder comes back: what was kept is written, in order.
    QFile::remove(ws.folders.HistoryFolder(kOwn));
    // With the blocking file gone, the flush writes the kept own entry and the new one in queue
    // order.
    EXPECT_EQ(history.FlushNow(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(own, QList<bool>{true});
    EXPECT_EQ(Texts(history.ReadHistory(kContact, tHistoryMode::All)), (QList<QByteArray>{"sent", "still taken"}));
    EXPECT_EQ(ws.frontend.dialogs.size(), 1u) << "told once";
}

TEST_F(HistoryStore, TheWriterStoresABurstWithOneFlushAndAnswersOnTheMainThread)
{
    // StartWriter runs the flushes on a separate thread.
    history.StartWriter();
    constexpr int kBurst = 200;
    int stored = 0;
    bool onMainThread = true;
    {
        // The file is held while the burst comes, so that it is all queued
        // when the writer gets the file: one append, one flush.
        tHistoryFile holder;
        ASSERT_EQ(holder.Open(ws.File(kContact), tHistoryFile::tAccess::Write), tHistoryStatus::Ok);
        // While the holder keeps the lock the writer cannot append, so all 200 messages gather in
        // the queue.
        for (int n = 1; n <= kBurst; ++n)
            ASSERT_TRUE(
                history.StoreReceived(kContact, "message " + QByteArray::number(n), ws.clock.Now(), [&](bool ok) {
                    stored += ok;
                    // Each callback counts a success and records whether it ran on the
                    // application's main thread.
                    onMainThread &= QThread::currentThread() == QCoreApplication::instance()->thread();
                }));
    }
    // The callbacks can only finish after the lock is released at the end of the block above, so
    // the test polls until all of them have run.
    ASSERT_TRUE(test::WaitFor([&] { return stored == kBurst; }));
    EXPECT_TRUE(onMainThread);
    // A try of the writer between two records of the burst may split it once.
    EXPECT_LE(history.SyncCount(), 2);
    EXPECT_EQ(Texts(history.ReadHistory(kContact, tHistoryMode::All)), Numbered(1, kBurst));
}

TEST_F(HistoryStore, ShortFilesAreDeletedOnReading)
{
    // Each size is shorter than a header plus the smallest record, 160 + 7 + 16 = 183 bytes. The
    // read treats such a file as empty, returns Ok and deletes it.
    for (int size : {0, 100, 160, 182}) {
        ws.Put(kContact, QByteArray(size, '\0'));
        const tHistoryRead read = history.ReadHistory(kContact, tHistoryMode::Last20);
        EXPECT_EQ(read.status, tHistoryStatus::Ok) << size;
        EXPECT_TRUE(read.records.empty()) << size;
        EXPECT_FALSE(QFile::exists(ws.File(kContact))) << size;
    }
    // With the file deleted, the same contact now reads as Missing.
    EXPECT_EQ(history.ReadHistory(kContact, tHistoryMode::All).status, tHistoryStatus::Missing);
}

TEST_F(HistoryStore, DeleteContactFilesRemovesHistoryAndPhotos)
{
    history.WriteHistoryEntry(tHistoryKind::Contact, kContact, "x", ws.clock.Now());
    QDir().mkpath(ws.folders.PhotoFolder(kOwn));
    // Photos sit in the owner's photo folder, named by the contact number plus an extension.
    const QString photo = ws.folders.PhotoFolder(kOwn) + u'/' + QString::number(kContact);
    for (const char* extension : {".gif", ".jpeg"}) QFile(photo + QLatin1String(extension)).open(QIODevice::WriteOnly);
    QFile(ws.folders.PhotoFolder(kOwn) + u'/' + QString::number(kOther) + QStringLiteral(".gif"))
        .open(QIODevice::WriteOnly);
    // DeleteContactFiles removes the contact's history file and its photos with both extensions,
    // and leaves another contact's photo in place.
    history.DeleteContactFiles(kContact);
    EXPECT_FALSE(QFile::exists(ws.File(kContact)));
    EXPECT_FALSE(QFile::exists(photo + QStringLiteral(".gif")));
    EXPECT_FALSE(QFile::exists(photo + QStringLiteral(".jpeg")));
    EXPECT_TRUE(QFile::exists(ws.folders.PhotoFolder(kOwn) + u'/' + QString::number(kOther) + QStringLiteral(".gif")));
}
