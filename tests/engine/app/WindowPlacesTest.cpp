/*
 * Tests keeping message window places per contact in an ini file and fitting a stored place on
 * screen. SaveWindowPlaces writes a section for each contact passed and one for the answer window,
 * and leaves other contacts' sections in place. LoadWindowPlace gives a default place for a
 * contact with no section. FitWindowPlace turns a place into geometry inside a work area, centring
 * the default size when the place does not fit.
 */
#include "FileFixture.h"
#include "app/WindowPlaces.h"
#include "base/IniFile.h"

namespace kestrava {
namespace {

using tWindowPlacesTest = test::tFileFixture;

TEST_F(tWindowPlacesTest, SavesAndLoadsPlacesPerContact)
{
    const QString path = Put("u.win", "[55555555]\r\nTop=1\r\nLeft=2\r\nCompact=1\r\n");
    tContactWindowPlace first{12345678, {}};
    first.place.Top = 40;
    first.place.Left = 50;
    first.place.Height = 500;
    first.place.Width = 600;
    first.place.State = 2;
    first.place.Typing = false;
    first.place.Spelling = true;
    first.place.Compact = true;
    tWindowPlace multi;
    multi.Top = 10;
    multi.Left = 20;
    multi.State = 2;  // not kept for the answer window
    // The second contact is saved with a default-built place.
    ASSERT_TRUE(SaveWindowPlaces(path, {first, {23456789, {}}}, multi));

    const tWindowPlace loaded = LoadWindowPlace(path, 12345678);
    EXPECT_EQ(loaded.Top, 40);
    EXPECT_EQ(loaded.Left, 50);
    EXPECT_EQ(loaded.Height, 500);
    EXPECT_EQ(loaded.Width, 600);
    EXPECT_EQ(loaded.State, 2);
    EXPECT_FALSE(loaded.Typing);
    EXPECT_TRUE(loaded.Spelling);
    EXPECT_TRUE(loaded.Compact);

    const tWindowPlace answer = LoadWindowPlace(path, kMultiAnswerPlace);
    EXPECT_EQ(answer.Top, 10);
    EXPECT_EQ(answer.State, 0);
    // The answer window's section holds exactly four keys, which is why State reads back as 0
    // despite being set to 2.
    EXPECT_EQ(tIniFile(path).ReadSection("99999999").size(), 4);

    // A contact whose window is not open now keeps its old place.
    EXPECT_TRUE(LoadWindowPlace(path, 55555555).Compact);

    const tWindowPlace none = LoadWindowPlace(path, 87654321);
    // -1000 for Top and Left means no stored position; the size defaults to 412 by 331.
    EXPECT_EQ(none.Top, -1000);
    EXPECT_EQ(none.Left, -1000);
    EXPECT_EQ(none.Height, 331);
    EXPECT_EQ(none.Width, 412);
    EXPECT_EQ(none.State, 0);
    EXPECT_TRUE(none.Typing);
    EXPECT_FALSE(none.Spelling);
    EXPECT_FALSE(none.Compact);
}

TEST(WindowPlace, FitsIntoTheWorkArea)
{
    // QRect takes x, y, width and height, so Left maps to x and Top to y; this work area starts 30
    // pixels down.
    const QRect workArea(0, 30, 1280, 994);
    // The default 412 by 331 size centred in the work area: x = (1280 - 412) / 2 = 434 and y = 30
    // + (994 - 331) / 2 = 361.
    const QRect centred(434, 361, 412, 331);
    const auto place = [](int32_t top, int32_t left, int32_t height, int32_t width, int32_t state) {
        tWindowPlace p;
        p.Top = top;
        p.Left = left;
        p.Height = height;
        p.Width = width;
        p.State = state;
        return p;
    };
    const struct {
        const char* name;
        tWindowPlace place;
        QRect geometry;
        bool maximised;
    } cases[] = {
        {"inside", place(100, 200, 300, 400, 0), QRect(200, 100, 400, 300), false},
        {"touching the edges", place(30, 0, 994, 1280, 0), workArea, false},
        {"no stored position keeps the current one", place(-1000, 5, 300, 400, 0), QRect(60, 70, 400, 300), false},
        {"partly outside", place(900, 200, 300, 400, 0), centred, false},
        {"above the work area", place(0, 200, 300, 400, 0), centred, false},
        {"empty", place(100, 200, 0, 400, 0), centred, false},
        {"absurd values", place(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX, 0), centred, false},
        {"maximised", place(100, 200, 300, 400, 2), QRect(200, 100, 400, 300), true},
        {"minimised opens normal", place(100, 200, 300, 400, 1), QRect(200, 100, 400, 300), false},
    };
    for (const auto& c : cases) {
        // QPoint(60, 70) is the window's current position, used only when Top is -1000; State 2
        // gives a maximised window and 1 a normal one.
        const tPlacedWindow placed = FitWindowPlace(c.place, QPoint(60, 70), workArea);
        EXPECT_EQ(placed.geometry, c.geometry) << c.name;
        EXPECT_EQ(placed.maximised, c.maximised) << c.name;
    }
}

}  // namespace
}  // namespace kestrava
