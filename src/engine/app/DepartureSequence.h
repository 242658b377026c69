#pragma once
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

namespace kestrava {

// The stages of a departure, in the order they run. Each subsystem adds
// its steps to the stages they belong to; the sequence writes the trace
// marks between the stages and skips the stages a forced close skips.
enum class tDepartureStage : uint8_t {
    ShowOffline,
    SayGoodBye,
    DrainStatusQueue,  // unless forced
    StopTimers,        // timers stop, events run, settings saved, Closing set
    StopScan,
    SaveWindowPlaces,     // unless forced
    CloseMessageWindows,  // unless forced
    WaitForScan,          // unless forced
    WaitForConnections,   // unless forced
    StopListener,
    SavePostponed,
    ClearQueues,  // unless forced
};

// What every step of one departure is told.
struct tDepartureContext {
    bool forced = false;                       // ForceCloseDown: nothing is waited for
    bool linkUp = true;                        // the link test, asked once as the departure began
    std::function<void(const QString&)> mark;  // one line of the trace
};

class tDepartureSequence {
public:
    using tStep = std::function<void(const tDepartureContext&)>;

    // Steps of one stage run in the order they were added.
    void Add(tDepartureStage stage, tStep step);
    void Run(const tDepartureContext& context) const;

private:
    std::map<tDepartureStage, std::vector<tStep>> steps_;
};

}  // namespace kestrava
