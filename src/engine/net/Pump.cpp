// Where a queued line leaves: the per-tick pump of the outgoing queues.
#include "app/ErrorLog.h"
#include "app/RunState.h"
#include "app/Settings.h"
#include "base/Clock.h"
#include "net/ClientThread.h"
#include "net/Outbox.h"
#include "net/WindowConnection.h"

namespace kestrava {

void tOutbox::SetLinkTest(std::function<bool()> linkUp)
{
    linkUp_ = std::move(linkUp);
}

int tOutbox::PumpGate() const
{
    return settings_.HalfOpenLimit / 2 - 1;
}

void tOutbox::PumpQueue(tQueueId queue)
{
    std::optional<ConnectList> record =
        shared_->Queue(queue).TakeFirstDue(clock_->SecondOfYear(), clock_->PreviousYearSeconds());
    if (!record) return;
    // A message window's open connection carries the line at once.
    const bool linkUp = !linkUp_ || linkUp_();
    tWindowConnection* connection = linkUp ? shared_->OpenConnections.Find(record->address) : nullptr;
    if (connection && connection->WriteLine(record->line, shared_->wireKey)) {
        AddWaitAnswer(*shared_, record->line, record->address, "2");
        return;
    }
    StartClientThread(shared_, std::move(*record), queue);
}

void tOutbox::PumpAll()
{
    if (shared_->ConnectionThreads.Running() > PumpGate()) return;
    auto pump = [this](tQueueId queue) {
        try {
            if (!shared_->Queue(queue).IsEmpty()) PumpQueue(queue);
        } catch (...) {
            shared_->errorLog->ErrorLog(5);
        }
    };
    pump(tQueueId::Message);
    pump(tQueueId::Status);
    if (run_.closing) return;
    DailyPurgeCheck();
    pump(tQueueId::Handshake);
    pump(tQueueId::File);
}

void tOutbox::DailyPurgeCheck()
{
    const QTime now = clock_->Now().time();
    if (now.minute() == 1) purgedThisHour_ = false;
    const int hour = settings_.ReStart > 23 ? 5 : settings_.ReStart;
    if (now.hour() != hour || now.minute() != 0 || now.second() != 0 || purgedThisHour_) return;
    purgedThisHour_ = true;
    shared_->AwaitedAnswers.PurgeAllButText();
}

}  // namespace kestrava
