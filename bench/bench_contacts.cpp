// The contacts file and the list: loading 2,000 and 20,000 contacts, saving
// 2,000 with the flush to the disk, rebuilding 2,000 rows, and a burst of
// 2,000 Welcomes handed to the main thread as listener threads hand lines over.
// Targets: 10 ms, 100 ms, 50 ms, 2 ms, and 1 s of main-thread work in all.
#include "contacts/ArrivalText.h"
#include "contacts/ContactsFile.h"
#include "support/BenchSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <time.h>

using namespace kestrava;

namespace {

constexpr int32_t kOwnUid = 55500001;

// One user with a table of `count` contacts in groups of 40, written to disk.
struct tBenchUser {
    explicit tBenchUser(int count)
        : folders(QStringLiteral("/p"), dir.path()),
          clock(QDateTime(QDate(2026, 3, 10), QTime(10, 20))),
          list(table),
          file(list, folders, kOwnUid, settings, clock, frontend)
    {
        QDir().mkpath(folders.UserFolder(kOwnUid));
        for (int i = 0; i < count; ++i) {
            const int index =
                table
                    .PlaceContact(
                        20000000 + i, "Сотрудник " + QByteArray::number(i), "Отдел " + QByteArray::number(i / 40),
                        "10.1." + QByteArray::number(i / 250) + "." + QByteArray::number(i % 250 + 2), true, "General")
                    .index;
            tContact& c = table.ContactTable[size_t(index)];
            c.CompName = "pc-" + QByteArray::number(i);
            c.NetGroup = "OFFICE";
            c.LastSeen = ToDateTime(QDateTime(QDate(2026, 3, 1), QTime(9, 30)));
            if (i % 3 == 0) c.Nick = "Ник, " + QByteArray::number(i);
        }
        file.SaveContacts();
    }

    QTemporaryDir dir;
    tFolders folders;
    tSettings settings;
    tFakeClock clock;
    tFrontend frontend;
    tContactTable table;
    tContactList list;
    tContactsFile file;
};

void LoadContacts(benchmark::State& state)
{
    tBenchUser user(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(user.file.LoadContacts(false));
    if (user.table.ContactCount() != state.range(0)) state.SkipWithError("not every contact loaded");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(LoadContacts)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

void SaveContactsFlushed(benchmark::State& state)
{
    tBenchUser user(int(state.range(0)));
    for (auto _ : state)
        if (!user.file.SaveContacts()) state.SkipWithError("save failed");
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SaveContactsFlushed)->Arg(2000)->Unit(benchmark::kMillisecond);

void RebuildRows(benchmark::State& state)
{
    tBenchUser user(int(state.range(0)));
    for (auto _ : state) user.list.RebuildContactList();
    state.SetItemsProcessed(state.iterations() * user.list.RowCount());
}
BENCHMARK(RebuildRows)->Arg(2000)->Unit(benchmark::kMicrosecond);

double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// 2,000 strangers greet at once on top of 2,000 known contacts: sixteen
// threads, as sixteen listener threads would, each hand Welcomes to the main
// thread one after the other and wait for each; each places the contact, asks
// for the list and for a deferred save. Reported: the main thread's processor
// time from the first hand-over to the written file, and the rebuilds left
// after the merging.
void WelcomeBurst(benchmark::State& state)
{
    constexpr int kThreads = 16, kWelcomes = 2000;
    for (auto _ : state) {
        tBenchUser user(2000);
        user.list.RebuildContactList();
        const int rebuildsBefore = user.list.Rebuilds();
        QObject receiver;
        std::atomic<int> handed{0};
        std::vector<std::unique_ptr<QThread>> workers;
        for (int t = 0; t < kThreads; ++t)
            workers.emplace_back(QThread::create([&, t] {
                for (int i = t; i < kWelcomes; i += kThreads)
                    QMetaObject::invokeMethod(
                        &receiver,
                        [&, i] {
                            user.table.PlaceContact(
                                30000000 + i, ArrivalText("Гость\r\n" + QByteArray::number(i)),
                                ArrivalGroupName("Гости, " + QByteArray::number(i % 7)),
                                "10.2." + QByteArray::number(i / 250) + "." + QByteArray::number(i % 250 + 2), true,
                                "General");
                            user.list.RequestRebuild();
                            user.file.SaveSoon();
                            ++handed;
                        },
                        Qt::BlockingQueuedConnection);
            }));
        const double cpuStart = ThreadCpuMs();
        for (auto& worker : workers) worker->start();
        bench::WaitFor([&] { return handed == kWelcomes && !user.list.RebuildPending(); }, 60000);
        // The deferred save is part of the burst's work: run it now.
        if (!user.file.SaveContacts()) state.SkipWithError("save failed");
        const double cpuMs = ThreadCpuMs() - cpuStart;
        for (auto& worker : workers) worker->wait();
        state.SetIterationTime(cpuMs / 1e3);
        state.counters["main_thread_ms"] = cpuMs;
        state.counters["rebuilds"] = user.list.Rebuilds() - rebuildsBefore;
        if (user.table.ContactCount() != 2000 + kWelcomes) state.SkipWithError("not every Welcome placed");
    }
}
BENCHMARK(WelcomeBurst)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
