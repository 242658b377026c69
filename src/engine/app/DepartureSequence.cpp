/*
 * Runs the steps registered for a departure in the fixed order of a table that interleaves stages
 * with trace marks. Subsystems Add their steps into a map keyed by stage. Run walks the table,
 * skips entries flagged unlessForced when the context is forced, writes each mark through the
 * context's callback, and calls the steps of each stage in the order they were added.
 */
#include "app/DepartureSequence.h"

namespace kestrava {

namespace {

// The order of a departure: its stages, and the trace marks between them
// that tell how far a departure that hung got.
struct tEntry {
    tDepartureStage stage;
    // When this is set the entry is only a mark, and its stage is ignored.
    const char* mark;  // a mark instead of a stage
    bool unlessForced;
};

// The table, not the enum values, decides when each stage runs; a stage with no entry here never
// runs.
constexpr tEntry kOrder[] = {
    {tDepartureStage::ShowOffline, nullptr, false},
    {{}, "1", false},
    {tDepartureStage::SayGoodBye, nullptr, false},
    {{}, "2", false},
    {tDepartureStage::DrainStatusQueue, nullptr, true},
    {tDepartureStage::StopTimers, nullptr, false},
    {tDepartureStage::StopScan, nullptr, false},
    {tDepartureStage::SaveWindowPlaces, nullptr, true},
    {{}, "5", true},
    {tDepartureStage::CloseMessageWindows, nullptr, true},
    {{}, "6", false},
    {tDepartureStage::WaitForScan, nullptr, true},
    {{}, "7", false},
    {tDepartureStage::WaitForConnections, nullptr, true},
    {tDepartureStage::StopListener, nullptr, false},
    {{}, "8", false},
    {tDepartureStage::SavePostponed, nullptr, false},
    {{}, "9", true},
    {tDepartureStage::ClearQueues, nullptr, true},
    {{}, "10", true},
};

}  // namespace

void tDepartureSequence::Add(tDepartureStage stage, tStep step)
{
    steps_[stage].push_back(std::move(step));
}

void tDepartureSequence::Run(const tDepartureContext& context) const
{
    for (const tEntry& entry : kOrder) {
        // A forced departure skips both stages and marks flagged unlessForced, for example marks
        // 5, 9 and 10 and the DrainStatusQueue stage.
        if (entry.unlessForced && context.forced) continue;
        if (entry.mark) {
            // Without a mark callback the marks are dropped, but the stages still run.
            if (context.mark) context.mark(QString::fromLatin1(entry.mark));
            continue;
        }
        const auto it = steps_.find(entry.stage);
        // A stage with no steps is passed over, and the marks around it are still written.
        if (it == steps_.end()) continue;
        for (const tStep& step : it->second) step(context);
    }
}

}  // namespace kestrava
