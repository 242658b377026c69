// The typing notice: its slide, a second notice while one is shown, the
// clicks, and the contact's picture.
#include "ui/TrayNoticeForm.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrava;

namespace {

constexpr int32_t kBoris = 40000003;
constexpr int32_t kClara = 40000004;

void Show(TTrayNoticeForm& notice, int32_t uid, const QString& picture = {})
{
    // Only kBoris is called "Борис"; any other uid is called "Клара".
    notice.ShowNotice(uid, uid == kBoris ? QStringLiteral("Борис") : QStringLiteral("Клара"), picture,
                      QStringLiteral("Пишет..."));
}

// Ticks until the notice stays; answers the ticks it took.
int TicksToStay(TTrayNoticeForm& notice)
{
    // Calls the timer slot directly instead of waiting; stops when the notice stays or hides, or
    // after 100 ticks so that a notice that never stays cannot loop forever.
    int ticks = 0;
    while (!notice.Staying() && notice.isVisible() && ticks < 100) {
        notice.TimerTimer();
        ++ticks;
    }
    return ticks;
}

TEST(TrayNoticeForm, UnrollsStaysAndRollsUp)
{
    TTrayNoticeForm notice;
    Show(notice, kBoris);
    EXPECT_TRUE(notice.isVisible());
    EXPECT_EQ(notice.Uid(), kBoris);
    EXPECT_EQ(notice.NickNamePanel->text(), QStringLiteral("Борис"));
    EXPECT_EQ(notice.NoticePanel->text(), QStringLiteral("Пишет..."));
    EXPECT_EQ(notice.Timer.interval(), TTrayNoticeForm::kStepMs);
    EXPECT_TRUE(notice.Timer.isActive());

    // Unrolling takes 17 steps to reach full width.
    EXPECT_EQ(TicksToStay(notice), 17);
    EXPECT_EQ(notice.NoticeWidth(), TTrayNoticeForm::kSize.width());
    EXPECT_EQ(notice.width(), TTrayNoticeForm::kSize.width());
    // Once unrolled, the timer switches to the stay interval.
    EXPECT_EQ(notice.Timer.interval(), TTrayNoticeForm::kStayMs);

    // The stay ends, then it rolls up and closes at 22 pixels.
    notice.TimerTimer();
    EXPECT_TRUE(notice.Shrinking());
    int smallest = notice.NoticeWidth();
    while (notice.isVisible()) {
        // Recorded before each tick, so after the loop it holds the last width shown before the
        // notice hid.
        smallest = notice.NoticeWidth();
        notice.TimerTimer();
    }
    EXPECT_EQ(smallest, 22);
    // Closing clears the uid.
    EXPECT_EQ(notice.Uid(), 0);
    EXPECT_FALSE(notice.Timer.isActive());
}

TEST(TrayNoticeForm, ASecondNoticeOnlyProlongsTheStay)
{
    TTrayNoticeForm notice;
    // A coarse timer may move its expiry by 5 % (150 ms of the stay): the
    // remaining times below must follow the clock alone.
    notice.Timer.setTimerType(Qt::PreciseTimer);
    Show(notice, kBoris);
    // One tick starts the unrolling.
    notice.TimerTimer();
    const int opening = notice.NoticeWidth();
    // While it unrolls nothing changes.
    Show(notice, kClara);
    EXPECT_EQ(notice.Uid(), kBoris);
    EXPECT_EQ(notice.NoticeWidth(), opening);
    EXPECT_FALSE(notice.Staying());

    TicksToStay(notice);
    // The 300 ms wait brings the remaining time under kStayMs - 200, so a restart shows as a jump
    // back above it.
    QTest::qWait(300);
    ASSERT_LT(notice.Timer.remainingTime(), TTrayNoticeForm::kStayMs - 200);
    Show(notice, kClara);
    EXPECT_EQ(notice.Uid(), kBoris) << "the first contact's notice stays on";
    EXPECT_TRUE(notice.Staying());
    EXPECT_GT(notice.Timer.remainingTime(), TTrayNoticeForm::kStayMs - 200) << "its stay started again";
    EXPECT_EQ(notice.NickNamePanel->text(), QStringLiteral("Борис"));

    // While it rolls up nothing changes either.
    notice.TimerTimer();
    // The first tick after staying ends the stay, and the second is one rolling-up step.
    notice.TimerTimer();
    ASSERT_TRUE(notice.Shrinking());
    const int shrinking = notice.NoticeWidth();
    Show(notice, kClara);
    EXPECT_TRUE(notice.Shrinking());
    EXPECT_EQ(notice.NoticeWidth(), shrinking);
}

TEST(TrayNoticeForm, LeftClickOpensOtherButtonsDismissRollingUpOnlyCloses)
{
    struct tCase {
        Qt::MouseButton button;
        bool shrinking;
        int opened, dismissed;
    };
    // A left click while showing opens, other buttons dismiss, and any click while rolling up only
    // closes with no signal.
    const tCase cases[] = {{Qt::LeftButton, false, 1, 0},
                           {Qt::RightButton, false, 0, 1},
                           {Qt::MiddleButton, false, 0, 1},
                           {Qt::LeftButton, true, 0, 0},
                           {Qt::RightButton, true, 0, 0}};
    for (const tCase& c : cases) {
        TTrayNoticeForm notice;
        QSignalSpy opened(&notice, &TTrayNoticeForm::openRequested);
        QSignalSpy dismissed(&notice, &TTrayNoticeForm::dismissed);
        Show(notice, kBoris);
        if (c.shrinking) {
            TicksToStay(notice);
            notice.TimerTimer();
            notice.TimerTimer();
            ASSERT_TRUE(notice.Shrinking());
        }
        // The release handler is called directly with the button, without a mouse event.
        notice.Released(c.button);
        EXPECT_FALSE(notice.isVisible()) << int(c.button) << c.shrinking;
        EXPECT_EQ(notice.Uid(), 0);
        ASSERT_EQ(opened.size(), c.opened) << int(c.button) << c.shrinking;
        ASSERT_EQ(dismissed.size(), c.dismissed) << int(c.button) << c.shrinking;
        if (c.opened) {
            // The signal's first argument is the contact's uid.
            EXPECT_EQ(opened[0][0].toInt(), kBoris);
        }
        if (c.dismissed) {
            EXPECT_EQ(dismissed[0][0].toInt(), kBoris);
        }
    }
}

TEST(TrayNoticeForm, ThePictureIsMirroredButAGifIsNot)
{
    QTemporaryDir dir;
    // Red on the left, blue on the right.
    QImage picture(2, 1, QImage::Format_RGB32);
    picture.setPixelColor(0, 0, Qt::red);
    picture.setPixelColor(1, 0, Qt::blue);
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    ASSERT_TRUE(picture.save(dir.filePath(QStringLiteral("photo.png")), "PNG"));
    // The same two pixels as a GIF (Qt writes none).
    const QString gif = write("photo.gif", QByteArray::fromHex("47494638396102000100800000ff00000000ff2c000000000200"
                                                               "0100000202440a003b"));
    struct tCase {
        QString path;
        QColor left;  // invalid: the program's icon instead
    };
    // The PNG is expected mirrored, with blue on the left; the GIF unmirrored, with red; a missing
    // file, a broken file and an empty path show no photo.
    const tCase cases[] = {{dir.filePath(QStringLiteral("photo.png")), Qt::blue},
                           {gif, Qt::red},
                           {dir.filePath(QStringLiteral("missing.png")), {}},
                           {write("broken.png", "not a picture"), {}},
                           {QString(), {}}};
    for (const tCase& c : cases) {
        TTrayNoticeForm notice;
        Show(notice, kBoris, c.path);
        const QImage shown = notice.MiniPhotoImage->pixmap().toImage();
        if (!c.left.isValid()) {
            // The program's icon may be empty or of another size; either shows that the photo was
            // not used.
            EXPECT_TRUE(shown.isNull() || shown.size() != picture.size()) << c.path.toStdString();
            continue;
        }
        ASSERT_EQ(shown.size(), picture.size()) << c.path.toStdString();
        EXPECT_EQ(shown.pixelColor(0, 0), c.left) << c.path.toStdString();
    }
}

}  // namespace
