#pragma once
#include <functional>

namespace kestrava {

// Runs the main thread's events until done() holds or the time is up. A
// worker blocked in a hand-over to the main thread can finish meanwhile,
// which a plain sleep would prevent.
void WaitWithEvents(int milliseconds, const std::function<bool()>& done);

}  // namespace kestrava
