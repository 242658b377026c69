#pragma once

namespace kestrava {

// What the windows once asked the operating system's version and the
// desktop's visual-effects switch. Every desktop this program runs on is new
// enough to run it and draws modern captions with effects, so the answers are
// fixed here, in one place, rather than probed.
struct tSystemTraits {
    bool visualEffects = true;
    bool newCaptionStyle = true;
    int captionStyle = 2;  // 1: the oldest of the modern caption styles
};

inline constexpr tSystemTraits kSystemTraits{};

// The margin, in pixels, between the main window's edges and its panels.
inline constexpr int MainPanelInset(const tSystemTraits& traits)
{
    return traits.visualEffects && traits.newCaptionStyle ? 16 : 8;
}

}  // namespace kestrava
