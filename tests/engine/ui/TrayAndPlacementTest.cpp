// The main window's and the tray's decisions, without a screen.
#include "ui/Placement.h"
#include "ui/StatusButton.h"
#include "ui/StatusImages.h"
#include "ui/TrayClick.h"
#include "ui/TrayFlash.h"
#include "ui/TrayTip.h"

#include <gtest/gtest.h>

namespace kestrava {
namespace {

TEST(TrayTip, NamesFromPeersCarryNoMarkupNorMnemonicsAndFit)
{
    // Each case feeds SafeTrayName one peer name. Newline, tab, escape and U+0085 each become one
    // blank, '&' is doubled, and '<' becomes U+2039. The result is cut to 63 characters. Sixty-two
    // x's plus '&' would double to 64, so the '&' is dropped whole rather than left single.
    const struct {
        const char* name;
        QString input;
        QString expected;
    } cases[] = {
        {"plain", QStringLiteral("Иван"), QStringLiteral("Иван")},
        {"controls become blanks", QStringLiteral("a\nb\tc\x1b") + QChar(0x85), QStringLiteral("a b c  ")},
        {"ampersand doubled", QStringLiteral("R&D"), QStringLiteral("R&&D")},
        {"markup neutralised", QStringLiteral("<b>x</b>"),
         QChar(0x2039) + QStringLiteral("b>x") + QChar(0x2039) + QStringLiteral("/b>")},
        {"cut to 63", QString(100, u'x'), QString(63, u'x')},
        {"a doubled & is never split", QString(62, u'x') + u'&', QString(62, u'x')},
        {"empty", QString(), QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(SafeTrayName(c.input), c.expected) << c.name;
    // The expected tip is the name as given, the status in parentheses, then one trailing blank.
    EXPECT_EQ(NormalTrayTip(QStringLiteral(" Kestrava"), QStringLiteral("На месте")),
              QStringLiteral(" Kestrava (На месте) "));
    // With a 70-character name and an empty status, the tip's length still comes out at exactly
    // kTrayTipLength.
    EXPECT_EQ(NormalTrayTip(QString(70, u'k'), QString()).size(), kTrayTipLength);
}

TEST(TrayFlash, AlternatesLongMessageAndShortBlankUntilNothingWaits)
{
    // One flash object runs through all steps, so each expected row depends on the ticks before
    // it.
    tTrayFlash flash;
    // The '<' in the announcement must reach the tip as U+2039, so Tick passes the waiting text
    // through the same name cleaning as SafeTrayName.
    const std::optional<QString> ann = QStringLiteral("A<n");
    // After a long wait the icon turns blank (or padlock when locked) for the short interval.
    // After a short wait the message icon shows for the long interval. A tick with nothing waiting
    // stops the flash and restores the long interval, so the next start begins with the blank
    // again.
    const struct {
        std::optional<QString> waiting;
        bool locked;
        bool stop;
        int icon;
        int interval;
    } steps[] = {
        // Started with the long interval: the first tick shows the blank.
        {ann, false, false, IconList::Blank, tTrayFlash::kShortMs},
        {ann, false, false, IconList::MessageWaiting, tTrayFlash::kLongMs},
        {ann, true, false, IconList::Locked, tTrayFlash::kShortMs},
        {ann, true, false, IconList::MessageWaiting, tTrayFlash::kLongMs},
        {std::nullopt, false, true, 0, tTrayFlash::kLongMs},
        // A new start begins again with the long phase.
        {ann, false, false, IconList::Blank, tTrayFlash::kShortMs},
    };
    int n = 0;
    for (const auto& s : steps) {
        const tTrayFlash::tStep step = flash.Tick(s.waiting, s.locked);
        EXPECT_EQ(step.stop, s.stop) << n;
        if (!s.stop) {
            EXPECT_EQ(step.icon, s.icon) << n;
            EXPECT_EQ(step.tip, QStringLiteral("A") + QChar(0x2039) + u'n') << n;
        }
        // IntervalMs is read after each tick and is the wait before the next one.
        EXPECT_EQ(flash.IntervalMs(), s.interval) << n;
        ++n;
    }
}

TEST(TrayFlash, TheShellIsToldOnlyOfChanges)
{
    // tTrayShown remembers the last icon and tip. Change is true only when either differs from
    // them.
    tTrayShown shown;
    EXPECT_TRUE(shown.Change(1, QStringLiteral("a")));
    EXPECT_FALSE(shown.Change(1, QStringLiteral("a")));
    EXPECT_TRUE(shown.Change(8, QStringLiteral("a")));
    EXPECT_TRUE(shown.Change(8, QStringLiteral("b")));
    // After Forget, the same pair counts as new again.
    shown.Forget();
    EXPECT_TRUE(shown.Change(8, QStringLiteral("b")));
}

TEST(TrayClick, ReactionTable)
{
    using B = tTrayButton;
    using R = tTrayReaction;
    // Fields a case does not name keep their defaults. The rows fix the priorities. Busy or
    // departing gives Nothing even when locked. Locked sends either button to OpenUnlock. With a
    // message waiting, left opens it even over a visible window, while right still opens the menu.
    const struct {
        const char* name;
        B button;
        tTrayClickState state;
        R expected;
    } cases[] = {
        {"left shows a hidden window", B::Left, {}, R::ShowMain},
        {"left hides a shown window", B::Left, {.mainVisible = true}, R::HideMain},
        {"left opens the waiting message", B::Left, {.messagesWait = true, .mainVisible = true}, R::OpenWaitingWindow},
        {"right opens the menu", B::Right, {.messagesWait = true}, R::OpenMenu},
        {"locked, left", B::Left, {.locked = true, .messagesWait = true}, R::OpenUnlock},
        {"locked, right", B::Right, {.locked = true}, R::OpenUnlock},
        {"middle button", B::Other, {}, R::Nothing},
        {"departing", B::Left, {.departing = true}, R::Nothing},
        {"menu or dialog open", B::Right, {.busy = true}, R::Nothing},
        {"dialog open while locked", B::Left, {.busy = true, .locked = true}, R::Nothing},
    };
    for (const auto& c : cases) EXPECT_EQ(TrayClickReaction(c.button, c.state), c.expected) << c.name;
}

TEST(StatusButton, PictureAndCaptionFitting)
{
    using S = tStatusesOnline;
    // Each nonzero x1 or x2 adds one extra icon 19 pixels wide. For example, Busy with 3 and 7 has
    // two extras: width 16+19+19=54, and the status icon is drawn at 38. Disabling drops the
    // extras. Only Away and Busy take icons from the button's own list. An unknown status such as
    // 200 shows the offline icon.
    const struct {
        S status;
        bool disable;
        int x1, x2;
        int width, extended, statusX, icon;
    } pictures[] = {
        {S::Online, false, 0, 0, 16, 0, 0, IconList::Online},
        {S::Away, false, 3, 0, 35, 1, 19, 2},
        {S::Busy, false, 3, 7, 54, 2, 38, 4},
        {S::Busy, true, 3, 7, 16, 0, 0, 4},
        // Locked has no entry in the button's own list: the main list's padlock.
        {S::Locked, false, 0, 0, 16, 0, 0, IconList::Locked},
        {S::Offline, false, 0, 0, 16, 0, 0, IconList::Offline},
        {S::OffComp, false, 0, 0, 16, 0, 0, IconList::OffComp},
        {S(200), false, 0, 0, 16, 0, 0, IconList::Offline},
    };
    for (const auto& p : pictures) {
        const tStatusButtonPicture got = StatusButtonPicture(p.status, p.disable, p.x1, p.x2);
        EXPECT_EQ(got.width, p.width) << int(p.status);
        EXPECT_EQ(got.extendedCount, p.extended) << int(p.status);
        EXPECT_EQ(got.statusX, p.statusX) << int(p.status);
        EXPECT_EQ(got.statusIcon, p.icon) << int(p.status);
    }
    // These rows fit a room of button width minus 38 minus 19 per extra icon. For 142 with two
    // extras the room is 142-38-38=66, so 66 fits and 67 does not. A 30-pixel button fits no text,
    // and 38 fits only empty text.
    const struct {
        int button, extended, text;
        bool fits;
    } captions[] = {
        {142, 0, 104, true}, {142, 0, 105, false}, {142, 2, 66, true},
        {142, 2, 67, false}, {30, 0, 1, false},    {38, 0, 0, true},
    };
    for (const auto& c : captions)
        EXPECT_EQ(StatusCaptionFits(c.button, c.extended, c.text), c.fits)
            << c.button << " " << c.extended << " " << c.text;
}

TEST(Placement, OneAndTwoScreens)
{
    const QRect left(0, 0, 1280, 984);      // primary, a panel at the bottom
    const QRect right(1280, 0, 1024, 768);  // second screen to the right
    const QList<QRect> two{left, right};
    const QList<QRect> one{left};
    // A saved rectangle wholly inside any area is kept. One that sticks out is moved back: 768-500
    // gives top 268. One touching no area gets the fixed rectangle (403,115,187,403), whatever its
    // saved size. One taller than the area is cut to its height at top 0.
    const struct {
        const char* name;
        QList<QRect> areas;
        QRect saved;
        QRect expected;
    } cases[] = {
        {"inside the primary", two, QRect(900, 300, 200, 500), QRect(900, 300, 200, 500)},
        {"inside the second", two, QRect(1500, 100, 200, 500), QRect(1500, 100, 200, 500)},
        {"sticks out below the second", two, QRect(1500, 500, 200, 500), QRect(1500, 268, 200, 500)},
        {"second screen gone", one, QRect(1500, 100, 200, 500), QRect(403, 115, 187, 403)},
        {"far away", two, QRect(-5000, -5000, 187, 403), QRect(403, 115, 187, 403)},
        {"taller than the screen", one, QRect(100, 100, 200, 1500), QRect(100, 0, 200, 984)},
    };
    for (const auto& c : cases) EXPECT_EQ(PlaceOnScreens(c.saved, c.areas, 0), c.expected) << c.name;
    // A primary that does not start at the origin still gets the window.
    const QRect shifted(2000, 0, 300, 300);
    // Only containment is checked here, so the exact position for a shifted primary is left open.
    EXPECT_TRUE(shifted.contains(PlaceOnScreens(QRect(-9000, 0, 187, 403), {shifted}, 0).topLeft()));
}

TEST(Placement, MenusOpenTowardsTheRoomAndStayOnTheirScreen)
{
    const QRect area(0, 0, 1280, 1024);
    const QSize menu(230, 250);
    // The menu opens right and down from the point. Where that would cross an edge it opens the
    // other way instead: 1270-230=1040 and 1020-250=770.
    const struct {
        const char* name;
        QPoint at;
        QRect expected;
    } cases[] = {
        {"room right and below", QPoint(100, 100), QRect(100, 100, 230, 250)},
        {"bottom-right corner: up and left", QPoint(1270, 1020), QRect(1040, 770, 230, 250)},
        {"right edge only", QPoint(1200, 100), QRect(970, 100, 230, 250)},
        {"bottom edge only", QPoint(100, 1000), QRect(100, 750, 230, 250)},
    };
    for (const auto& c : cases) EXPECT_EQ(MenuPlace(c.at, menu, area), c.expected) << c.name;
    // On the second screen, clamped to it rather than to the primary.
    const QRect second(1280, 0, 1024, 768);
    // A 900-pixel menu on a 768-pixel screen must still end up wholly inside that screen.
    EXPECT_TRUE(second.contains(MenuPlace(QPoint(1290, 5), QSize(300, 900), second)));

    // In these cases the left edge is the smaller of the first two arguments.
    EXPECT_EQ(StatusPopupPlace(500, 400, 700, QSize(164, 106), area), QRect(400, 650, 164, 106));
    EXPECT_EQ(StatusPopupPlace(300, 400, 700, QSize(164, 106), area), QRect(300, 650, 164, 106));
    // Near the right edge the popup is pulled back so its right edge is the area's last column,
    // 1279.
    EXPECT_EQ(StatusPopupPlace(1270, 1279, 1000, QSize(164, 106), area).right(), 1279);
}

TEST(Placement, SnapsWithinSevenPixels)
{
    const QRect area(0, 0, 1280, 984);
    // An edge within 7 pixels snaps to the area's edge, and 8 does not. On the right,
    // 1075+200=1275 is 5 short of 1280, giving x 1080. At the bottom, 580+400=980 is 4 short of
    // 984, giving y 584. A rectangle 5 pixels past the left edge also snaps to 0.
    const struct {
        QRect rect;
        QRect expected;
    } cases[] = {
        {QRect(7, 7, 200, 400), QRect(0, 0, 200, 400)},
        {QRect(8, 8, 200, 400), QRect(8, 8, 200, 400)},
        {QRect(1075, 580, 200, 400), QRect(1080, 584, 200, 400)},
        {QRect(-5, 300, 200, 400), QRect(0, 300, 200, 400)},
    };
    for (const auto& c : cases) EXPECT_EQ(SnapToEdges(c.rect, area), c.expected) << c.rect.x() << "," << c.rect.y();
}

// A new window never opens exactly on one of the program's windows.
TEST(FreePlace, MovesOffTheWindowsAlreadyThere)
{
    const QRect area(0, 0, 1280, 1000);
    const QRect wanted(400, 300, 300, 200);
    // A window counts as taken even a few pixels off the wanted place. The place steps 24 pixels
    // diagonally until it is free. From (960,780) that step would pass the right edge, and the
    // case expects (24,0).
    const struct {
        const char* name;
        QList<QRect> taken;
        QRect expected;
    } cases[] = {
        {"nothing there", {}, wanted},
        {"another window elsewhere", {QRect(0, 0, 300, 200)}, wanted},
        {"one window on the place", {wanted}, wanted.translated(24, 24)},
        {"a few pixels off still counts", {wanted.translated(5, -3)}, wanted.translated(24, 24)},
        {"a cascade of two", {wanted, wanted.translated(24, 24)}, wanted.translated(48, 48)},
        {"the step would leave the area: from the corner", {QRect(960, 780, 300, 200)}, QRect(24, 0, 300, 200)},
    };
    for (const auto& c : cases) {
        // The last case wants the corner rectangle instead of the shared one, picked by its name.
        const QRect want =
            QString::fromLatin1(c.name).startsWith(QStringLiteral("the step")) ? QRect(960, 780, 300, 200) : wanted;
        EXPECT_EQ(FreePlace(want, c.taken, area), c.expected) << c.name;
    }
    // Side by side: a step of the window's width.
    EXPECT_EQ(FreePlace(wanted, {wanted}, area, QPoint(-308, 0)), wanted.translated(-308, 0));
    // Every place taken: it ends somewhere inside the area, not in a loop.
    QList<QRect> everywhere;
    // Windows every 24 pixels in both directions fill every cascade place, so the search must end
    // without finding a free one.
    for (int x = 0; x < 1280; x += 24)
        for (int y = 0; y < 1000; y += 24) everywhere << QRect(x, y, 300, 200);
    EXPECT_TRUE(area.contains(FreePlace(wanted, everywhere, area)));
}

}  // namespace
}  // namespace kestrava
