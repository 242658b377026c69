#pragma once
#include <QRect>

namespace kestrava {

// Where the main window goes when its saved place is not wholly on the
// work area: the place a first start uses.
inline constexpr QRect kDefaultMainWindowPlace{403, 115, 187, 403};

// The saved place, or the default one when any edge of it lies outside the
// work area (a screen that was removed, a smaller resolution).
QRect MainWindowPlace(const QRect& saved, const QRect& workArea);

}  // namespace kestrava
