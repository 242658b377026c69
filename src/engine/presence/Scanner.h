#pragma once
#include "presence/EchoProbe.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <thread>
#include <vector>

namespace kestrava {

class tClock;
class tContacts;
class tDepartureSequence;
class tErrorLog;
class tLoginSequence;
class tOutbox;
struct tRunState;
struct tSettings;

// The address range scan: every ReScan minutes prober threads ask each
// address of the range whether its computer answers, and the main thread
// greets each one that does. The probers never touch the contact table.
class tScanner : public QObject {
    Q_OBJECT

public:
    struct tConfig {
        QByteArray ownAddress;  // probes leave from it; never greeted unless ShowSelf
        uint16_t port = 9754;   // the TCP probe's port
        tProbeKind probeKind = tProbeKind::TcpConnect;
        int scanRate = 5000;  // echo requests per second, all probers together
    };

    tScanner(const tConfig& config, const tSettings& settings, tContacts& contacts, tOutbox& outbox,
             const tClock& clock, tErrorLog& errorLog, const tRunState& run, tLoginSequence& login,
             tDepartureSequence& departure);
    ~tScanner() override;

    void TimerScanNetTimer();
    void StartScan(const QByteArray& first, const QByteArray& last, int timeoutMs, int threads);
    // One answering computer of a scan, handed to the main thread: greet it
    // and stamp the contacts at its address.
    void ScanAnswered(const QByteArray& address);

    bool ScanRunning() const { return scanThreadsFinished_ < scanThreadCount_; }
    bool ScanStarted() const { return scanStarted_; }
    // True once for each scan whose probers have all finished: its end is
    // then handled (the supervision's evaluation).
    bool TakeFinishedScan();
    int ScanThreadsStarted() const { return scanThreadsTotal_; }
    int ScanThreadsFinished() const { return scanThreadsFinishedTotal_; }
    tProbeKind ProbeKind() const { return config_.probeKind; }
    QTimer& TimerScanNet() { return timerScanNet_; }

    // The scan timer runs every ReScan minutes from the login on.
    void StartTimer();
    // Stops the timer and the probers, and waits for them.
    void Stop();

signals:
    // A scan's threads have all finished.
    void scanFinished();

private:
    void ScanThreadFinished();
    void JoinScanThreads();

    const tConfig config_;
    const tSettings& settings_;
    tContacts& contacts_;
    tOutbox& outbox_;
    const tClock& clock_;
    tErrorLog& errorLog_;
    const tRunState& run_;

    QTimer timerScanNet_;
    std::atomic<bool> scanStop_{false};
    std::vector<std::thread> scanThreads_;
    int scanThreadCount_ = 0;
    int scanThreadsFinished_ = 0;
    int scanThreadsTotal_ = 0;
    int scanThreadsFinishedTotal_ = 0;
    bool scanStarted_ = false;
    bool scanEverStarted_ = false;
};

}  // namespace kestrava
