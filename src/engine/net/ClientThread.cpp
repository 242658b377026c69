#include "net/ClientThread.h"

#include "app/ErrorLog.h"
#include "base/Clock.h"
#include "net/Socket.h"
#include "net/WireLine.h"

#include <thread>

namespace kestrava {

namespace {

// A picture request is asked again at the next opening of a window; it is
// not retried for ever.
bool IsPictureRequest(const QByteArray& line)
{
    const QByteArray command = line.split(':').value(3);
    return command == "NeedMiniPhoto" || command == "NeedBigPhotoAndAbout";
}

bool IsDroppedProbe(const ConnectList& record, tQueueId source)
{
    return source == tQueueId::Handshake &&
           (record.line.contains("Welcome:") || record.line.contains("AreYouActive") || IsPictureRequest(record.line));
}

// A failed line goes back with the next retry interval: 60, 120, 240, ...
void Requeue(tNetShared& shared, ConnectList record, tQueueId source, bool atHead)
{
    if (IsDroppedProbe(record, source)) return;
    if (source == tQueueId::Message && record.line.contains("MultiMessage:") &&
        MultiMessageExpired(record.line, shared.clock->Now()))
        return;
    record.queuedAt = shared.clock->SecondOfYear();
    record.retryInterval = record.retryInterval == 0 ? 60 : record.retryInterval * 2;
    if (atHead)
        shared.Queue(source).PushFront(std::move(record));
    else
        shared.Queue(source).Append(std::move(record));
}

}  // namespace

void RunClientAttempt(tNetShared& shared, const ConnectList& record, tQueueId source)
{
    try {
        tSocket socket = ConnectTcp(record.address, shared.peerPort, shared.sourceAddress, shared.connectTimeoutMs);
        if (!socket.IsOpen())
            socket = ConnectTcp(record.address, shared.peerPort, shared.sourceAddress, shared.reconnectTimeoutMs);
        bool failed = !socket.IsOpen();
        std::optional<ConnectList> followUp;
        QByteArray current = record.line;
        int32_t answerWait = record.answerWait;
        while (!failed && !current.isEmpty()) {
            if (!WriteAll(socket.Fd(), ComposeLine(current, shared.wireKey) + "\r\n")) {
                failed = true;
                break;
            }
            if (!current.contains(":Chat")) AddWaitAnswer(shared, current, record.address, "3", answerWait);
            followUp = shared.MessageQueue.TakeFollowUp(record.address);
            current = followUp ? followUp->line : QByteArray();
            answerWait = followUp ? followUp->answerWait : 0;
        }
        if (!failed) return;
        try {
            // A follow-up taken but not written is never lost: it goes back to
            // the head of the text queue under the same retry rules.
            if (followUp) Requeue(shared, *followUp, tQueueId::Message, true);
            Requeue(shared, record, source, false);
        } catch (...) {
            shared.errorLog->ErrorLog(15);
        }
    } catch (...) {
        shared.errorLog->ErrorLog(16);
    }
}

bool StartClientThread(const std::shared_ptr<tNetShared>& shared, ConnectList record, tQueueId source)
{
    shared->ConnectionThreads.Started(record.address);
    try {
        std::thread([shared, record, source] {
            RunClientAttempt(*shared, record, source);
            shared->ConnectionThreads.Destroyed(record.address);
            // A place under the gate is free: what waits need not wait for the tick.
            shared->PumpWake.Request();
        }).detach();
        return true;
    } catch (...) {
        shared->ConnectionThreads.Destroyed(record.address);
        shared->errorLog->ErrorLog(5);
        // The record is kept: back at the head of its queue, due as before.
        shared->Queue(source).PushFront(std::move(record));
        return false;
    }
}

}  // namespace kestrava
