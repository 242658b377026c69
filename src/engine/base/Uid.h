#pragma once
#include <cstdint>

namespace kestrava {

// UIDs are drawn from 10000000..99999998. The two numbers below name history
// files of their own besides the contacts' files.
inline constexpr int32_t MultiHistoryNumber = 99999999;
inline constexpr int32_t ServiceHistoryNumber = 10000000;

// A UID that a contact may have: in the drawn range and sharing no file with
// the service or the multi-address history. A line from any other sender is
// refused when it arrives.
constexpr bool IsContactUid(int32_t uid)
{
    return uid > ServiceHistoryNumber && uid < MultiHistoryNumber;
}

}  // namespace kestrava
