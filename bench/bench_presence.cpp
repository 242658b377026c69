// Twenty workstations, each its own process (the headless peer), start at
// once with a range that covers them all: how long until every one sees the
// nineteen others on-line. Then all quit at once: how long until each has
// seen the departure of every other that left before it.
#include "support/BenchSupport.h"

#include <QProcess>

#include <map>
#include <set>

using namespace kestrava;
using namespace kestrava::bench;

namespace {

constexpr int kPeers = 20;

// pending holds an unfinished output line between reads; the sets ignore repeated reports of the
// same UID.
struct tPeer {
    std::unique_ptr<QProcess> process;
    QByteArray pending;
    std::set<QByteArray> online;   // UIDs seen on-line
    std::set<QByteArray> offline;  // UIDs seen leaving
    bool left = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString peerProgram = QCoreApplication::applicationDirPath() + QStringLiteral("/kestrava-peer");
    QTemporaryDir root;
    const uint16_t port = test::FreeLoopbackPort(kPeers + 1);
    // The vector is sized once and never grows, so the &peer references captured by the handlers
    // below stay valid.
    std::vector<tPeer> peers(kPeers);
    for (int i = 0; i < kPeers; ++i) {
        tPeer& peer = peers[size_t(i)];
        peer.process = std::make_unique<QProcess>();
        QObject::connect(peer.process.get(), &QProcess::readyReadStandardOutput, [&peer] {
            peer.pending += peer.process->readAllStandardOutput();
            qsizetype lf;
            // Each complete line is cut off at its newline, and a trailing partial line stays in
            // pending until the next chunk arrives.
            while ((lf = peer.pending.indexOf('\n')) >= 0) {
                const QList<QByteArray> words = peer.pending.left(lf).split(' ');
                peer.pending.remove(0, lf + 1);
                // Only four-word "contact" lines count, with the UID in word 1 and the status name
                // in word 2.
                if (words.size() == 4 && words[0] == "contact") {
                    // An unrecognised name is treated as Offline by value_or, so it is not counted
                    // on-line, but it is also not a departure: only the exact word "Offline" adds
                    // to offline.
                    if (IsOnlineStatus(StatusFromName(words[2]).value_or(tStatusesOnline::Offline)))
                        peer.online.insert(words[1]);
                    else if (words[2] == "Offline")
                        peer.offline.insert(words[1]);
                }
                if (words.value(0) == "bye") peer.left = true;
            }
        });
        peer.process->start(peerProgram,
                            {QStringLiteral("--address"), QString::fromLatin1(Host(2 + i)), QStringLiteral("--port"),
                             QString::number(port), QStringLiteral("--data"), root.path(), QStringLiteral("--uid"),
                             QString::number(20000000 + i), QStringLiteral("--scan"),
                             QStringLiteral("127.0.0.2-127.0.0.%1").arg(1 + kPeers)});
    }
    QElapsedTimer elapsed;
    elapsed.start();
    const bool met = WaitFor(
        [&] {
            for (const tPeer& peer : peers)
                if (peer.online.size() < size_t(kPeers - 1)) return false;
            return true;
        },
        120000);
    Report(met ? "20 start at once: every one sees the 19 others on-line" : "20 start at once: NOT MET after",
           elapsed.elapsed(), "ms");

    elapsed.restart();
    // Every quit is written before the wait begins, so the twenty departures overlap.
    for (tPeer& peer : peers) peer.process->write("quit\n");
    const bool seen = WaitFor(
        [&] {
            for (const tPeer& peer : peers)
                if (!peer.left) return false;
            return true;
        },
        120000);
    Report(seen ? "20 quit at once: every process has left" : "20 quit at once: NOT ALL LEFT after", elapsed.elapsed(),
           "ms");
    // Starts above any possible count, so the minimum over the peers replaces it.
    size_t fewest = kPeers;
    for (const tPeer& peer : peers) fewest = std::min(fewest, peer.offline.size());
    Report("20 quit at once: fewest departures a peer saw before leaving", double(fewest), "of 19");
    for (tPeer& peer : peers) peer.process->waitForFinished(20000);
    // The status is 1 only if either wait timed out; the departure count does not affect it.
    return met && seen ? 0 : 1;
}
