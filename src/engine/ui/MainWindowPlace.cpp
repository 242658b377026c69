/*
 * Keeps the saved main window place only when all four of its edges lie within the work area.
 */
#include "ui/MainWindowPlace.h"

namespace kestrava {

QRect MainWindowPlace(const QRect& saved, const QRect& workArea)
{
    const bool outside = saved.top() < workArea.top() || saved.bottom() > workArea.bottom() ||
                         saved.left() < workArea.left() || saved.right() > workArea.right();
    return outside ? kDefaultMainWindowPlace : saved;
}

}  // namespace kestrava
