// The address range scan: probers find the computers that answer, and the
// main thread greets each of them.
#include "app/Session.h"
#include "net/Socket.h"

namespace kestrava {

void tSession::TimerScanNetTimer()
{
    // A scan that still runs is never waited for on the main thread: this
    // round is skipped.
    if (ScanRunning()) return;
    shared_->HandshakeQueue.Clear();
    timerScanNet_.stop();
    try {
        JoinScanThreads();
    } catch (...) {
        errorLog_->ErrorLog(21);
    }
    try {
        StartScan(settings_.StartIP.toLatin1(), settings_.FinishIP.toLatin1(), settings_.PingTime, 70);
    } catch (...) {
        errorLog_->ErrorLog(4);
    }
    // The period set at start stays: a new ReScan takes effect at the next start.
    if (!closing_ && timerScanNet_.interval() > 0) timerScanNet_.start();
}

void tSession::JoinScanThreads()
{
    for (std::thread& thread : scanThreads_)
        if (thread.joinable()) thread.join();
    scanThreads_.clear();
}

void tSession::StartScan(const QByteArray& first, const QByteArray& last, int timeoutMs, int threads)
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
    options.kind = probeKind_;
    options.timeoutMs = timeoutMs;
    options.tcpPort = config_.port;
    options.sourceAddress = ParseIPv4(ownAddress_).value_or(0);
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
                QMetaObject::invokeMethod(
                    this, [this, address] { ScanAnswered(FormatIPv4(address)); }, Qt::QueuedConnection);
            });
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

void tSession::ScanThreadFinished()
{
    ++scanThreadsFinished_;
    ++scanThreadsFinishedTotal_;
    if (scanThreadsFinished_ == scanThreadCount_) emit scanFinished();
}

void tSession::ScanAnswered(const QByteArray& address)
{
    if (closing_ || address == "127.0.0.1") return;
    if (address == ownAddress_ && !settings_.ShowSelf) return;
    const int index = contacts_.FindContactByAddress(address);
    const bool online = index >= 0 && IsOnlineStatus(contacts_.ContactTable[size_t(index)].Status);
    SendNetMessage(online ? tNetMessage::AreYouActive : tNetMessage::Welcome, tSendMode::Queued, tQueueId::Handshake, 0,
                   0, {}, address);
    const auto minute = uint16_t(clock_->MinuteOfHour());
    for (int i = index < 0 ? contacts_.ContactCount() : index; i < contacts_.ContactCount(); ++i) {
        tContact& c = contacts_.ContactTable[size_t(i)];
        if (c.IP != address) continue;
        if (c.Status == tStatusesOnline::OffComp) SetContactStatus(i, tStatusesOnline::Offline);
        c.SeenMinute = minute;
    }
}

}  // namespace kestrava
