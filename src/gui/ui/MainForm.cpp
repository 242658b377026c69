/*
 * Builds the main window in code and keeps its controls in step with the program's state. The
 * constructor stacks the caption strip, the toggle row, a separator line, the list-or-padlock
 * panel and the two-row bottom panel, then binds each action button to its entry in the actions
 * table. RefreshControls enables the buttons from that table, the lock page and the departing
 * flag. Tray mode and FrontIn are folded into one set of window flags, which is re-applied only
 * when it changes. In tray mode the caption strip drags the frameless window, snapping to the work
 * area when that is on, and the status button is composed from the settings and its caption
 * rechecked on resize.
 */
#include "ui/MainForm.h"

#include "app/Language.h"
#include "app/PlainText.h"
#include "app/Settings.h"
#include "ui/MainWindowPictures.h"
#include "ui/Placement.h"
#include "ui/StatusButton.h"
#include "ui/StatusIcons.h"
#include "ui/ThemePictures.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrava {

namespace {

// Size limits of the window in pixels; the height has no upper bound.
constexpr int kMinWidth = 181;
constexpr int kMaxWidth = 650;
constexpr int kMinHeight = 401;
// At most this many characters of the tray caption prefix make the caption.
constexpr int kCaptionLength = 25;
constexpr int kTopPanelHeight = 29;
constexpr int kBottomPanelHeight = 66;
constexpr int kSmallButton = 26;
constexpr int kSetupButtonWidth = 80;

// Turns a Latin-1 picture name into a QString using the view's size, so the name needs no
// terminating zero.
QString Name(std::string_view name)
{
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// An auto-raised square tool button with 16-pixel icons that clicks never give keyboard focus; an
// empty picture leaves it without an icon, and the toggle buttons get theirs later from
// ApplyToggles.
QToolButton* SmallButton(const char* objectName, std::string_view picture, int size = kSmallButton)
{
    auto* button = new QToolButton;
    button->setObjectName(QLatin1String(objectName));
    button->setFixedSize(size, size);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    if (!picture.empty()) button->setIcon(ThemeIcon(Name(picture)));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

// Lays the widgets out in a tight horizontal row; a null entry becomes a stretch, so
// {ButtonStatusOnline, ButtonLock, nullptr} pushes anything added afterwards to the right edge.
QWidget* Row(std::initializer_list<QWidget*> widgets, bool stretchAtEnd)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    for (QWidget* widget : widgets) {
        if (!widget)
            layout->addStretch();
        else
            layout->addWidget(widget);
    }
    if (stretchAtEnd) layout->addStretch();
    return row;
}

}  // namespace

// The widgets are made without parents and become the form's children once they are placed in the
// layouts below; the timer is parented at once because it is never laid out.
TMainForm::TMainForm(QWidget* parent)
    : QWidget(parent, Qt::Window),
      CaptionPanel(new QWidget),
      CaptionText(new tPlainLabel),
      ButtonTrayMenu(SmallButton("ButtonTrayMenu", {}, 20)),
      ButtonHide(SmallButton("ButtonHide", {}, 20)),
      TopPanel(new QWidget),
      Separator(new QFrame),
      MainPanel(new QWidget),
      BottomPanel(new QWidget),
      ButtonOnlineContacts(SmallButton("ButtonOnlineContacts", {})),
      ButtonShowGroups(SmallButton("ButtonShowGroups", {})),
      ButtonSound(SmallButton("ButtonSound", {})),
      ButtonFormInFront(SmallButton("ButtonFormInFront", {})),
      ButtonMessage2All(SmallButton("ButtonMessage2All", kButtonMessage2All)),
      ButtonSetup(new QPushButton),
      ButtonPersonalStatus(SmallButton("ButtonPersonalStatus", kButtonPersonalStatus, 30)),
      ButtonSearchUsers(SmallButton("ButtonSearchUsers", kButtonSearchUsers, 30)),
      ButtonInternet(SmallButton("ButtonInternet", kButtonInternet, 30)),
      ButtonStatusOnline(new QPushButton),
      ButtonLock(SmallButton("ButtonLock", kButtonLock, 30)),
      ButtonUnlock(new QToolButton),
      TimerFlashIcon(new QTimer(this)),
      listPage_(new QWidget)
{
    setObjectName(QStringLiteral("MainForm"));
    setMinimumSize(kMinWidth, kMinHeight);
    setMaximumWidth(kMaxWidth);
    setWindowIcon(StatusIcon(1));
    TimerFlashIcon->setObjectName(QStringLiteral("TimerFlashIcon"));
    TimerFlashIcon->setInterval(997);

    // The caption strip: the program's own caption when the window has no
    // frame, and the way to the tray menu when there is no tray.
    CaptionPanel->setObjectName(QStringLiteral("CaptionPanel"));
    CaptionPanel->setFixedHeight(22);
    CaptionPanel->setAutoFillBackground(true);
    QPalette captionPalette = CaptionPanel->palette();
    captionPalette.setColor(QPalette::Window, QColor(0x40, 0x60, 0x90));
    captionPalette.setColor(QPalette::WindowText, Qt::white);
    CaptionPanel->setPalette(captionPalette);
    QFont captionFont(QStringLiteral("Tahoma"));
    captionFont.setPixelSize(11);
    captionFont.setBold(true);
    CaptionText->setFont(captionFont);
    CaptionText->setObjectName(QStringLiteral("CaptionText"));
    ButtonTrayMenu->setText(QStringLiteral("≡"));
    ButtonTrayMenu->setToolTip(QStringLiteral(" Меню "));
    ButtonHide->setText(QStringLiteral("_"));
    auto* captionLayout = new QHBoxLayout(CaptionPanel);
    captionLayout->setContentsMargins(9, 0, 2, 0);
    captionLayout->setSpacing(2);
    captionLayout->addWidget(CaptionText, 1);
    captionLayout->addWidget(ButtonTrayMenu);
    captionLayout->addWidget(ButtonHide);
    // Both the strip and its label are watched, so a press on the caption text drags the window or
    // opens the menu just as a press on the empty strip does.
    CaptionPanel->installEventFilter(this);
    CaptionText->installEventFilter(this);
    connect(ButtonTrayMenu, &QToolButton::clicked, this, [this] {
        emit userActed();
        // The menu is asked for just below the button's bottom-left corner, in screen coordinates.
        emit trayMenuRequested(ButtonTrayMenu->mapToGlobal(QPoint(0, ButtonTrayMenu->height())));
    });
    connect(ButtonHide, &QToolButton::clicked, this, [this] {
        emit userActed();
        emit hideRequested();
    });

    // The toggle row.
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setFixedHeight(kTopPanelHeight);
    // This button is never bound to an action, so RefreshControls never enables it; only its
    // picture and hint change.
    ButtonOnlineContacts->setEnabled(false);
    auto* topLayout = new QHBoxLayout(TopPanel);
    topLayout->setContentsMargins(0, 1, 1, 2);
    topLayout->setSpacing(1);
    for (QWidget* button : {ButtonOnlineContacts, ButtonShowGroups, ButtonSound, ButtonFormInFront})
        topLayout->addWidget(button);
    // The stretch keeps ButtonMessage2All at the right end, apart from the toggles.
    topLayout->addStretch();
    topLayout->addWidget(ButtonMessage2All);

    Separator->setObjectName(QStringLiteral("Separator"));
    Separator->setFixedHeight(1);
    Separator->setAutoFillBackground(true);
    QPalette linePalette = Separator->palette();
    linePalette.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    Separator->setPalette(linePalette);

    // The list, or the padlock.
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    auto* listLayout = new QVBoxLayout(listPage_);
    listLayout->setContentsMargins(0, 0, 0, 0);
    auto* lockedPage = new QWidget;
    ButtonUnlock->setObjectName(QStringLiteral("ButtonUnlock"));
    ButtonUnlock->setIcon(ThemeIcon(u"zUnlock"));
    ButtonUnlock->setIconSize(QSize(48, 48));
    ButtonUnlock->setAutoRaise(true);
    ButtonUnlock->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Two lines: the narrowest window must not cut the word.
    ButtonUnlock->setText(QStringLiteral("Программа\nзаблокирована"));
    auto* lockedLayout = new QVBoxLayout(lockedPage);
    lockedLayout->addStretch();
    lockedLayout->addWidget(ButtonUnlock, 0, Qt::AlignHCenter);
    lockedLayout->addStretch();
    // The unlock request carries the pointer's screen position at the moment of the click.
    connect(ButtonUnlock, &QToolButton::clicked, this, [this] { emit unlockRequested(QCursor::pos()); });
    // Page order matters: index 0 is the list and index 1 is the padlock, which is what SetLocked
    // sets and Locked reads.
    pages_ = new QStackedLayout(MainPanel);
    pages_->addWidget(listPage_);
    pages_->addWidget(lockedPage);

    // The bottom panel: two rows.
    BottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    BottomPanel->setFixedHeight(kBottomPanelHeight);
    ButtonSetup->setObjectName(QStringLiteral("ButtonSetup"));
    ButtonSetup->setFixedSize(kSetupButtonWidth, 30);
    ButtonSetup->setIcon(ThemeIcon(Name(kButtonSetup)));
    ButtonSetup->setLayoutDirection(Qt::RightToLeft);  // the picture right of the text
    ButtonSetup->setFlat(true);
    ButtonSetup->setFocusPolicy(Qt::NoFocus);
    ButtonStatusOnline->setObjectName(QStringLiteral("ButtonStatusOnline"));
    ButtonStatusOnline->setFixedSize(142, 30);
    ButtonStatusOnline->setFlat(true);
    ButtonStatusOnline->setFocusPolicy(Qt::NoFocus);
    auto* grip = new QSizeGrip(BottomPanel);
    grip->setObjectName(QStringLiteral("SizeGrip"));
    auto* bottomLayout = new QVBoxLayout(BottomPanel);
    bottomLayout->setContentsMargins(2, 2, 0, 2);
    bottomLayout->setSpacing(2);
    bottomLayout->addWidget(Row({ButtonSetup, ButtonPersonalStatus, ButtonSearchUsers, ButtonInternet}, true));
    // The null entry puts a stretch after ButtonLock, so the size grip added next sits at the
    // right edge, aligned to the bottom.
    auto* lastRow = Row({ButtonStatusOnline, ButtonLock, nullptr}, false);
    lastRow->layout()->addWidget(grip);
    static_cast<QHBoxLayout*>(lastRow->layout())->setAlignment(grip, Qt::AlignBottom | Qt::AlignRight);
    bottomLayout->addWidget(lastRow);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CaptionPanel);
    layout->addWidget(TopPanel);
    layout->addWidget(Separator);
    // Only the main panel takes stretch, so the caption, toggle row and bottom panel keep their
    // fixed heights while the list grows.
    layout->addWidget(MainPanel, 1);
    layout->addWidget(BottomPanel);

    // ButtonOnlineContacts, ButtonTrayMenu, ButtonHide and ButtonUnlock are not in the table; they
    // have their own connections or none.
    actions_.Bind(ButtonShowGroups, tMainAction::ShowGroups);
    actions_.Bind(ButtonSound, tMainAction::Sound);
    actions_.Bind(ButtonFormInFront, tMainAction::FormInFront);
    actions_.Bind(ButtonMessage2All, tMainAction::Message2All);
    actions_.Bind(ButtonSetup, tMainAction::Setup);
    actions_.Bind(ButtonPersonalStatus, tMainAction::PersonalStatus);
    actions_.Bind(ButtonSearchUsers, tMainAction::SearchUsers);
    actions_.Bind(ButtonInternet, tMainAction::Internet);
    actions_.Bind(ButtonStatusOnline, tMainAction::StatusPopup);
    actions_.Bind(ButtonLock, tMainAction::Lock);
    // No action has been set yet, so this leaves every bound button disabled until actions are set
    // and RefreshControls runs again.
    RefreshControls();
    ApplyWindowFlags();
}

void TMainForm::SetCaption(const QString& trayCaptionPrefix, const QString& userName)
{
    // For a prefix of two blanks and "Chat", the caption becomes one blank and "Chat"; with user
    // name "ann" the title is " Chat — ann", and the strip shows "Chat" because the label text is
    // trimmed.
    QString caption = trayCaptionPrefix.left(kCaptionLength);
    if (caption.startsWith(QStringLiteral("  "))) caption.remove(0, 1);
    // Whose copy it is, where several users or copies share a desktop.
    setWindowTitle(userName.isEmpty() ? caption : caption + QStringLiteral(" — ") + userName);
    CaptionText->setText(caption.trimmed());
    CaptionText->setToolTip(PlainToolTip(userName));
}

void TMainForm::SetContactList(QWidget* view)
{
    if (list_) {
        listPage_->layout()->removeWidget(list_);
        list_->hide();
        // Unparenting keeps the old view alive when the form or the list page is deleted, since it
        // stays owned by the caller.
        list_->setParent(nullptr);
    }
    list_ = view;
    // A null view leaves the list page empty.
    if (list_) listPage_->layout()->addWidget(list_);
}

void TMainForm::SetLocked(bool locked)
{
    pages_->setCurrentIndex(locked ? 1 : 0);
    RefreshControls();
}

bool TMainForm::Locked() const
{
    return pages_->currentIndex() == 1;
}

void TMainForm::SetDeparting(bool departing)
{
    departing_ = departing;
    RefreshControls();
}

void TMainForm::RefreshControls()
{
    // Bound buttons need both conditions, but the tray menu button and the padlock stay usable
    // while merely locked, so the menu and unlocking can still be reached.
    const bool allowed = !departing_ && !Locked();
    actions_.EnableBound(allowed);
    ButtonTrayMenu->setEnabled(!departing_);
    ButtonUnlock->setEnabled(!departing_);
}

void TMainForm::SetTrayMode(bool tray)
{
    // An unchanged value returns early, sparing a flag change that would hide and re-show the
    // window.
    if (tray == trayMode_) return;
    trayMode_ = tray;
    ApplyWindowFlags();
}

void TMainForm::SetFrontIn(bool frontIn)
{
    if (frontIn == frontIn_) return;
    frontIn_ = frontIn;
    ApplyWindowFlags();
}

void TMainForm::ApplyWindowFlags()
{
    // Changing the flags hides a shown window: show it again where it was.
    const bool shown = isVisible();
    const QRect place = geometry();
    Qt::WindowFlags flags = Qt::Window;
    // Tray mode drops the frame and, through Qt::Tool, the taskbar entry; the program's own
    // caption text is shown in their place.
    if (trayMode_) flags |= Qt::FramelessWindowHint | Qt::Tool;
    if (frontIn_) flags |= Qt::WindowStaysOnTopHint;
    // Comparing with the current flags skips setWindowFlags, and the hiding it causes, when
    // nothing changed.
    if (flags == windowFlags()) return;
    setWindowFlags(flags);
    CaptionText->setVisible(trayMode_);
    if (shown) {
        // The geometry was captured before the flag change and is restored after it, so the window
        // reappears at the same place and size.
        setGeometry(place);
        show();
    }
}

void TMainForm::ApplyCompactMode(bool compact)
{
    // Only the button panels hide; the caption strip stays, so a frameless tray window keeps its
    // drag handle and menu button.
    compact_ = compact;
    TopPanel->setVisible(!compact);
    Separator->setVisible(!compact);
    BottomPanel->setVisible(!compact);
}

void TMainForm::ApplyTexts(const tLanguageTexts& texts)
{
    const auto hint = [&texts](const char* key) { return PlainToolTip(texts.Text("MainForm", key)); };
    ButtonOnlineContacts->setToolTip(hint("ButtonOnlineContactsHint"));
    ButtonShowGroups->setToolTip(hint("ButtonShowGroupsHint"));
    ButtonSound->setToolTip(hint("ButtonSoundHint"));
    ButtonFormInFront->setToolTip(hint("ButtonFormInFrontHint"));
    ButtonMessage2All->setToolTip(hint("ButtonMessage2AllHint"));
    ButtonSetup->setToolTip(hint("ButtonSetupHint"));
    // The Setup button's text reuses its hint text, trimmed, so the caption and the tooltip read
    // the same.
    ButtonSetup->setText(PlainCaption(texts.Text("MainForm", "ButtonSetupHint").trimmed()));
    // Our fonts are wider than those the 80 pixels were made for.
    ButtonSetup->setFixedWidth(std::max(kSetupButtonWidth, ButtonSetup->sizeHint().width()));
    ButtonPersonalStatus->setToolTip(hint("ButtonPersonalStatusHint"));
    ButtonSearchUsers->setToolTip(hint("ButtonSearchUsersHint"));
    ButtonInternet->setToolTip(hint("ButtonInternetHint"));
    ButtonStatusOnline->setToolTip(hint("ButtonStatusOnlineHint"));
    ButtonLock->setToolTip(hint("ButtonLockHint"));
}

void TMainForm::ApplyToggles(const tSettings& settings)
{
    const auto picture = [](tMainToggle toggle, bool on) { return ThemeIcon(Name(ToggleButtonPicture(toggle, on))); };
    // The online-contacts picture follows ShowOfflineUsers, so its on state means offline users
    // are shown.
    ButtonOnlineContacts->setIcon(picture(tMainToggle::OnlineContacts, settings.ShowOfflineUsers));
    ButtonShowGroups->setIcon(picture(tMainToggle::ShowGroups, settings.ShowGroups));
    ButtonSound->setIcon(picture(tMainToggle::Sound, settings.SoundOn));
    ButtonFormInFront->setIcon(picture(tMainToggle::FormInFront, settings.FrontIn));
    // FrontIn also changes the window flags, while screen snapping only affects later caption
    // drags.
    SetFrontIn(settings.FrontIn);
    SetScreenSnap(settings.ScreenSnap);
}

void TMainForm::UpdateStatusButton(tStatusesOnline status, const tSettings& settings, const tLanguageTexts& texts)
{
    // The status, its name and the extended-picture count are kept so resizeEvent can recheck
    // whether the caption fits without needing the settings.
    status_ = status;
    statusName_ = texts.StatusName(status);
    const tStatusButtonPicture layout =
        StatusButtonPicture(status, settings.DisablePicture, settings.xStatus1, settings.xStatus2);
    extendedCount_ = layout.extendedCount;
    // The picture is layout.width pixels wide and 16 high; the transparent fill keeps the gaps
    // between pictures clear.
    QPixmap picture(layout.width, 16);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        const int pictures[] = {settings.xStatus1, settings.xStatus2};
        int x = 0;
        for (const int number : pictures) {
            // Extended pictures go left to right, kExtendedPictureStep apart; a number of zero or
            // less is skipped without taking space, and none is drawn once x reaches the status
            // icon's place.
            if (number <= 0 || x >= layout.statusX) continue;
            painter.drawPixmap(x, 0, XStatusPixmap(number));
            x += kExtendedPictureStep;
        }
        // The status icon is drawn last at layout.statusX, over anything that reaches into it.
        painter.drawPixmap(layout.statusX, 0, StatusPixmap(layout.statusIcon));
    }
    ButtonStatusOnline->setIcon(QIcon(picture));
    // The icon size follows the composed picture, so a wider layout widens the icon rather than
    // being scaled down to fit.
    ButtonStatusOnline->setIconSize(picture.size());
    const int textWidth = ButtonStatusOnline->fontMetrics().horizontalAdvance(statusName_);
    // The name is shown only when StatusCaptionFits allows it for the button width, the extended
    // count and the text width; otherwise the button shows just the picture.
    ButtonStatusOnline->setText(StatusCaptionFits(ButtonStatusOnline->width(), extendedCount_, textWidth) ? statusName_
                                                                                                          : QString());
}

QRect TMainForm::CurrentWorkArea() const
{
    // The screen under the pointer comes first, then the window's own screen; with neither, the
    // area is an empty rectangle.
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = this->screen();
    return screen ? screen->availableGeometry() : QRect();
}

bool TMainForm::KeepOnWorkArea()
{
    QList<QRect> areas;
    int primary = 0;
    // primary records the primary screen's index in areas, since PlaceOnScreens takes it by
    // position.
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen == QGuiApplication::primaryScreen()) primary = int(areas.size());
        areas.append(screen->availableGeometry());
    }
    // With no screens there is nothing to place against, so the window stays where it is.
    if (areas.isEmpty()) return false;
    const QRect frame = frameGeometry();
    const QRect place = PlaceOnScreens(frame, areas, primary);
    // An unchanged placement reports false; otherwise both the position and the size are taken
    // from the result.
    if (place == frame) return false;
    move(place.topLeft());
    resize(place.size());
    return true;
}

void TMainForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Only gaining activation is reported, not losing it.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) emit activated();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    // The program is not ended by a window: it decides whether to hide the
    // window or leave.
    event->ignore();
    emit closeRequested();
}

void TMainForm::keyPressEvent(QKeyEvent* event)
{
    // Every key counts as user activity, Esc included, before anything else is done with it.
    emit userActed();
    if (event->key() == Qt::Key_Escape) {
        // Esc is consumed here and never reaches QWidget's handling.
        emit hideRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Raising on each show keeps a top-most window in front after it has been hidden and shown
    // again.
    if (frontIn_) raise();
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The caption may fit again, or no longer.
    const int textWidth = ButtonStatusOnline->fontMetrics().horizontalAdvance(statusName_);
    ButtonStatusOnline->setText(StatusCaptionFits(ButtonStatusOnline->width(), extendedCount_, textWidth) ? statusName_
                                                                                                          : QString());
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // Events for other objects go straight to the base filter; only the caption strip and its
    // label are handled here.
    if (watched != CaptionPanel && watched != CaptionText) return QWidget::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            emit userActed();
            // A right press opens the menu at the pointer in either mode and is consumed.
            if (mouse->button() == Qt::RightButton) {
                emit trayMenuRequested(mouse->globalPosition().toPoint());
                return true;
            }
            // Dragging starts only in tray mode, where the window has no frame of its own; the
            // offset keeps the grab point under the pointer.
            if (mouse->button() == Qt::LeftButton && trayMode_) {
                dragging_ = true;
                dragOffset_ = mouse->globalPosition().toPoint() - frameGeometry().topLeft();
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            if (dragging_) {
                const QPoint pointer = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
                // Example: a press at (500,300) with the frame at (420,280) gives the offset
                // (80,20); moving to (600,310) then places the frame at (520,290) before any
                // snapping.
                QRect place(pointer - dragOffset_, frameGeometry().size());
                // Snapping uses the work area of the screen under the pointer, so a drag onto
                // another monitor snaps to that monitor's edges.
                if (screenSnap_) place = SnapToEdges(place, CurrentWorkArea());
                move(place.topLeft());
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            // A release ends the drag but is not consumed, so the base filter still sees it.
            dragging_ = false;
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace kestrava
