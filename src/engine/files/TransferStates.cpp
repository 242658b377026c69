/*
 * Gives each send and receive state a fixed word and works out a progress percent that stays
 * within 0..100.
 */
#include "files/TransferStates.h"

#include <algorithm>
#include <cstdint>

namespace kestrava {

const char* StateWord(tSendState state)
{
    switch (state) {
        case tSendState::None:
            return "none";
        case tSendState::Waiting:
            return "waiting";
        case tSendState::Sending:
            return "sending";
        case tSendState::Error:
            return "error";
        case tSendState::Aborted:
            return "aborted";
        case tSendState::Completed:
            return "completed";
        case tSendState::Stopped:
            return "stopped";
    }
    // Reached only by a value outside the listed enumerators.
    return "none";
}

const char* StateWord(tReceiveState state)
{
    switch (state) {
        case tReceiveState::None:
            return "none";
        case tReceiveState::Waiting:
            return "waiting";
        case tReceiveState::Receiving:
            return "receiving";
        case tReceiveState::Error:
            return "error";
        case tReceiveState::Cancelled:
            return "cancelled";
        case tReceiveState::Completed:
            return "completed";
        case tReceiveState::Stopped:
            return "stopped";
    }
    return "none";
}

int TransferPercent(int64_t done, int64_t total)
{
    if (total <= 0) return 0;
    // done * 100 could overflow only beyond 92 petabytes; divide first there.
    const int64_t percent = done > INT64_MAX / 100 ? done / (total / 100 + 1) : done * 100 / total;
    // The clamp keeps a negative done, or a done larger than total, within 0..100.
    return int(std::clamp<int64_t>(percent, 0, 100));
}

}  // namespace kestrava
