// The address range scan: probers find the computers that answer, and the
// main thread greets each of them.
#include "presence/Scanner.h"

#include "app/DepartureSequence.h"
#include "app/ErrorLog.h"
#include "app/EventWait.h"
#include "app/LoginSequence.h"
#include "app/RunState.h"
#include "app/Settings.h"
#include "base/Clock.h"
#include "contacts/Contacts.h"
#include "net/Outbox.h"
#include "net/Socket.h"

#include <mutex>

namespace kestrava {

tScanner::tScanner(const tConfig& config, const tSettings& settings, tContacts& contacts, tOutbox& outbox,
                   const tClock& clock, tErrorLog& errorLog, const tRunState& run, tLoginSequence& login,
                   tDepartureSequence& departure)
    : config_(config),
      settings_(settings),
      contacts_(contacts),
      outbox_(outbox),
      clock_(clock),
      errorLog_(errorLog),
      run_(run)
{
    connect(&timerScanNet_, &QTimer::timeout, this, &tScanner::TimerScanNetTimer);

    login.Add(tLoginStage::StartTimers, [this] { StartTimer(); });
    login.Add(tLoginStage::FirstScan, [this] { TimerScanNetTimer(); });
    departure.Add(tDepartureStage::StopTimers, [this](const tDepartureContext&) { timerScanNet_.stop(); });
    departure.Add(tDepartureStage::StopScan, [this](const tDepartureContext& context) {
        if (!scanEverStarted_) return;
        context.mark(QStringLiteral("4"));
        scanStop_ = true;
    });
    departure.Add(tDepartureStage::WaitForScan, [this](const tDepartureContext& context) {
        WaitWithEvents(7000, [this] { return !ScanRunning(); });
        if (ScanRunning()) context.mark(QStringLiteral("6/2"));
    });
}

tScanner::~tScanner()
{
    Stop();
}

void tScanner::StartTimer()
{
    if (settings_.ReScan <= 0) return;
    timerScanNet_.setInterval(settings_.ReScan * 60000);
    timerScanNet_.start();
}

void tScanner::Stop()
{
    timerScanNet_.stop();
    scanStop_ = true;
    JoinScanThreads();
}

void tScanner::TimerScanNetTimer()
{
    // A scan that still runs is never waited for on the main thread: this
    // round is skipped.
    if (ScanRunning()) return;
    outbox_.Shared().HandshakeQueue.Clear();
    timerScanNet_.stop();
    try {
        JoinScanThreads();
    } catch (...) {
        errorLog_.ErrorLog(21);
    }
    try {
        StartScan(settings_.StartIP.toLatin1(), settings_.FinishIP.toLatin1(), settings_.PingTime, 70);
    } catch (...) {
        errorLog_.ErrorLog(4);
    }
    // The period set at start stays: a new ReScan takes effect at the next start.
    if (!run_.closing && timerScanNet_.interval() > 0) timerScanNet_.start();
}

void tScanner::JoinScanThreads()
{
    for (std::thread& thread : scanThreads_)
        if (thread.joinable()) thread.join();
    scanThreads_.clear();
}

namespace {

// Held by a prober, of any workstation in the process, while it posts to the
// main thread. Qt appends posted events to the thread's list under a lock of
// its own, which ThreadSanitizer cannot see; seventy probers posting at once
// would show as Qt's list growing in two threads. Posting under a lock of
// ours shows the order Qt keeps anyway; it costs nothing next to a probe.
std::mutex& ProbersPosting()
{
    static std::mutex posting;
    return posting;
}

}  // namespace

void tScanner::StartScan(const QByteArray& first, const QByteArray& last, int timeoutMs, int threads)
{
    if (ScanRunning()) return;  // its threads are never waited for here
    const auto from = ParseIPv4(first);
    const auto to = ParseIPv4(last);
    std::vector<tProbeShare> shares = SplitRange(from.value_or(1), to.value_or(0), threads);
    JoinScanThreads();
    scanStop_ = false;
    scanThreadCount_ = threads;
    scanThreadsFinished_ = 0;

    tProbeOptions options;
    options.kind = config_.probeKind;
    options.timeoutMs = timeoutMs;
    options.tcpPort = config_.port;
    options.sourceAddress = ParseIPv4(config_.ownAddress).value_or(0);
    // The probers together send at most scanRate requests a second.
    options.sendIntervalUs = config_.scanRate > 0 ? int(int64_t(threads) * 1000000 / config_.scanRate) : 0;

    for (const tProbeShare& share : shares) {
        ++scanThreadsTotal_;
        if (share.count == 0) {
            // A prober with nothing to probe ends at once; no thread is needed.
            ++scanThreadsFinished_;
            ++scanThreadsFinishedTotal_;
            continue;
        }
        scanThreads_.emplace_back([this, options, share] {
            ProbeAddresses(options, share.first, share.count, scanStop_, [this](uint32_t address) {
                std::lock_guard lock(ProbersPosting());
                QMetaObject::invokeMethod(
                    this, [this, address] { ScanAnswered(FormatIPv4(address)); }, Qt::QueuedConnection);
            });
            std::lock_guard lock(ProbersPosting());
            QMetaObject::invokeMethod(
                this, [this] { ScanThreadFinished(); }, Qt::QueuedConnection);
        });
    }
    scanStarted_ = true;
    scanEverStarted_ = true;
    if (!ScanRunning())
        QMetaObject::invokeMethod(
            this, [this] { emit scanFinished(); }, Qt::QueuedConnection);
}

bool tScanner::TakeFinishedScan()
{
    if (!scanStarted_ || scanThreadsFinished_ != scanThreadCount_) return false;
    scanStarted_ = false;
    return true;
}

void tScanner::ScanThreadFinished()
{
    ++scanThreadsFinished_;
    ++scanThreadsFinishedTotal_;
    if (scanThreadsFinished_ == scanThreadCount_) emit scanFinished();
}

void tScanner::ScanAnswered(const QByteArray& address)
{
    if (run_.closing || address == "127.0.0.1") return;
    if (address == config_.ownAddress && !settings_.ShowSelf) return;
    const int index = contacts_.FindContactByAddress(address);
    const bool online = index >= 0 && IsOnlineStatus(contacts_.ContactTable[size_t(index)].Status);
    outbox_.SendNetMessage(online ? tNetMessage::AreYouActive : tNetMessage::Welcome, tSendMode::Queued,
                           tQueueId::Handshake, 0, 0, {}, address);
    const auto minute = uint16_t(clock_.MinuteOfHour());
    for (int i = index < 0 ? contacts_.ContactCount() : index; i < contacts_.ContactCount(); ++i) {
        tContact& c = contacts_.ContactTable[size_t(i)];
        if (c.IP != address) continue;
        if (c.Status == tStatusesOnline::OffComp) contacts_.SetStatus(i, tStatusesOnline::Offline);
        c.SeenMinute = minute;
    }
}

}  // namespace kestrava
