// A writer killed with SIGKILL in the middle of a flood of appends leaves a
// file that reads back complete but for at most the last record, and the
// next writer goes on from there.
#include "messaging/History.h"
#include "support/HistoryWorkspace.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QElapsedTimer>
#include <QFileInfo>
#include <csignal>

using namespace kestrava;
using test::tHistoryWorkspace;

namespace {

constexpr int32_t kContact = tHistoryWorkspace::kContact;

QByteArray Message(int n)
{
    // Lengths vary so that records straddle block and page boundaries.
    return "flood " + QByteArray::number(n) + ' ' + QByteArray(n % 40, 'x');
}

// Appends numbered messages, each written at once, until killed.
[[noreturn]] void Flood(tHistoryWorkspace& ws, int first)
{
    test::tRecordingFrontend frontend;
    tHistory writer(ws.folders, tHistoryWorkspace::kOwnUid, tHistoryWorkspace::kKey, ws.clock, ws.log, frontend);
    for (int n = first;; ++n) writer.WriteHistoryEntry(tHistoryKind::Contact, kContact, Message(n), ws.clock.Now());
}

}  // namespace

TEST(HistoryCrash, KillDuringAFloodLosesAtMostTheLastRecord)
{
    tHistoryWorkspace ws;
    int expected = 0;
    for (int round = 0; round < 6; ++round) {
        const qint64 before = QFileInfo(ws.File(kContact)).size();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) Flood(ws, expected);

        // Let it write for a while (a varying amount), then kill it.
        QElapsedTimer waited;
        waited.start();
        while (QFileInfo(ws.File(kContact)).size() < before + 20000 * (round + 1) && waited.elapsed() < 20000)
            ::usleep(200);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        const tHistoryRead read = ws.history->ReadHistory(kContact, tHistoryMode::All);
        ASSERT_EQ(read.status, tHistoryStatus::Ok);
        ASSERT_GT(int(read.records.size()), expected) << "round " << round;
        for (int n = 0; n < int(read.records.size()); ++n)
            ASSERT_EQ(read.records[n].text, Message(n)) << "round " << round << " record " << n;
        expected = int(read.records.size());

        // The newest records agree with the full walk, whatever the header
        // held at the kill.
        const tHistoryRead last = ws.history->ReadHistory(kContact, tHistoryMode::Last20);
        ASSERT_EQ(last.records.size(), 20u);
        EXPECT_EQ(last.records.back().text, Message(expected - 1));
    }

    // The next append follows the last whole record.
    ASSERT_TRUE(ws.history->WriteHistoryEntry(tHistoryKind::Contact, kContact, Message(expected), ws.clock.Now()));
    const tHistoryRead read = ws.history->ReadHistory(kContact, tHistoryMode::All);
    ASSERT_EQ(int(read.records.size()), expected + 1);
    EXPECT_EQ(read.records.back().text, Message(expected));
}
