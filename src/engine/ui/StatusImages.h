#pragma once
#include <string>
#include <string_view>

namespace kestrava {

// The image lists built into the program rather than the theme: the main
// window's status icons and the extended-status pictures. Their pictures are
// named list + "_" + index.

// Indexes of the status icon list; 0 to 7 are the tStatusesOnline values.
namespace IconList {
inline constexpr int Locked = 0;
inline constexpr int Online = 1;
inline constexpr int Offline = 6;
inline constexpr int OffComp = 7;
inline constexpr int MessageWaiting = 8;
inline constexpr int ServiceWaiting = 9;
inline constexpr int MultiWaiting = 10;
inline constexpr int GroupExpanded = 11;
inline constexpr int GroupCollapsed = 12;
inline constexpr int Blank = 13;
inline constexpr int Count = 14;
inline constexpr std::string_view Name = "IconList";
}  // namespace IconList

// The status button's pictures: entry i is the status i + 1, so the list
// starts with Online and holds no picture for Locked.
namespace AltIconList {
inline constexpr int Count = 7;
}  // namespace AltIconList

// Extended-status pictures: 0 is the birthday mark of the contact list,
// 1 to 47 the pictures a user may advertise, 48 the "none" cell of the picker.
namespace xStatusesList {
inline constexpr int Birthday = 0;
inline constexpr int None = 48;
inline constexpr int Count = 49;
inline constexpr std::string_view Name = "xStatus";
}  // namespace xStatusesList

inline std::string StatusImageName(std::string_view list, int index)
{
    return std::string(list) + "_" + std::to_string(index);
}

}  // namespace kestrava
