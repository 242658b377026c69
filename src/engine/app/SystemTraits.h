#pragma once

namespace kestrava {

// What the windows once asked the operating system's version and the
// desktop's visual-effects switch. Every desktop this program runs on draws
// modern captions with effects, and every one is new enough, so the answers
// are fixed here, in one place, rather than probed.
struct tSystemTraits {
    bool visualEffects = true;
    bool newCaptionStyle = true;
    int captionStyle = 2;   // 1: the oldest of the modern caption styles
    bool supported = true;  // new enough to run the program at all
};

inline constexpr tSystemTraits kSystemTraits{};

// The margin, in pixels, between the main window's edges and its panels.
inline constexpr int MainPanelInset(const tSystemTraits& traits)
{
    return traits.visualEffects && traits.newCaptionStyle ? 16 : 8;
}

}  // namespace kestrava
