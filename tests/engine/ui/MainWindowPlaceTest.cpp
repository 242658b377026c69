/*
 * Pins MainWindowPlace: a saved rectangle lying wholly inside the work area is kept, and one with
 * any edge outside it gives kDefaultMainWindowPlace.
 */
#include "ui/MainWindowPlace.h"

#include <gtest/gtest.h>

namespace kestrava {
namespace {

TEST(MainWindowPlace, AnyEdgeOutsideTheWorkAreaGivesTheFirstStartsPlace)
{
    const QRect workArea(0, 0, 1280, 984);  // a panel takes the bottom 40 pixels
    // The "bottom below" row reaches 500 + 485 = 985, one past the work area's 984, and the "right
    // of it" row reaches 1100 + 200 = 1300, past 1280. A rectangle equal to the work area still
    // counts as inside.
    const struct {
        const char* name;
        QRect saved;
        QRect expected;
    } cases[] = {
        {"inside", QRect(900, 300, 200, 500), QRect(900, 300, 200, 500)},
        {"touching every edge", QRect(0, 0, 1280, 984), QRect(0, 0, 1280, 984)},
        {"top above", QRect(900, -1, 200, 500), kDefaultMainWindowPlace},
        {"bottom below, under the panel", QRect(900, 500, 200, 485), kDefaultMainWindowPlace},
        {"left of it", QRect(-150, 300, 200, 500), kDefaultMainWindowPlace},
        {"right of it", QRect(1100, 300, 200, 500), kDefaultMainWindowPlace},
        {"on a screen that is gone", QRect(3000, 300, 200, 500), kDefaultMainWindowPlace},
    };
    for (const auto& c : cases) EXPECT_EQ(MainWindowPlace(c.saved, workArea), c.expected) << c.name;
    // The default place itself is pinned too.
    EXPECT_EQ(kDefaultMainWindowPlace, QRect(QPoint(403, 115), QSize(187, 403)));
}

}  // namespace
}  // namespace kestrava
