/*
 * Checks the status icon lists for size, range and distinct pictures; the theme library's cursors,
 * icons and pixmaps, missing names included; the rounded mask each kind of window gets from the
 * settings; and loading a picture file into a label as a still or a movie. The ThemeWidgets
 * fixture loads the built theme library when it is constructed and stops each of its tests in
 * SetUp if that load gave nothing.
 */
#include "app/Settings.h"
#include "support/Pictures.h"
#include "ui/PictureLabel.h"
#include "ui/RoundedRegion.h"
#include "ui/StatusIcons.h"
#include "ui/ThemeLibrary.h"
#include "ui/ThemePictures.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QTemporaryDir>
#include <QWidget>

using namespace kestrava;
using namespace kestrava::test;

TEST(StatusIcons, EveryListEntryIsASixteenPixelPicture)
{
    for (int i = 0; i < IconList::Count; ++i) EXPECT_EQ(StatusPixmap(i).size(), QSize(16, 16)) << "IconList " << i;
    for (int i = 0; i < xStatusesList::Count; ++i)
        EXPECT_EQ(XStatusPixmap(i).size(), QSize(16, 16)) << "xStatusesList " << i;
    // One below the range and the count itself both give an empty pixmap.
    for (int i : {-1, IconList::Count}) EXPECT_TRUE(StatusPixmap(i).isNull()) << i;
    for (int i : {-1, xStatusesList::Count}) EXPECT_TRUE(XStatusPixmap(i).isNull()) << i;
    EXPECT_TRUE(AltStatusPixmap(-1).isNull());
    EXPECT_TRUE(AltStatusPixmap(AltIconList::Count).isNull());
    EXPECT_FALSE(StatusIcon(IconList::Online).isNull());
}

TEST(StatusIcons, TheStatusButtonShowsTheStateAfterItsIndex)
{
    for (int i = 0; i < AltIconList::Count; ++i)
        EXPECT_EQ(AltStatusPixmap(i).toImage(), StatusPixmap(i + 1).toImage()) << i;
}

TEST(StatusIcons, TheFlashPhaseIsBlankAndTheStatesAreDistinct)
{
    const QImage blank = StatusPixmap(IconList::Blank).toImage();
    for (int y = 0; y < blank.height(); ++y)
        for (int x = 0; x < blank.width(); ++x) ASSERT_EQ(blank.pixelColor(x, y).alpha(), 0);
    // Each pair of states below Blank is compared once.
    for (int a = 0; a < IconList::Blank; ++a)
        for (int b = a + 1; b < IconList::Blank; ++b)
            EXPECT_NE(StatusPixmap(a).toImage(), StatusPixmap(b).toImage()) << a << " and " << b;
}

class ThemeWidgets : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(theme, nullptr); }
    std::unique_ptr<tThemeLibrary> theme = tThemeLibrary::Load(ThemeLibraryFile(BuiltThemesFolder()));
};

TEST_F(ThemeWidgets, CursorsKeepTheirHotSpotAndIconsTheirSizes)
{
    const QCursor cursor = ThemeCursor(u"zDragAndDropNoGroup");
    EXPECT_EQ(cursor.shape(), Qt::BitmapCursor);
    // The hot spot (2, 2) of a 32×32 picture must survive loading.
    EXPECT_EQ(cursor.hotSpot(), QPoint(2, 2));
    EXPECT_EQ(cursor.pixmap().size(), QSize(32, 32));

    const QList<QSize> sizes = ThemeIcon(u"zIconHistory").availableSizes();
    for (const QSize size : {QSize(16, 16), QSize(48, 48)}) EXPECT_TRUE(sizes.contains(size)) << size.width();
    EXPECT_EQ(ThemePixmap(u"zButtonSetup").size(), QSize(16, 16));
}

TEST_F(ThemeWidgets, MissingPicturesGiveEmptyOnes)
{
    EXPECT_TRUE(ThemePixmap(u"zMissing").isNull());
    EXPECT_TRUE(ThemeIcon(u"zMissing").isNull());
    // A missing cursor falls back to the arrow shape.
    EXPECT_EQ(ThemeCursor(u"zMissing").shape(), Qt::ArrowCursor);
}

TEST(ApplyRoundedRegion, FollowsItsSettingOnFramelessWindowsOnly)
{
    tSettings settings;
    settings.RoundedContactList = true;
    settings.RoundedMW = false;
    // The cases show MainWindow following RoundedContactList and MessageWindow following
    // RoundedMW, which is off.
    settings.RoundedOther = true;
    const struct {
        tWindowShape shape;
        bool frameless;
        bool masked;
    } cases[] = {
        {tWindowShape::MainWindow, true, true}, {tWindowShape::MessageWindow, true, false},
        {tWindowShape::Other, true, true},      {tWindowShape::MainWindow, false, false},
        {tWindowShape::Other, false, false},
    };
    for (const auto& c : cases) {
        QWidget window(nullptr, c.frameless ? Qt::FramelessWindowHint : Qt::Window);
        window.resize(200, 100);
        window.setMask(QRegion(0, 0, 5, 5));  // a stale mask is replaced or cleared
        ApplyRoundedRegion(window, c.shape, settings);
        // A non-empty mask means the window was rounded; an empty one means the stale mask was
        // cleared.
        EXPECT_EQ(!window.mask().isEmpty(), c.masked) << int(c.shape) << c.frameless;
        if (!c.masked) continue;
        // Corners are cut while edge midpoints stay, and (196, 96), three pixels in from the
        // bottom-right corner, is kept.
        EXPECT_FALSE(window.mask().contains(QPoint(0, 0)));
        EXPECT_FALSE(window.mask().contains(QPoint(199, 99)));
        EXPECT_TRUE(window.mask().contains(QPoint(100, 0)));
        EXPECT_TRUE(window.mask().contains(QPoint(0, 50)));
        EXPECT_TRUE(window.mask().contains(QPoint(196, 96)));
    }
}

TEST(PictureLabel, GifMovesOnlyWhenAsked)
{
    QTemporaryDir dir;
    QFile gif(dir.filePath(QStringLiteral("photo.gif")));
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
    gif.write(TwoFrameGif());
    gif.close();

    QLabel still;
    // false asks for a still: the label gets a pixmap of the first frame, red at its top-left
    // pixel.
    ASSERT_TRUE(LoadPictureFile(still, false, gif.fileName()));
    EXPECT_EQ(still.movie(), nullptr);
    EXPECT_EQ(still.pixmap().toImage().pixelColor(0, 0), QColor(Qt::red));

    QLabel moving;
    ASSERT_TRUE(LoadPictureFile(moving, true, gif.fileName()));
    ASSERT_NE(moving.movie(), nullptr);
    EXPECT_EQ(moving.movie()->frameCount(), 2);

    // A failure leaves the label's picture for the caller's default.
    EXPECT_FALSE(LoadPictureFile(still, true, dir.filePath(QStringLiteral("missing.gif"))));
    // The still picture from the first load is still there.
    EXPECT_FALSE(still.pixmap().isNull());
}
