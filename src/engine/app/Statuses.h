#pragma once
#include <QByteArray>
#include <cstdint>
#include <optional>

namespace kestrava {

// Presence states; one byte in memory, sent and stored by name.
enum class tStatusesOnline : uint8_t {
    Locked = 0,
    Online = 1,
    Away = 2,
    NotAvailable = 3,
    Busy = 4,
    DontDisturb = 5,
    Offline = 6,
    OffComp = 7,
};

// The value a name outside the enumeration is stored as.
inline constexpr uint8_t kUnknownStatus = 255;

QByteArray StatusName(tStatusesOnline status);
// Case-insensitive lookup of a state name.
std::optional<tStatusesOnline> StatusFromName(const QByteArray& name);

// Online .. DontDisturb.
bool IsOnlineStatus(tStatusesOnline status);

}  // namespace kestrava
