// Where a queued line leaves: the per-tick pump of the outgoing queues.
#include "app/ErrorLog.h"
#include "app/RunState.h"
#include "app/Settings.h"
#include "base/Clock.h"
#include "net/ClientThread.h"
#include "net/Outbox.h"
#include "net/WindowConnection.h"

#include <algorithm>

namespace kestrava {

void tOutbox::SetLinkTest(std::function<bool()> linkUp)
{
    linkUp_ = std::move(linkUp);
}

int tOutbox::PumpGate() const
{
    return settings_.HalfOpenLimit / 2 - 1;
}

bool tOutbox::PumpQueue(tQueueId queue)
{
    std::optional<ConnectList> record = shared_->Queue(queue).TakeFirstDue(
        clock_->SecondOfYear(), clock_->PreviousYearSeconds(), shared_->ConnectionThreads.BusyAddresses());
    if (!record) return false;
    // A message window's open connection carries the line at once.
    const bool linkUp = !linkUp_ || linkUp_();
    tWindowConnection* connection = linkUp ? shared_->OpenConnections.Find(record->address) : nullptr;
    if (connection && connection->WriteLine(record->line, shared_->wireKey)) {
        AddWaitAnswer(*shared_, record->line, record->address, "2", record->answerWait);
        return true;
    }
    StartClientThread(shared_, std::move(*record), queue);
    return true;
}

void tOutbox::ResendUnanswered()
{
    const int32_t now = clock_->SecondOfYear();
    if (now == lastResendCheck_) return;
    lastResendCheck_ = now;
    for (WaitAnswer& awaited : shared_->AwaitedAnswers.TakeUnanswered(now, clock_->PreviousYearSeconds())) {
        // The same line with the same id: a receiver that stored it already
        // answers it as a repeat, and the report marks the same message.
        shared_->MessageQueue.Append({.address = awaited.address,
                                      .line = awaited.line,
                                      .queuedAt = now,
                                      .answerWait = std::min(awaited.answerWait * 2, kLastAnswerWait)});
    }
}

void tOutbox::PumpAll()
{
    ResendUnanswered();
    const tConnectionThreads& threads = shared_->ConnectionThreads;
    if (threads.Running() > PumpGate()) return;
    std::vector<tQueueId> queues{tQueueId::Message, tQueueId::Status};
    if (!run_.closing) {
        DailyPurgeCheck();
        queues.insert(queues.end(), {tQueueId::Handshake, tQueueId::File});
    }
    // Rounds of one record per queue, for as long as the gate stays open:
    // a long queue never keeps the others waiting. Lines written on window
    // connections start no thread; the cap keeps one pump short even then.
    constexpr int kMostRecords = 256;
    for (int taken = 0; taken < kMostRecords;) {
        const int before = taken;
        for (tQueueId queue : queues) {
            if (threads.Running() > PumpGate()) return;
            try {
                taken += PumpQueue(queue);
            } catch (...) {
                shared_->errorLog->ErrorLog(5);
            }
        }
        if (taken == before) return;
    }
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
