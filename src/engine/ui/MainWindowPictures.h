#pragma once
#include <string_view>

namespace kestrava {

// The theme pictures of the main window's buttons. The toggle buttons show
// the picture of their setting's state and are updated after each change.
enum class tMainToggle { ShowGroups, OnlineContacts, Sound, FormInFront };

struct tTogglePictures {
    std::string_view on;
    std::string_view off;
};

// The settings: ShowGroups, ShowOfflineUsers, SoundOn and FrontIn.
inline constexpr tTogglePictures TogglePictures(tMainToggle toggle)
{
    switch (toggle) {
        case tMainToggle::ShowGroups:
            return {"zButtonGroupOn", "zButtonGroupOff"};
        case tMainToggle::OnlineContacts:
            return {"zButtonShowOffUsers", "zButtonShowOnlineUsers"};
        case tMainToggle::Sound:
            return {"zButtonSoundOn", "zButtonSoundOff"};
        case tMainToggle::FormInFront:
            return {"zButtonMainFormFrontIn", "zButtonMainFormBehind"};
    }
    return {};
}

inline constexpr std::string_view ToggleButtonPicture(tMainToggle toggle, bool on)
{
    return on ? TogglePictures(toggle).on : TogglePictures(toggle).off;
}

// Buttons whose picture never changes, set when the main window is created;
// the contact list's background, tiled, and its selected-row bar.
inline constexpr std::string_view kButtonMessage2All = "zButtonMessage2all";
inline constexpr std::string_view kButtonSetup = "zButtonSetup";
inline constexpr std::string_view kButtonPersonalStatus = "zButtonPersonalStatus";
inline constexpr std::string_view kButtonSearchUsers = "zButtonSearchUsers";
inline constexpr std::string_view kButtonInternet = "zButtonInternet";
inline constexpr std::string_view kButtonLock = "zButtonLock";
inline constexpr std::string_view kListBackground = "zclBackground1";
inline constexpr std::string_view kListSelectedRow = "zclPointerGreen";

}  // namespace kestrava
