// The profile exchange: composing AboutUser with a 16 MiB big photo present,
// a small picture's round trip (NeedMiniPhoto to the stored file) on
// loopback, and the longest main-thread stall while fifty workstations with
// pictures greet one that then opens a window for each.
#include "base/Crc32.h"
#include "contacts/ProfilePictures.h"
#include "support/BenchSupport.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <cmath>

using namespace kestrava;
using namespace kestrava::bench;

namespace {

// A noisy PNG of about the given size (noise does not compress).
QByteArray NoisyPng(int bytes)
{
    // RGB888 has 3 bytes a pixel, so a square of side sqrt(bytes/3) holds about that many bytes;
    // for example, 102,400 bytes give a side of 184.
    const int side = int(std::sqrt(bytes / 3.0));
    QImage image(side, side, QImage::Format_RGB888);
    QRandomGenerator random(7);
    // side*3/4 32-bit words make about one row of pixel bytes; seed 7 gives the same image in
    // every run.
    for (int y = 0; y < side; ++y) random.fillRange(reinterpret_cast<quint32*>(image.scanLine(y)), side * 3 / 4);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Quality 0 asks Qt's PNG writer for its strongest compression, so the file size shows what
    // compression cannot remove.
    image.save(&buffer, "PNG", 0);
    return png;
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A write that fails is not reported; the later steps see a missing or short file.
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

void Greet(tWorkstation& from, tWorkstation& to)
{
    from.session->Outbox().SendNetMessage(tNetMessage::Welcome, tSendMode::Queued, tQueueId::Handshake, 0, 0, {},
                                          to.Address());
}

void ComposeWithBigPhoto(tWorkstation& a, int32_t receiver)
{
    // 16 MiB is 16,777,216 bytes, filled as 4,194,304 random 32-bit words from seed 3, so every
    // byte is set.
    QByteArray bytes(16 << 20, '\0');
    QRandomGenerator(3).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    Write(a.session->Profiles().OwnBigPhoto(), bytes);
    QElapsedTimer timer;
    timer.start();
    // The first call is timed on its own; the 20,000 calls after it are averaged, and both figures
    // are in microseconds.
    a.session->Profiles().AboutUserArgs(receiver);
    Report("AboutUser with a 16 MiB big photo: first (reads it)", timer.nsecsElapsed() / 1e3, "us");
    constexpr int kRounds = 20000;
    timer.restart();
    for (int i = 0; i < kRounds; ++i) a.session->Profiles().AboutUserArgs(receiver);
    Report("AboutUser with a 16 MiB big photo: cached, each", timer.nsecsElapsed() / 1e3 / kRounds, "us");
    // The hub's big photo is removed, so it does not carry over into the measurements that follow.
    QFile::remove(a.session->Profiles().OwnBigPhoto());
}

void RoundTrip(tWorkstation& a, tWorkstation& b, int bytes, const char* label)
{
    const QString source = a.dir.filePath("small.png");
    Write(source, NoisyPng(bytes));
    // A non-empty answer counts as a refusal, and the picture is reported with the value -1.
    if (!a.session->Profiles().SetOwnSmallPicture(source).isEmpty()) {
        Report(label, -1, "(picture refused)");
        return;
    }
    tContact& onB = b.session->Contacts().ContactTable[size_t(b.Find(a.Uid()))];
    // B's record of A gets the CRC of A's stored small picture.
    onB.MiniPhotoCRC = FileCrc32(a.session->Profiles().OwnSmallPicture());
    tWindow4Contact& window = *b.session->MessageWindows().WindowFor(a.Uid());
    constexpr int kRounds = 5;
    double total = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Every round deletes B's copy and signals the change, so each round starts with no stored
        // picture on B.
        RemovePicture(b.session->Folders().ContactSmallPhoto(b.Uid(), a.Uid()));
        window.PhotoChanged();
        bool stored = false;
        // The handler is connected anew in every round and disconnected after it, so handlers do
        // not pile up on the signal.
        QMetaObject::Connection c = QObject::connect(&b.session->Profiles(), &tProfiles::pictureStored,
                                                     [&](int32_t, bool, quint32, const QString&) { stored = true; });
        QElapsedTimer timer;
        timer.start();
        b.session->Profiles().RefreshContactPicture(window, false);
        if (!WaitFor([&] { return stored; }, 30000)) {
            Report(label, -1, "(NOT STORED)");
            return;
        }
        total += timer.nsecsElapsed() / 1e6;
        QObject::disconnect(c);
    }
    // The figure is the mean of the 5 rounds, in milliseconds.
    Report(label, total / kRounds, "ms");
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    constexpr int kPeers = 50;
    const uint16_t port = test::FreeLoopbackPort(2 + kPeers);
    std::vector<std::unique_ptr<tWorkstation>> stations;
    // Hosts 2 to 52 give 51 workstations: the hub first, then the 50 peers.
    for (int host = 2; host <= 2 + kPeers; ++host) {
        stations.push_back(std::make_unique<tWorkstation>(tWorkstation::tOptions{.host = host, .port = port}));
        stations.back()->session->Start();
    }
    tWorkstation& hub = *stations[0];
    tWorkstation& first = *stations[1];
    Greet(first, hub);
    WaitFor([&] { return hub.Find(first.Uid()) >= 0 && first.Find(hub.Uid()) >= 0; });

    ComposeWithBigPhoto(hub, first.Uid());
    RoundTrip(first, hub, 100 << 10, "NeedMiniPhoto -> stored, 100 KB picture");
    // (4 << 20) - (64 << 10) = 4,194,304 - 65,536 = 4,128,768 bytes, which is 64 KiB under 4 MiB.
    RoundTrip(first, hub, (4 << 20) - (64 << 10), "NeedMiniPhoto -> stored, 4 MiB picture");

    // Every peer has a small picture and a 1 MiB big photo.
    const QByteArray small = NoisyPng(20 << 10), big = NoisyPng(1 << 20);
    for (size_t i = 1; i < stations.size(); ++i) {
        tProfiles& profiles = stations[i]->session->Profiles();
        Write(stations[i]->dir.filePath("s.png"), small);
        Write(stations[i]->dir.filePath("b.png"), big);
        profiles.SetOwnSmallPicture(stations[i]->dir.filePath("s.png"));
        profiles.SetOwnBigPhoto(stations[i]->dir.filePath("b.png"));
    }
    // Counts every pictureStored signal from the hub, whichever peer the picture came from.
    int stored = 0;
    QObject::connect(&hub.session->Profiles(), &tProfiles::pictureStored, [&] { ++stored; });
    // Constructed just before the greetings, so the stall read at the end covers the burst and the
    // windows.
    tBusyMeter busy;
    QElapsedTimer elapsed;
    elapsed.start();
    for (size_t i = 1; i < stations.size(); ++i) Greet(*stations[i], hub);
    // The wait's result is not checked: if it times out, the run still opens the windows and waits
    // for the pictures.
    WaitFor(
        [&] {
            for (size_t i = 1; i < stations.size(); ++i) {
                const int index = hub.Find(stations[i]->Uid());
                if (index < 0 || !hub.session->Contacts().ContactTable[size_t(index)].MiniPhotoCRC) return false;
            }
            return true;
        },
        120000);
    // One window a turn, as a user's clicks open them: fifty in one turn
    // would be the benchmark's own stall, not the burst's.
    for (size_t i = 1; i < stations.size(); ++i) {
        hub.session->MessageWindows().OpenMessageWindow(stations[i]->Uid(), false);
        QCoreApplication::processEvents();
    }
    // kPeers-1 = 49 stored pictures end the wait, one fewer than the 50 peers greeted.
    const bool done = WaitFor([&] { return stored >= kPeers - 1; }, 120000);
    Report(done ? "50 peers with pictures: handshake and pictures, total" : "50 peers: NOT ALL STORED after",
           elapsed.elapsed(), "ms");
    Report("50 peers with pictures: longest main-thread stall", busy.LongestMs(), "ms");
    return done ? 0 : 1;
}
