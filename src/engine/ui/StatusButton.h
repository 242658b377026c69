#pragma once
#include "app/Statuses.h"

namespace kestrava {

// The status button's picture: the extended-status pictures side by side,
// then the status picture; 16 pixels high.
struct tStatusButtonPicture {
    int width = 16;
    int extendedCount = 0;  // 0, 1 or 2 pictures, at x 0 and x 19
    int statusX = 0;        // where the status picture goes
    // Index into the main icon list (0..7 follow tStatusesOnline). Locked,
    // Offline and OffComp take the list's own pictures.
    int statusIcon = 1;
};

inline constexpr int kExtendedPictureStep = 19;

// xStatus1/xStatus2 are extended-status picture numbers, 0 for none.
tStatusButtonPicture StatusButtonPicture(tStatusesOnline status, bool disablePicture, int xStatus1, int xStatus2);

// The caption is shown only when it fits: the button's width less 38 must
// hold the extended pictures and the text.
bool StatusCaptionFits(int buttonWidth, int extendedCount, int textWidth);

}  // namespace kestrava
