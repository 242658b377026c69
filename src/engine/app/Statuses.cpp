/*
 * Maps presence states to and from their stored names by position in one name table, so the table
 * order must match the enumeration values, Locked 0 through OffComp 7.
 */
#include "app/Statuses.h"

#include <array>

namespace kestrava {

namespace {
constexpr std::array<const char*, 8> kNames = {"Locked", "Online",      "Away",    "NotAvailable",
                                               "Busy",   "DontDisturb", "Offline", "OffComp"};
}

QByteArray StatusName(tStatusesOnline status)
{
    const auto i = static_cast<size_t>(status);
    // An index past the table, such as the unknown value 255, yields an empty name.
    return i < kNames.size() ? QByteArray(kNames[i]) : QByteArray();
}

std::optional<tStatusesOnline> StatusFromName(const QByteArray& name)
{
    for (size_t i = 0; i < kNames.size(); ++i)
        if (name.compare(kNames[i], Qt::CaseInsensitive) == 0) return static_cast<tStatusesOnline>(i);
    return std::nullopt;
}

bool IsOnlineStatus(tStatusesOnline status)
{
    return status >= tStatusesOnline::Online && status <= tStatusesOnline::DontDisturb;
}

}  // namespace kestrava
