// The 25 ms heartbeat and what it decides about contacts gone silent.
#include "presence/Supervisor.h"

#include "app/DepartureSequence.h"
#include "app/ErrorLog.h"
#include "app/Frontend.h"
#include "app/LoginSequence.h"
#include "app/RunState.h"
#include "app/Settings.h"
#include "base/Clock.h"
#include "base/Cp1251.h"
#include "contacts/Contacts.h"
#include "net/Outbox.h"
#include "presence/Scanner.h"

#include <malloc.h>

namespace kestrava {

// Wires the heartbeat into its neighbours. The ScanEnd duty joins the tick, the outbox gets its
// link test and wake hook, login starts the timer and departure stops it.
tSupervisor::tSupervisor(const tSettings& settings, tContacts& contacts, tOutbox& outbox, tScanner& scanner,
                         tFrontend& frontend, const tClock& clock, tErrorLog& errorLog, const tRunState& run,
                         tInterfaceTable interfaceTable, tLoginSequence& login, tDepartureSequence& departure)
    : settings_(settings),
      contacts_(contacts),
      outbox_(outbox),
      scanner_(scanner),
      frontend_(frontend),
      clock_(clock),
      errorLog_(errorLog),
      run_(run),
      interfaceTable_(std::move(interfaceTable))
{
    // The tick stops the timer on entry and starts it again on exit, so the 25 ms are the pause
    // between ticks, not a fixed rate.
    catchIpTimer_.setInterval(25);
    connect(&catchIpTimer_, &QTimer::timeout, this, &tSupervisor::CatchIP_TimerTimer);

    AddDuty(tTickStage::ScanEnd, [this] { ScanEnd(); });
    outbox_.SetLinkTest([this] { return NetworkLinkUp(); });
    outbox_.Shared().PumpWake.Attach([this] {
        // The wake hook is posted as a queued call so that PumpAfterWake runs on this object's
        // thread, not on the thread that raised it.
        QMetaObject::invokeMethod(
            this, [this] { PumpAfterWake(); }, Qt::QueuedConnection);
    });
    login.Add(tLoginStage::StartTimers, [this] { StartTimer(); });
    departure.Add(tDepartureStage::StopTimers, [this](const tDepartureContext&) { catchIpTimer_.stop(); });
}

tSupervisor::~tSupervisor()
{
    // Connection threads may outlive the session; none may post here then.
    outbox_.Shared().PumpWake.Attach(nullptr);
}

void tSupervisor::AddDuty(tTickStage stage, tDuty duty, int errorNumber)
{
    // The map is ordered by stage, so RunDuties visits stages in enum order. push_back keeps the
    // order of adding within a stage.
    duties_[stage].push_back({std::move(duty), errorNumber});
}

void tSupervisor::StartTimer()
{
    startTime_ = clock_.Now();
    // Each login gets one half-open check again, counted from this start time.
    halfOpenCheckPending_ = true;
    catchIpTimer_.start();
}

int tSupervisor::MinutesSince(int stamp) const
{
    // Adding 60 keeps the result in 0..59 across the hour. For example, stamp 58 with minute 3 now
    // gives (3 - 58 + 60) % 60 = 5; a gap of 61 minutes reads as 1.
    return (clock_.MinuteOfHour() - stamp + 60) % 60;
}

qint64 tSupervisor::SecondsSinceStart() const
{
    // Before the first StartTimer the time is invalid and this yields 0, so the half-open check
    // keeps waiting.
    return startTime_.isValid() ? startTime_.secsTo(clock_.Now()) : 0;
}

bool tSupervisor::NetworkLinkUp() const
{
    if (!settings_.CheckDisconnect) return true;
    // An injected table takes precedence over this host's. A table that cannot be read counts as
    // no link up.
    const auto table = interfaceTable_ ? interfaceTable_() : ReadInterfaceTable();
    return table && AnyLinkUp(*table);
}

void tSupervisor::RunDuties(tTickStage from, tTickStage to)
{
    // The range is inclusive at both ends. Stages nobody registered for have no map entry.
    for (auto it = duties_.lower_bound(from); it != duties_.end() && it->first <= to; ++it) {
        for (const tEntry& entry : it->second) {
            // Without an error number the exception leaves RunDuties, reaches the outer catch of
            // CatchIP_TimerTimer, and the rest of that tick is skipped.
            if (entry.errorNumber == 0) {
                entry.duty();
                continue;
            }
            try {
                entry.duty();
            } catch (...) {
                errorLog_.ErrorLog(entry.errorNumber);
            }
        }
    }
}

void tSupervisor::CatchIP_TimerTimer()
{
    catchIpTimer_.stop();  // a long tick is never re-entered
    try {
        RunDuties(tTickStage::ContactPopup, tTickStage::ReceivedFiles);

        // The gate starts closed, so a failure to read the thread count skips the pump and the
        // later stages for this tick.
        bool gateClosed = true;
        try {
            gateClosed = outbox_.Shared().ConnectionThreads.Running() > outbox_.PumpGate();
        } catch (...) {
            errorLog_.ErrorLog(24);
        }
        if (!gateClosed) {
            HalfOpenCheck();
            outbox_.PumpAll();
            // The closing flag is read after the pump; the later stages do not run once it is set.
            if (!run_.closing) RunDuties(tTickStage::Relay, tTickStage::UpdateCheck);
        }
    } catch (...) {
        errorLog_.ErrorLog(9);
    }
    // The restart follows both catches, so a failing tick still keeps the heartbeat going, unless
    // the session is closing.
    if (!run_.closing) catchIpTimer_.start();
}

void tSupervisor::PumpAfterWake()
{
    // The wake is acknowledged before the activity test, so it is taken even when the pump is
    // skipped.
    outbox_.Shared().PumpWake.Taken();
    // Only while the heartbeat runs: once a departure stopped it nothing
    // more leaves, and a test that ticks by hand counts every pump.
    if (!catchIpTimer_.isActive()) return;
    try {
        outbox_.PumpAll();
    } catch (...) {
        errorLog_.ErrorLog(9);
    }
}

void tSupervisor::ScanEnd()
{
    // Ticks without a newly finished scan do nothing here.
    if (!scanner_.TakeFinishedScan()) return;
    try {
        RefreshContactsAfterPing();
    } catch (...) {
        errorLog_.ErrorLog(23);
    }
    // malloc_trim(0) hands freed heap memory back to the system, but only when settings_.Visible
    // is off.
    if (!settings_.Visible) malloc_trim(0);
}

void tSupervisor::HalfOpenCheck()
{
    // The flag is cleared before the counts are read, so the check runs once per login whether it
    // warns or not.
    if (!halfOpenCheckPending_ || SecondsSinceStart() <= 25) return;
    halfOpenCheckPending_ = false;
    const tConnectionThreads& threads = outbox_.Shared().ConnectionThreads;
    const int created = threads.Created();
    const int destroyed = threads.DestroyedCount();
    // Warn when fewer than half of the threads ever ended (12 of which 5
    // ended warns, 12 of which 6 ended does not).
    if (destroyed != 0 && created > 2 * destroyed) {
        const QString text = QStringLiteral(
            "Возможно, несоответствие числа полуоткрытых соединений. Обратитесь к системному администратору.");
        frontend_.ShowNotice(text);
        // servicePost_ is empty until SetServicePost is called.
        if (servicePost_) servicePost_(text, false);
    }
}

void tSupervisor::RefreshContactsAfterPing()
{
    // With a zero scan interval, statuses are left untouched, but open message windows are still
    // refreshed below.
    if (scanner_.TimerScanNet().interval() != 0) {
        outbox_.Diagnostics(QStringLiteral(" ---- RefreshContactsAfterPing ----"));
        const int reScan = settings_.ReScan;
        const tDateTime now = ToDateTime(clock_.Now());
        try {
            for (int i = 0; i < contacts_.ContactCount(); ++i) {
                tContact& c = contacts_.ContactTable[size_t(i)];
                const bool online = IsOnlineStatus(c.Status);
                auto wentOffline = [&] {
                    c.LastSeen = now;
                    c.OnlineSince = kNoDate;
                    c.IdleMinutes = 0;
                };
                // Example: with reScan 3, SeenMinute 10 and the minute now 12, 2 <= 3 means the
                // computer answered. An online contact with LineMinute 5 is 7 >= 6 minutes silent
                // and goes Offline.
                if (MinutesSince(c.SeenMinute) <= reScan) {
                    // The computer answers; a program silent for two rounds has stopped.
                    if (online && MinutesSince(c.LineMinute) >= 2 * reScan) {
                        wentOffline();
                        contacts_.SetStatus(i, tStatusesOnline::Offline);
                    }
                    continue;
                }
                // Only contacts that were online get LastSeen stamped, so the time they went
                // silent is kept. Whatever their previous status, every contact that fails the
                // test ends as OffComp.
                if (online) wentOffline();
                // This reads the status from before SetStatus below, so the diagnostic names
                // contacts that were already Offline.
                if (c.Status == tStatusesOnline::Offline)
                    outbox_.Diagnostics(QStringLiteral("!!!!!!  !!!!!  Error on IP ") + FromCp1251(c.IP));
                contacts_.SetStatus(i, tStatusesOnline::OffComp);
            }
        } catch (...) {
            // A failure ends the status pass for the remaining contacts, but the repaint is still
            // attempted.
            errorLog_.ErrorLog(6);
        }
        try {
            contacts_.List().RequestRepaint();
        } catch (...) {
            errorLog_.ErrorLog(100);
        }
    }
    try {
        // Only contacts with an open message window (WindowIndex >= 0) are refreshed.
        for (const tContact& c : contacts_.ContactTable)
            if (c.WindowIndex >= 0) frontend_.RefreshMessageWindow(c.UID);
    } catch (...) {
        errorLog_.ErrorLog(7);
    }
}

}  // namespace kestrava
