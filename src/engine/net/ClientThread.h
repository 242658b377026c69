#pragma once
#include "net/Queues.h"

#include <memory>

namespace kestrava {

// One delivery attempt (TTCPClientThread): connects to the record's address,
// writes its line and every text line queued for that address after it, then
// disconnects. A failed attempt is dropped or requeued with a doubled retry
// interval. Runs on its own thread and never waits on the main thread.
// Answers false when the thread could not be started (the record is then
// back in its queue).
bool StartClientThread(const std::shared_ptr<tNetShared>& shared, ConnectList record, tQueueId source);

// The body of the attempt, run on the calling thread (tests, benchmarks).
void RunClientAttempt(tNetShared& shared, const ConnectList& record, tQueueId source);

}  // namespace kestrava
