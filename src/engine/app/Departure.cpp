// The departure sequence: GoodBye to everyone, drain, stop, save, wait.
#include "app/Session.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <climits>

namespace kestrava {

void tSession::AnnounceDeparture()
{
    const bool forced = settings_.ForceCloseDown;
    auto mark = [this](const char* text) { errorLog_->TraceLog(QString::fromLatin1(text)); };

    frontend_->OwnStatusChanged(tStatusesOnline::Offline);
    mark("1");

    // The link is tested once, and both the goodbyes and the drain go by that single answer.
    const bool linkUp = NetworkLinkUp();
    if (linkUp) {
        // The user's own entry and every contact that is not online are skipped; each goodbye goes
        // onto the status queue, and that queue is what the drain below waits to empty.
        for (const tContact& c : contacts_.ContactTable)
            if (c.UID != config_.uid && IsOnlineStatus(c.Status))
                SendNetMessage(tNetMessage::GoodBye, tSendMode::Queued, tQueueId::Status, 0, 0, {}, c.IP);
    }
    mark("2");

    if (!forced && linkUp) {
        // The supervision timer keeps pumping while events run; after two
        // seconds whatever still waits is dropped from the head.
        QElapsedTimer drain;
        drain.start();
        // INT_MAX sets no real limit. The wait ends only when the queue is empty, and that end is
        // reached because after two seconds each poll, about every 10 ms, drops one entry from the
        // head.
        WaitWithEvents(INT_MAX, [&] {
            if (drain.elapsed() > 2000) shared_->StatusQueue.DropHead();
            return shared_->StatusQueue.IsEmpty();
        });
        mark("3");
    }

    catchIpTimer_.stop();
    timerScanNet_.stop();
    // Pending events run once after the timers stop and before the settings are saved and closing_
    // is set.
    QCoreApplication::processEvents();
    SaveSettings();
    closing_ = true;

    if (scanEverStarted_) {
        mark("4");
        // This only asks the scan to stop; waiting for it comes after mark 6, and only in a
        // departure that is not forced.
        scanStop_ = true;
    }
    if (!forced) {
        SaveWindowPlaces();
        mark("5");
        CloseMessageWindows();
    }

    mark("6");
    if (!forced) {
        // Each of the two waits lasts up to seven seconds; a mark ending in /2 records that the
        // wait ran out.
        WaitWithEvents(7000, [this] { return !ScanRunning(); });
        if (ScanRunning()) mark("6/2");
    }

    mark("7");
    if (!forced) {
        WaitWithEvents(7000, [this] { return shared_->ConnectionThreads.Running() == 0; });
        if (shared_->ConnectionThreads.Running() != 0) mark("7/2");
        // The reset happens even when threads are still counted as running.
        shared_->ConnectionThreads.Reset();
    }

    StopListener();
    mark("8");
    // Postponed messages are saved in forced departures too, once the listener has stopped.
    SavePostponedMessages();

    if (!forced) {
        mark("9");
        const std::pair<tQueue*, const char*> queues[] = {{&shared_->MessageQueue, "9/1"},
                                                          {&shared_->StatusQueue, "9/2"},
                                                          {&shared_->FileQueue, "9/3"},
                                                          {&shared_->HandshakeQueue, "9/4"}};
        for (const auto& [queue, failure] : queues) {
            // A Clear that throws is caught, so the queues after it are still cleared; the failure
            // mark names the queue that failed.
            try {
                queue->Clear();
            } catch (...) {
                mark(failure);
            }
        }
        ClearHistoryQueue();
        mark("10");
    }
}

}  // namespace kestrava
