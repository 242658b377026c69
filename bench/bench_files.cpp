// File transfer between two workstations over loopback, beside the raw
// TCP copy of the same bytes in the same run: one large file that travels
// in parts (2 GiB by default), and ten thousand small files in one offer
// beside tar through nc. The transfer is timed from WaitingFile to the
// receiver's completion; processor time counts both ends, as the nc figure
// counts both nc processes. Files go to a temporary folder (TMPDIR) and are
// deleted afterwards.
//
//   bench_files [--size MiB] [--files N] [--rounds N]
#include "support/BenchSupport.h"

#include <sys/resource.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

using namespace kestrava;
using namespace kestrava::bench;

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double CpuSeconds(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Resident memory now, in MiB.
double ResidentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ')[0].toDouble() / 1024;
    return 0;
}

// Samples the resident memory every 10 ms while it lives.
class tMemoryMeter : public QObject {
public:
    tMemoryMeter()
    {
        connect(&timer_, &QTimer::timeout, this, [this] { peak_ = std::max(peak_, ResidentMiB()); });
        timer_.start(10);
    }
    double PeakMiB() const { return peak_; }

private:
    QTimer timer_;
    double peak_ = ResidentMiB();
};

void WriteFile(const QString& path, qint64 size)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    std::mt19937 random(7);
    QByteArray block(int(std::min<qint64>(size, 1 << 20)), Qt::Uninitialized);
    for (char& b : block) b = char(random());
    for (qint64 left = size; left > 0; left -= block.size()) {
        // Every block differs a little, so that a misplaced block shows.
        std::memcpy(block.data(), &left, std::min(sizeof left, size_t(block.size())));
        file.write(block.constData(), std::min<qint64>(left, block.size()));
    }
    // On disk before any timing starts: otherwise its write-back competes
    // with whichever transfer runs first.
    file.flush();
    ::fsync(file.handle());
}

struct tReference {
    double seconds = 0;
    double cpu = 0;
};

// A shell pipeline pair through nc on 127.0.0.4: the receiving side listens
// first, the sending side runs once it does; timed until both ended.
tReference RunNc(const QString& receive, const QString& send, uint16_t port)
{
    const QString portText = QString::number(port);
    ::sync();  // each run starts without the write-back of the one before
    const double cpuBefore = CpuSeconds(RUSAGE_CHILDREN);
    QProcess receiver, sender;
    receiver.start(QStringLiteral("sh"), {QStringLiteral("-c"), receive.arg(portText)});
    receiver.waitForStarted();
    QThread::msleep(300);  // until it listens
    QElapsedTimer elapsed;
    elapsed.start();
    sender.start(QStringLiteral("sh"), {QStringLiteral("-c"), send.arg(portText)});
    sender.waitForFinished(-1);
    receiver.waitForFinished(-1);
    return {elapsed.nsecsElapsed() / 1e9, CpuSeconds(RUSAGE_CHILDREN) - cpuBefore};
}

struct tRun {
    double seconds = 0;
    double cpu = 0;
    double stallMs = 0;
    double peakMiB = 0;
    bool ok = false;
};

// Offers the paths from a to b (which receives automatically) and times the
// transfer from WaitingFile to b's completion.
tRun Transfer(tWorkstation& a, tWorkstation& b, const QStringList& paths)
{
    tRun run;
    QElapsedTimer elapsed;
    double cpuBefore = 0;
    bool done = false;
    auto started =
        QObject::connect(&b.session->Files(), &tFileTransfers::receiveStateChanged, [&](int32_t, tReceiveState state) {
            if (state == tReceiveState::Receiving) {
                elapsed.start();
                cpuBefore = CpuSeconds(RUSAGE_SELF);
            }
            if (!IsRunning(state)) {
                run.seconds = elapsed.nsecsElapsed() / 1e9;
                run.cpu = CpuSeconds(RUSAGE_SELF) - cpuBefore;
                run.ok = state == tReceiveState::Completed;
                done = true;
            }
        });
    ::sync();  // each run starts without the write-back of the one before
    tMemoryMeter memory;
    tBusyMeter busy;
    a.session->Files().OfferFiles(b.Uid(), paths);
    WaitFor([&] { return done; }, 3600000);
    QObject::disconnect(started);
    run.stallMs = busy.LongestMs();
    run.peakMiB = memory.PeakMiB();
    WaitFor([&] { return a.session->Files().Sending().state != tSendState::Sending; }, 60000);
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    qint64 sizeMiB = 2048;
    int fileCount = 10000;
    int rounds = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size") == 0) sizeMiB = std::atoll(argv[i + 1]);
        if (std::strcmp(argv[i], "--files") == 0) fileCount = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    const uint16_t port = test::FreeLoopbackPort(4);
    tWorkstation a({.host = 2, .port = port});
    tWorkstation b({.host = 3, .port = port});
    for (tWorkstation* w : {&a, &b}) {
        tSettings& settings = w->session->Settings();
        settings.AutoScan = false;
        settings.ReScan = 0;
        settings.StartIP = QStringLiteral("0.0.0.1");
        settings.FinishIP = QStringLiteral("0.0.0.0");
        w->session->Start();
    }
    for (auto [from, to] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        tContacts& contacts = from->session->Contacts();
        const int index = contacts.PlaceContact(to->Uid(), "peer", "Office", to->address, true, "General").index;
        contacts.SetStatus(index, tStatusesOnline::Online);
    }
    tContactSettings automatic = b.session->ContactSettings().Settings(a.Uid());
    automatic.AutoReceiveFiles = true;
    b.session->ContactSettings().Save(a.Uid(), automatic);
    const QString received = b.session->Files().ReceivedFilesFolder(a.Uid());

    QTemporaryDir work;
    std::printf("files in %s; resident memory at the start %.1f MiB\n", qPrintable(work.path()), ResidentMiB());

    // Memory must not grow with the size: a file an eighth as large first.
    {
        const QString small = work.filePath(QStringLiteral("small.bin"));
        WriteFile(small, (sizeMiB << 20) / 8);
        const tRun run = Transfer(a, b, {small});
        QFile::remove(received + QStringLiteral("small.bin"));
        QFile::remove(small);
        std::printf("\n%lld MiB file (%s)\n", sizeMiB / 8, run.ok ? "arrived" : "FAILED");
        Report("resident memory, peak during the transfer", run.peakMiB, "MiB");
    }

    {
        // The disk's pace varies from one run to the next, so our transfer
        // and nc take turns and each is judged by its median round.
        const QString big = work.filePath(QStringLiteral("big.bin"));
        const qint64 size = sizeMiB << 20;
        WriteFile(big, size);
        const double gib = double(size) / (1 << 30);
        std::vector<double> ours, oursCpu, nc, ncCpu;
        double stallMs = 0, peakMiB = 0;
        bool same = true;
        for (int round = 0; round < rounds; ++round) {
            const tRun run = Transfer(a, b, {big});
            same = same && run.ok && QFileInfo(received + QStringLiteral("big.bin")).size() == size;
            QFile::remove(received + QStringLiteral("big.bin"));
            ours.push_back(run.seconds);
            oursCpu.push_back(run.cpu);
            stallMs = std::max(stallMs, run.stallMs);
            peakMiB = std::max(peakMiB, run.peakMiB);
            const tReference copy =
                RunNc(QStringLiteral("nc -l 127.0.0.4 %1 > ") + work.filePath(QStringLiteral("nc.bin")),
                      QStringLiteral("nc -N -s 127.0.0.5 127.0.0.4 %1 < ") + big, port);
            QFile::remove(work.filePath(QStringLiteral("nc.bin")));
            nc.push_back(copy.seconds);
            ncCpu.push_back(copy.cpu);
            std::printf("round %d: transfer %.1f MiB/s, nc %.1f MiB/s, longest stall %.1f ms\n", round + 1,
                        double(sizeMiB) / run.seconds, double(sizeMiB) / copy.seconds, run.stallMs);
        }
        QFile::remove(big);
        std::printf("\n%lld MiB file, median of %d rounds (%s)\n", sizeMiB, rounds, same ? "arrived whole" : "FAILED");
        Report("transfer: MiB/s, WaitingFile to completion", double(sizeMiB) / Median(ours), "MiB/s");
        Report("nc | nc: MiB/s", double(sizeMiB) / Median(nc), "MiB/s");
        Report("ratio to nc (at least 0.9)", Median(nc) / Median(ours), "");
        Report("transfer: processor seconds per GiB, both ends", Median(oursCpu) / gib, "s");
        Report("nc | nc: processor seconds per GiB, both ends", Median(ncCpu) / gib, "s");
        Report("resident memory, peak during the transfers", peakMiB, "MiB");
        Report("longest main-thread stall, all rounds (at most 20)", stallMs, "ms");
    }

    if (fileCount > 0) {  // --files 0 measures the large file alone
        const QString source = work.filePath(QStringLiteral("many"));
        QDir().mkpath(source);
        QStringList paths;
        for (int i = 0; i < fileCount; ++i) {
            paths << source + QStringLiteral("/f%1.dat").arg(i, 5, 10, QChar(u'0'));
            WriteFile(paths.back(), 1024);
        }
        const tRun ours = Transfer(a, b, paths);
        int arrived = 0;
        for (const QString& path : QDir(received).entryList(QDir::Files))
            arrived += path.endsWith(QLatin1String(".dat"));
        QDir(received).removeRecursively();
        const QString target = work.filePath(QStringLiteral("untarred"));
        QDir().mkpath(target);
        const tReference tar = RunNc(
            QStringLiteral("nc -l 127.0.0.4 %1 | tar -C ") + target + QStringLiteral(" -xf -"),
            QStringLiteral("tar -C ") + source + QStringLiteral(" -cf - . | nc -N -s 127.0.0.5 127.0.0.4 %1"), port);
        std::printf("\n%d files of 1 KiB in one offer (%d arrived)\n", fileCount, arrived);
        Report("transfer: files per second, WaitingFile to completion", fileCount / ours.seconds, "files/s");
        Report("tar | nc | tar: files per second", fileCount / tar.seconds, "files/s");
        Report("ratio to tar | nc | tar", tar.seconds / ours.seconds, "");
        Report("resident memory, peak during the transfer", ours.peakMiB, "MiB");
        Report("longest main-thread stall (at most 20)", ours.stallMs, "ms");
    }
    return 0;
}
