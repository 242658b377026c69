#pragma once

namespace kestrava {

// Lowers the calling thread's scheduling priority for the rest of its life.
// A transfer thread keeps a core busy copying; at a lower priority the main
// thread and the listener's line threads still get the processor at once,
// and the transfer loses nothing while the processor has room.
void LowerThreadPriorityForBulkWork();

}  // namespace kestrava
