/*
 * Lays out the status button's pictures and decides whether its caption fits.
 */
#include "ui/StatusButton.h"

namespace kestrava {

tStatusButtonPicture StatusButtonPicture(tStatusesOnline status, bool disablePicture, int xStatus1, int xStatus2)
{
    tStatusButtonPicture picture;
    if (!disablePicture) picture.extendedCount = (xStatus1 > 0 ? 1 : 0) + (xStatus2 > 0 ? 1 : 0);
    picture.statusX = picture.extendedCount * kExtendedPictureStep;
    picture.width = picture.statusX + 16;
    const int index = int(status);
    // A status outside 0..OffComp shows the Offline icon.
    picture.statusIcon = index >= 0 && index <= int(tStatusesOnline::OffComp) ? index : int(tStatusesOnline::Offline);
    return picture;
}

bool StatusCaptionFits(int buttonWidth, int extendedCount, int textWidth)
{
    // E.g. a 120-pixel button with two extended pictures shows a caption up to 44 pixels wide: 120
    // - 38 - 38.
    return buttonWidth - 38 >= extendedCount * kExtendedPictureStep + textWidth;
}

}  // namespace kestrava
