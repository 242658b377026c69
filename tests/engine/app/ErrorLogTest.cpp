/*
 * Checks the per-user error and trace logs against a fake clock. Each error appends a timestamped,
 * numbered line; a failed append goes to the service sink instead; traces are written only once
 * enabled. The fixture gathers sink messages in a list guarded by a mutex, because the last test
 * logs from several threads at once.
 */
#include "app/ErrorLog.h"
#include "base/Clock.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <mutex>
#include <thread>
#include <vector>

using namespace kestrava;

namespace {

class ErrorLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        log.SetServiceSink([this](const QString& text) {
            std::lock_guard lock(mutex);
            posted << text;
        });
    }

    QByteArray Read(const QString& name) const
    {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QStringList Posted()
    {
        std::lock_guard lock(mutex);
        return posted;
    }

    // Declared before log, as the clock is, so that both exist when log is built from them.
    QTemporaryDir dir;
    tFakeClock clock{QDateTime(QDate(2026, 3, 5), QTime(7, 4, 9))};
    tErrorLog log{clock, dir.filePath(QStringLiteral("12345678.err")), dir.filePath(QStringLiteral("12345678.log"))};
    std::mutex mutex;
    QStringList posted;
};

}  // namespace

TEST_F(ErrorLogTest, AppendsDatedNumberedLines)
{
    log.ErrorLog(17);
    clock.Set(QDateTime(QDate(2026, 11, 25), QTime(21, 30, 0)));
    log.ErrorLog(202);
    // The day has no leading zero, while the month and the time fields keep theirs, and every line
    // ends in CR LF.
    EXPECT_EQ(Read(QStringLiteral("12345678.err")), "5/03/2026 07:04:09 #17\r\n25/11/2026 21:30:00 #202\r\n");
    EXPECT_TRUE(Posted().isEmpty());
}

TEST_F(ErrorLogTest, UnwritableFileGivesTheServiceMessageInstead)
{
    // A folder in the file's place cannot be appended to, even by root.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("12345678.err")));
    // The first failure does not stop the second from being reported; each message carries its own
    // error number.
    log.ErrorLog(5);
    log.ErrorLog(13);
    EXPECT_EQ(Posted(), (QStringList{QStringLiteral("Сообщите программисту об ошибке №5"),
                                     QStringLiteral("Сообщите программисту об ошибке №13")}));
}

TEST_F(ErrorLogTest, DeveloperWorkstationAlsoShowsEachError)
{
    log.SetDeveloperWorkstation(true);
    // On a developer workstation the line is still written, and the error also goes to the sink.
    log.ErrorLog(8);
    EXPECT_EQ(Read(QStringLiteral("12345678.err")), "5/03/2026 07:04:09 #8\r\n");
    EXPECT_EQ(Posted(), QStringList{QStringLiteral("Ошибка №8")});
}

TEST_F(ErrorLogTest, TraceOnlyWhenEnabledInWindows1251)
{
    log.TraceLog(QStringLiteral("1"));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("12345678.log"))));
    log.SetTraceEnabled(true);
    log.TraceLog(QStringLiteral("9/1"));
    log.TraceLog(QStringLiteral("Выход"));
    // The five-letter Cyrillic word comes out as five single bytes, one per letter, not as UTF-8.
    EXPECT_EQ(Read(QStringLiteral("12345678.log")),
              "5/03/2026 07:04:09 9/1\r\n5/03/2026 07:04:09 \xC2\xFB\xF5\xEE\xE4\r\n");
}

TEST_F(ErrorLogTest, ManyThreadsAtOnceLoseNoLine)
{
    constexpr int kThreads = 8, kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < kEach; ++i) log.ErrorLog(t * 1000 + i);
        });
    for (std::thread& thread : threads) thread.join();

    // 8 threads of 200 calls give 1600 lines; splitting on LF leaves one empty piece after the
    // last line end, hence 1601.
    const QList<QByteArray> lines = Read(QStringLiteral("12345678.err")).split('\n');
    ASSERT_EQ(lines.size(), kThreads * kEach + 1);  // and the empty rest after the last line end
    std::vector<bool> seen(kThreads * 1000);
    for (int i = 0; i < kThreads * kEach; ++i) {
        ASSERT_TRUE(lines[i].startsWith("5/03/2026 07:04:09 #") && lines[i].endsWith('\r')) << lines[i].constData();
        // mid(20) skips the 20-byte stamp and the #, and chopped(1) drops the CR. A line ending
        // #3017 therefore marks call 17 of thread 3 as seen.
        seen[lines[i].mid(20).chopped(1).toInt()] = true;
    }
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i) EXPECT_TRUE(seen[t * 1000 + i]) << t * 1000 + i;
    EXPECT_TRUE(Posted().isEmpty());
}
