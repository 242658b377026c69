// The address scan against silent and answering ranges, beside fping on the
// same silent range. Silent addresses must not leave this machine: run it
// through bench/scan.sh, which makes a network namespace whose loopback
// drops everything sent to 127.1.0.0/16.
#include "support/BenchSupport.h"

#include <QProcess>

using namespace kestrava;
using namespace kestrava::bench;

namespace {

double TimeScan(tSession& s, const QByteArray& first, const QByteArray& last, int pingTime)
{
    // The handshake queue is cleared, so greetings left over from an earlier scan do not add to
    // this one.
    s.Outbox().Shared().HandshakeQueue.Clear();
    bool finished = false;
    // Connected before StartScan is called, so a scan that finishes at once still sets finished.
    const auto done = QObject::connect(&s.Scanner(), &tScanner::scanFinished, [&] { finished = true; });
    QElapsedTimer elapsed;
    elapsed.start();
    s.Scanner().StartScan(first, last, pingTime, 70);
    // The wait's result is not checked: a scan that never finishes reports about 600,000 ms.
    WaitFor([&] { return finished; }, 600000);
    QObject::disconnect(done);
    return elapsed.elapsed();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The silent ranges are measured only when the program gets --in-namespace.
    const bool silentRangeReady = app.arguments().contains(QStringLiteral("--in-namespace"));
    const uint16_t port = test::FreeLoopbackPort(3);

    // Each probe kind gets a fresh workstation, with the detected kind first and TcpConnect
    // second.
    for (tProbeKind kind : {DetectProbeKind(), tProbeKind::TcpConnect}) {
        tWorkstation station({.host = 2, .port = port, .probeKind = kind});
        tSession& s = *station.session;
        std::printf("-- probing with %s\n", ProbeKindName(kind));
        if (silentRangeReady) {
            Report("253 silent addresses, PingTime 1000 (design: about 4000)",
                   TimeScan(s, "127.1.0.1", "127.1.0.253", 1000), "ms");
        }
        // 253 answering addresses on loopback; nothing listens there, so
        // every greeting is one refused connection.
        s.Start();
        // The start-up scan has to end before the timed scan starts.
        WaitFor([&] { return !s.Scanner().ScanRunning(); }, 60000);  // the start-up scan of an empty range
        QElapsedTimer elapsed;
        elapsed.start();
        const double scan = TimeScan(s, "127.0.0.2", "127.0.0.254", 1000);
        // Greeting counts as done only when the handshake queue is empty and no connection thread
        // is running.
        WaitFor(
            [&] {
                return s.Outbox().Shared().HandshakeQueue.IsEmpty() &&
                       s.Outbox().Shared().ConnectionThreads.Running() == 0;
            },
            600000);
        Report("253 answering addresses: scan done", scan, "ms");
        // The timer started before the scan, so this figure includes the scan itself.
        Report("253 answering addresses: all 252 others greeted", elapsed.elapsed(), "ms");
        s.Supervisor().CatchIP_Timer().stop();
        // The /16 range, 65,536 addresses, is scanned only with the detected probe kind, not with
        // TcpConnect.
        if (silentRangeReady && kind != tProbeKind::TcpConnect)
            Report("/16 of silent addresses (goal under 20000)", TimeScan(s, "127.1.0.0", "127.1.255.255", 1000), "ms");
    }

    if (silentRangeReady) {
        QElapsedTimer elapsed;
        elapsed.start();
        QProcess fping;
        fping.start(QStringLiteral("fping"), {QStringLiteral("-q"), QStringLiteral("-r"), QStringLiteral("0"),
                                              QStringLiteral("-t"), QStringLiteral("1000"), QStringLiteral("-g"),
                                              QStringLiteral("127.1.0.1"), QStringLiteral("127.1.0.253")});
        // waitForStarted fails when fping cannot be launched, and that case prints the message
        // below.
        if (fping.waitForStarted() && fping.waitForFinished(120000))
            Report("fping, the same 253 silent addresses, -t 1000 -r 0", elapsed.elapsed(), "ms");
        else
            std::printf("fping could not run\n");
    } else {
        std::printf("silent ranges skipped: run bench/scan.sh as root to measure them\n");
    }
    return 0;
}
