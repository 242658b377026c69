// The 25 ms heartbeat and what it decides about contacts gone silent.
#include "app/Session.h"
#include "base/Cp1251.h"
#include "net/NetworkLink.h"

#include <malloc.h>

namespace kestrava {

// Stamps are minutes of the hour, and adding 60 keeps the result non-negative: stamp 58 at minute
// 3 gives (3 - 58 + 60) % 60 = 5. A gap of an hour or more wraps and reads as shorter.
int tSession::MinutesSince(int stamp) const
{
    return (clock_->MinuteOfHour() - stamp + 60) % 60;
}

// config_.interfaceTable, when set, replaces reading the system table; an absent table counts as
// no link up.
bool tSession::NetworkLinkUp() const
{
    if (!settings_.CheckDisconnect) return true;
    const auto table = config_.interfaceTable ? config_.interfaceTable() : ReadInterfaceTable();
    return table && AnyLinkUp(*table);
}

void tSession::CatchIP_TimerTimer()
{
    // Because the restart at the end is skipped once closing_ is set, the heartbeat ends with it.
    catchIpTimer_.stop();  // a long tick is never re-entered
    try {
        if (!locked_) IdleStep(catchIpTimer_.interval());

        // The refresh runs once, after every scan thread has finished. scanStarted_ is cleared
        // even when the refresh throws, so it is not retried each tick. While the window is
        // hidden, malloc_trim hands freed heap back to the system.
        if (scanStarted_ && scanThreadsFinished_ == scanThreadCount_) {
            try {
                RefreshContactsAfterPing();
            } catch (...) {
                errorLog_->ErrorLog(23);
            }
            scanStarted_ = false;
            if (!settings_.Visible) malloc_trim(0);
        }

        FlushHistoryStep();
        PresentReceivedFiles();

        bool gateClosed = true;
        try {
            // gateClosed starts true, so an exception while counting threads skips the rest of the
            // tick rather than pumping.
            gateClosed = shared_->ConnectionThreads.Running() > PumpGate();
        } catch (...) {
            errorLog_->ErrorLog(24);
        }
        if (!gateClosed) {
            // An invalid startTime_ counts as 0 seconds, which holds back the time-gated steps
            // below.
            const qint64 sinceStart = startTime_.isValid() ? startTime_.secsTo(clock_->Now()) : 0;
            // Clearing the flag first makes the half-open check run once, on the first open tick
            // after 25 s.
            if (halfOpenCheckPending_ && sinceStart > 25) {
                halfOpenCheckPending_ = false;
                const int created = shared_->ConnectionThreads.Created();
                const int destroyed = shared_->ConnectionThreads.DestroyedCount();
                // Warn when fewer than half of the threads ever ended (12 of
                // which 5 ended warns, 12 of which 6 ended does not).
                if (destroyed != 0 && created > 2 * destroyed)
                    frontend_->ShowNotice(
                        QStringLiteral("Возможно, несоответствие числа полуоткрытых соединений. "
                                       "Обратитесь к системному администратору."));
            }
            PumpAll();
            if (!closing_) {
                // RelayTick runs only while AllowInternet is off; its errors are logged separately
                // so the rest of the tick goes on.
                if (!settings_.AllowInternet) {
                    try {
                        RelayTick();
                    } catch (...) {
                        errorLog_->ErrorLog(25);
                    }
                }
                ProcessReceivedFile();
                if (sinceStart > 120) ShowNextBirthday();
                if (settings_.AutoCheckUpdating && !updateChecked_) {
                    // The flag is set before the call, so an exception in CheckForUpdate does not
                    // bring a retry every tick.
                    updateChecked_ = true;
                    CheckForUpdate();
                }
            }
        }
    } catch (...) {
        errorLog_->ErrorLog(9);
    }
    // The timer restarts even after an exception was logged above.
    if (!closing_) catchIpTimer_.start();
}

void tSession::RefreshContactsAfterPing()
{
    // An interval of 0 skips recomputing statuses, but the open message windows are still
    // refreshed below.
    if (timerScanNet_.interval() != 0) {
        Diagnostics(QStringLiteral(" ---- RefreshContactsAfterPing ----"));
        const int reScan = settings_.ReScan;
        const tDateTime now = ToDateTime(clock_->Now());
        try {
            for (int i = 0; i < contacts_.ContactCount(); ++i) {
                tContact& c = contacts_.ContactTable[size_t(i)];
                const bool online = IsOnlineStatus(c.Status);
                auto wentOffline = [&] {
                    c.LastSeen = now;
                    c.OnlineSince = kNoDate;
                    c.IdleMinutes = 0;
                };
                // With reScan 3: a contact seen 2 minutes ago whose last line is 6 minutes old
                // becomes Offline; one not seen for 4 minutes becomes OffComp.
                if (MinutesSince(c.SeenMinute) <= reScan) {
                    // The computer answers; a program silent for two rounds has stopped.
                    if (online && MinutesSince(c.LineMinute) >= 2 * reScan) {
                        wentOffline();
                        SetContactStatus(i, tStatusesOnline::Offline);
                    }
                    continue;
                }
                // Only contacts that were online get their times cleared, so an earlier LastSeen
                // of an offline contact is kept.
                if (online) wentOffline();
                if (c.Status == tStatusesOnline::Offline)
                    Diagnostics(QStringLiteral("!!!!!!  !!!!!  Error on IP ") + FromCp1251(c.IP));
                SetContactStatus(i, tStatusesOnline::OffComp);
            }
        } catch (...) {
            errorLog_->ErrorLog(6);
        }
        try {
            frontend_->RepaintContactList();
        } catch (...) {
            errorLog_->ErrorLog(100);
        }
    }
    try {
        // Every contact with an open message window gets its window refreshed, whether or not the
        // scan step ran.
        for (const tContact& c : contacts_.ContactTable)
            if (c.WindowIndex >= 0) frontend_->RefreshMessageWindow(c.UID);
    } catch (...) {
        errorLog_->ErrorLog(7);
    }
}

}  // namespace kestrava
