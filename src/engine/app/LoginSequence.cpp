/*
 * Collects login steps per stage and runs them stage by stage. The first step that answers false
 * stops Run, and no later step runs.
 */
#include "app/LoginSequence.h"

namespace kestrava {

void tLoginSequence::Add(tLoginStage stage, tStep step)
{
    steps_[stage].push_back(std::move(step));
}

void tLoginSequence::Add(tLoginStage stage, std::function<void()> step)
{
    Add(stage, tStep([step = std::move(step)](QString*) {
            step();
            return true;
        }));
}

bool tLoginSequence::Run(QString* error) const
{
    // std::map keeps the stages in their declared order.
    for (const auto& [stage, steps] : steps_)
        for (const tStep& step : steps)
            if (!step(error)) return false;
    return true;
}

}  // namespace kestrava
