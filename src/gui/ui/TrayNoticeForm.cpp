/*
 * A frameless tool window that does not take activation, with its width slid by one timer.
 * ShowNotice places it and starts 16 ms ticks. TimerTimer widens it by 16 pixels a tick up to 262,
 * switches the same timer to a 3000 ms stay, then shrinks it by 16 a tick and closes it. A stay is
 * told apart from sliding only by the timer's interval. Releases on the window, or on any child
 * through the event filter, reach Released, which closes the notice and signals the contact unless
 * it was already shrinking.
 */
#include "ui/TrayNoticeForm.h"

#include "app/PlainText.h"
#include "app/Settings.h"
#include "ui/PictureFile.h"
#include "ui/RoundedRegion.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <algorithm>

namespace kestrava {

namespace {

// Side of the contact picture in pixels; a larger picture is cropped to its top-left 64 by 64.
constexpr int kMainPicture = 64;

QWidget* Panel(QWidget* parent, const QColor& colour, const QRect& place)
{
    auto* panel = new QWidget(parent);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colour);
    panel->setPalette(palette);
    panel->setGeometry(place);
    return panel;
}

}  // namespace

TTrayNoticeForm::TTrayNoticeForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("TrayNoticeForm"));
    // It slides out beside whatever the user works in and must not take the
    // keyboard from it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xA6, 0xCA, 0xF0));
    setPalette(palette);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    setFont(font);

    // Panels have fixed places in the full 262 by 81 window; while the window is narrower they are
    // cut at its right edge, which gives the unrolling look.
    MainPanel = Panel(this, Qt::white, {1, 1, 260, 79});
    ImagePanel = Panel(MainPanel, QColor(0xFF, 0xFF, 0xCC), {0, 0, 78, 78});
    MiniPhotoImage = new QLabel(ImagePanel);
    MiniPhotoImage->setGeometry(7, 7, kMainPicture, kMainPicture);
    MiniPhotoImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    NickNamePanel = new tPlainLabel(MainPanel);
    // A long name wraps onto the lines above the notice.
    NickNamePanel->setGeometry(84, 2, 172, 44);
    NickNamePanel->setWordWrap(true);
    QPalette green = NickNamePanel->palette();
    green.setColor(QPalette::WindowText, QColor(0, 128, 0));
    NickNamePanel->setPalette(green);
    NoticePanel = new tPlainLabel(MainPanel);
    NoticePanel->setGeometry(90, 47, 160, 25);
    QFont bold = font;
    bold.setBold(true);
    NoticePanel->setFont(bold);
    // The filter sends the children's releases to Released as well, so a click anywhere on the
    // notice counts.
    for (QWidget* part : {static_cast<QWidget*>(MainPanel), ImagePanel, static_cast<QWidget*>(MiniPhotoImage),
                          static_cast<QWidget*>(NickNamePanel), static_cast<QWidget*>(NoticePanel)})
        part->installEventFilter(this);

    Timer.setInterval(kStepMs);
    connect(&Timer, &QTimer::timeout, this, &TTrayNoticeForm::TimerTimer);
    // Starts one pixel wide, the narrowest a window can be, until ShowNotice grows it.
    resize(1, kSize.height());
}

void TTrayNoticeForm::ShowPicture(const QString& picture)
{
    QImage image;
    QPixmap shown;
    if (!picture.isEmpty() && LoadPictureFile(image, picture)) {
        // The contact faces the text beside it; a GIF stays as it was drawn.
        if (!IsGifPath(picture)) image = image.mirrored(true, false);
        if (!image.isNull())
            shown = QPixmap::fromImage(
                image.copy(0, 0, std::min(image.width(), kMainPicture), std::min(image.height(), kMainPicture)));
    }
    // Used when there is no path, the file fails to load, or the image is empty.
    if (shown.isNull()) shown = QApplication::windowIcon().pixmap(kMainPicture, kMainPicture);
    MiniPhotoImage->setPixmap(shown);
}

void TTrayNoticeForm::ShowNotice(int32_t uid, const QString& name, const QString& picture, const QString& text)
{
    // uid_ 0 means no contact, so a visible notice that has been cleared is replaced. During the
    // stay, restarting the 3-second timer extends it; during a slide the call is dropped.
    if (isVisible() && uid_ != 0) {
        if (Staying()) Timer.start(kStayMs);
        return;
    }
    uid_ = uid;
    shrinking_ = false;
    width_ = 0;
    ShowPicture(picture);
    NickNamePanel->setText(name);
    NoticePanel->setText(text);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect whole = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QRect work = screen ? screen->availableGeometry() : whole;
    // The left edge is 268 pixels from the right of the whole screen, so the right edge ends 6
    // pixels short of it; the bottom sits 7 pixels above the work area's bottom edge.
    move(whole.width() - 268, work.bottom() + 1 - kSize.height() - 7);
    ApplyWidth();
    show();
    Timer.start(kStepMs);
}

void TTrayNoticeForm::CloseNotice()
{
    Timer.stop();
    width_ = 0;
    uid_ = 0;
    shrinking_ = false;
    hide();
    // Going back to one pixel after hiding makes the next notice unroll from its start.
    ApplyWidth();
}

void TTrayNoticeForm::ApplyWidth()
{
    // A window cannot be narrower than a pixel; the panels are cut by it.
    resize(std::max(width_, 1), kSize.height());
}

void TTrayNoticeForm::TimerTimer()
{
    // The timer repeats, so when the stay ends it is still active with its 3000 ms interval; that
    // tick starts the roll-up at 16 ms steps.
    if (Staying()) {
        shrinking_ = true;
        Timer.start(kStepMs);
        return;
    }
    if (shrinking_) {
        // From 262 the width goes 246, 230 and on down to 38 and then 22; at 22 the next tick
        // closes the notice.
        if (width_ >= 32) {
            width_ -= kStepPixels;
            ApplyWidth();
        } else {
            CloseNotice();
        }
        return;
    }
    // A tick with no contact ends the notice.
    if (uid_ == 0) {
        CloseNotice();
        return;
    }
    // From 0 the width goes 16, 32 and on up to 240, then 256; at 256 it is no longer below 246,
    // so it snaps to 262 and the stay begins.
    if (width_ < kSize.width() - kStepPixels) {
        width_ += kStepPixels;
    } else {
        width_ = kSize.width();
        Timer.start(kStayMs);
    }
    ApplyWidth();
}

void TTrayNoticeForm::Released(Qt::MouseButton button)
{
    // The contact and the phase are read before CloseNotice clears them; a click during the
    // roll-up, or with no contact, only closes the notice.
    const int32_t uid = uid_;
    const bool shrinking = shrinking_;
    CloseNotice();
    if (shrinking || uid == 0) return;
    if (button == Qt::LeftButton)
        emit openRequested(uid);
    else
        emit dismissed(uid);
}

void TTrayNoticeForm::mouseReleaseEvent(QMouseEvent* event)
{
    Released(event->button());
}

bool TTrayNoticeForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        Released(static_cast<QMouseEvent*>(event)->button());
        // Consumed here so the release is handled once and not passed on as a second click.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TTrayNoticeForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Without settings the window's mask is left as it is and the white panel is unmasked.
    const bool rounded = settings_ && settings_->RoundedOther;
    if (settings_) ApplyRoundedRegion(*this, tWindowShape::Other, *settings_);
    MainPanel->setMask(rounded ? RoundedRegion(MainPanel->size()) : QRegion());
}

}  // namespace kestrava
