// The per-tick pump of the outgoing queues.
#include "app/Session.h"
#include "net/ClientThread.h"
#include "net/WindowConnection.h"

namespace kestrava {

void tSession::PumpQueue(tQueueId queue)
{
    std::optional<ConnectList> record =
        shared_->Queue(queue).TakeFirstDue(clock_->SecondOfYear(), clock_->PreviousYearSeconds());
    if (!record) return;
    // A message window's open connection carries the line at once.
    tWindowConnection* connection = NetworkLinkUp() ? shared_->OpenConnections.Find(record->address) : nullptr;
    if (connection && connection->WriteLine(record->line, shared_->wireKey)) {
        AddWaitAnswer(*shared_, record->line, record->address, "2");
        return;
    }
    StartClientThread(shared_, std::move(*record), queue);
}

void tSession::PumpAll()
{
    if (shared_->ConnectionThreads.Running() > PumpGate()) return;
    auto pump = [this](tQueueId queue) {
        try {
            if (!shared_->Queue(queue).IsEmpty()) PumpQueue(queue);
        } catch (...) {
            errorLog_->ErrorLog(5);
        }
    };
    pump(tQueueId::Message);
    pump(tQueueId::Status);
    if (closing_) return;
    DailyPurgeCheck();
    pump(tQueueId::Handshake);
    pump(tQueueId::File);
}

void tSession::DailyPurgeCheck()
{
    const QTime now = clock_->Now().time();
    if (now.minute() == 1) purgedThisHour_ = false;
    const int hour = settings_.ReStart > 23 ? 5 : settings_.ReStart;
    if (now.hour() != hour || now.minute() != 0 || now.second() != 0 || purgedThisHour_) return;
    purgedThisHour_ = true;
    shared_->AwaitedAnswers.PurgeAllButText();
}

}  // namespace kestrava
