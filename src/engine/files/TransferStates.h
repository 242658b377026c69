#pragma once
#include <cstdint>

namespace kestrava {

// The sending side of a transfer; the values are those of the sending window.
enum class tSendState : int8_t {
    None = -1,  // nothing offered since login
    Waiting = 0,
    Sending = 1,
    Error = 2,
    Aborted = 3,  // by the receiver
    Completed = 4,
    Stopped = 5,  // by the user
};

// The receiving side; the values are those of the receiving window, and
// Cancelled is the user closing it before the end.
enum class tReceiveState : int8_t {
    None = -1,
    Waiting = 0,
    Receiving = 1,
    Error = 2,
    Cancelled = 3,
    Completed = 4,
    Stopped = 5,  // by the sender
};

inline bool IsRunning(tSendState state)
{
    return state == tSendState::Waiting || state == tSendState::Sending;
}
inline bool IsRunning(tReceiveState state)
{
    return state == tReceiveState::Waiting || state == tReceiveState::Receiving;
}

const char* StateWord(tSendState state);
const char* StateWord(tReceiveState state);

// The percent of total that done is, 0..100, whatever the numbers.
int TransferPercent(int64_t done, int64_t total);

// Numbers in the error log.
inline constexpr int kErrorReceptionFault = 71;  // a reception ended by its connection, a stall or the disk
inline constexpr int kErrorSendingFault = 72;    // a sending thread failed
inline constexpr int kErrorPayloadLost = 73;     // a received picture or page found no owner

}  // namespace kestrava
