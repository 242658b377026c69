// The history reader, index, search and writer on arbitrary file contents.
// The first byte chooses the file kind and the message window's count; the
// rest is the file. Besides not crashing, these must hold for any file:
// - the message window's records are the newest of the last twenty;
// - the viewer's pages are exactly the records a full read gives;
// - an append keeps every record a full read gave, adds the new one after
//   them, and leaves a header that lists the newest records.
#include "app/ErrorLog.h"
#include "app/Frontend.h"
#include "base/Clock.h"
#include "messaging/History.h"
#include "messaging/HistoryBrowser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

using namespace kestrava;

namespace {

constexpr int32_t kOwnUid = 12345678;
constexpr int32_t kContact = 23456789;

void Require(bool condition)
{
    if (!condition) std::abort();
}

struct tWorld {
    QTemporaryDir dir;
    tFolders folders{QString(), dir.path()};
    tFakeClock clock{QDateTime(QDate(2024, 5, 17), QTime(12, 34, 56))};
    tErrorLog log{clock, dir.filePath(QStringLiteral("fuzz.err")), dir.filePath(QStringLiteral("fuzz.log"))};
    tFrontend frontend;
    tWorld() { QDir().mkpath(folders.HistoryFolder(kOwnUid)); }
};

tWorld& World()
{
    static tWorld world;
    return world;
}

QList<QByteArray> Texts(const std::vector<tHistoryRecord>& records)
{
    QList<QByteArray> texts;
    for (const tHistoryRecord& record : records) texts << record.text + (record.own ? "<own>" : "");
    return texts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    tWorld& world = World();
    const bool multi = data[0] & 1;
    const int window = (data[0] >> 1) & 31;
    const int32_t number = multi ? MultiHistoryNumber : kContact;
    tHistory history(world.folders, kOwnUid, "FuzzKey123456789", world.clock, world.log, world.frontend);
    {
        QFile file(history.FilePath(number));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }

    const tHistoryRead all = history.ReadHistory(number, tHistoryMode::All);
    Require(all.status != tHistoryStatus::Failed && all.status != tHistoryStatus::InUse);
    const tHistoryRead last = history.ReadHistory(number, tHistoryMode::Last20);
    Require(last.records.size() <= 20);
    const tHistoryRead windowed = history.ReadHistory(number, tHistoryMode::MessageWindow, window);
    Require(windowed.records.size() == std::min<size_t>(std::min(window, 20), last.records.size()));
    Require(Texts(windowed.records) == Texts(last.records).mid(last.records.size() - windowed.records.size()));
    const QDateTime moment(QDate(2024, 1, 1), QTime(0, 0));
    for (const tHistoryRecord& record : history.ReadHistory(number, tHistoryMode::FromMoment, 4, moment).records)
        Require(record.time >= moment);

    tHistoryBrowser browser(history);
    browser.Load(number, tHistoryMode::All);
    Require(browser.Count() == int(all.records.size()));
    Require(Texts(browser.Records(0, browser.Count())) == Texts(all.records));
    tHistorySearch search(history.Key());
    tHistoryIndex index;
    index.Update(history.FilePath(number), multi);
    const QByteArray needle(reinterpret_cast<const char*>(data), int(std::min<size_t>(size, 3)));
    const tSearchInput input{history.FilePath(number), multi, index.Generation(), index.Records(), nullptr};
    const tFindHit hit = search.Find(input, {needle, bool(data[0] & 64), bool(data[0] & 128), false}, {1 << 30, 0});
    Require(!hit.found || (hit.record >= 0 && hit.record < int(all.records.size())));

    Require(history.WriteHistoryEntry(tHistoryKind::Contact, number, "appended", world.clock.Now()));
    const tHistoryRead after = history.ReadHistory(number, tHistoryMode::All);
    Require(Texts(after.records) == Texts(all.records) + QList<QByteArray>{"appended"});
    const QList<QByteArray> newest = Texts(after.records).mid(std::max<qsizetype>(0, after.records.size() - 20));
    Require(Texts(history.ReadHistory(number, tHistoryMode::Last20).records) == newest);
    return 0;
}
