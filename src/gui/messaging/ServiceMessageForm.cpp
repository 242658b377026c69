/*
 * The service-message window: a conversation view over a bottom panel with clear and close
 * buttons, plus an optional tray icon of its own and a flash timer. Post retitles the window, has
 * PresentServiceMessage choose an arrival action from the show mode and window state, carries that
 * action out in Carry, then renders the message into the view. Flashing alternates the tray icon
 * on two timer intervals and stops once the view's viewport is painted while the window is visible
 * and not minimized. Clicking the tray icon removes it and restores the window.
 */
#include "messaging/ServiceMessageForm.h"

#include "base/Cp1251.h"
#include "messaging/ConversationView.h"
#include "messaging/LinkPolicy.h"
#include "messaging/ServiceRender.h"
#include "ui/RoundedRegion.h"
#include "ui/StatusIcons.h"
#include "ui/ThemePictures.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrava {

TServiceMessageForm::TServiceMessageForm(tPictureProvider& pictures, QWidget* parent)
    : QWidget(parent, Qt::Window),
      SentMessage(new TConversationView(pictures, nullptr, this)),
      BottomPanel(new QWidget(this)),
      ButtonClearDialog(new QToolButton(BottomPanel)),
      ButtonCloseWindow(new QPushButton(BottomPanel))
{
    setObjectName(QStringLiteral("TServiceMessageForm"));
    resize(421, 358);
    setMinimumSize(413, 331);
    setWindowIcon(StatusIcon(kServiceTrayIcon));
    SetTexts(QStringLiteral("Сервисные сообщения"), QStringLiteral("Очистить окно"), QStringLiteral("Закрыть"));

    SentMessage->setObjectName(QStringLiteral("SentMessage"));
    // The filter lets eventFilter see the viewport's paint events, which end the flashing.
    SentMessage->viewport()->installEventFilter(this);
    const QPixmap background = ThemePixmap(u"zwmBackground1");
    // Without the theme picture the view keeps its default palette.
    if (!background.isNull()) {
        QPalette palette = SentMessage->palette();
        palette.setBrush(QPalette::Base, QBrush(background));
        SentMessage->setPalette(palette);
    }
    ButtonClearDialog->setObjectName(QStringLiteral("ButtonClearDialog"));
    ButtonClearDialog->setIcon(ThemeIcon(u"zButtonClearDialog"));
    ButtonClearDialog->setAutoRaise(true);
    ButtonCloseWindow->setObjectName(QStringLiteral("ButtonCloseWindow"));

    auto* bottom = new QHBoxLayout(BottomPanel);
    bottom->setContentsMargins(0, 4, 0, 4);
    bottom->addWidget(ButtonClearDialog);
    bottom->addStretch();
    bottom->addWidget(ButtonCloseWindow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(2);
    layout->addWidget(SentMessage, 1);
    layout->addWidget(BottomPanel);

    connect(ButtonClearDialog, &QToolButton::clicked, this, [this] { SentMessage->Items().Clear(); });
    connect(ButtonCloseWindow, &QPushButton::clicked, this, &QWidget::hide);
    connect(SentMessage, &TConversationView::LinkClicked, this, [this](const QString& target) {
        // With no opener set, or when the policy refuses, nothing opens and wrongLink is emitted
        // for the integrator to warn.
        if (!opener_ || !OpenLink(target, PrefixSchemes(prefixes_), *opener_)) emit wrongLink(target);
    });
    // The timer starts at the normal period; Timer_FlashTimer reads the interval to tell which
    // icon phase it is in.
    Timer_Flash.setInterval(kFlashPeriodMs);
    connect(&Timer_Flash, &QTimer::timeout, this, &TServiceMessageForm::Timer_FlashTimer);
}

TServiceMessageForm::~TServiceMessageForm() = default;

void TServiceMessageForm::SetTexts(const QString& serviceMessage, const QString& clearHint, const QString& closeCaption)
{
    tip_ = serviceMessage;
    // Title and hint are padded with blanks, while tip_ keeps the bare caption for the tray
    // tooltip and for Post's retitling.
    setWindowTitle(u' ' + serviceMessage);
    ButtonClearDialog->setToolTip(u' ' + clearHint + u' ');
    ButtonCloseWindow->setText(closeCaption);
    if (tray_) tray_->setToolTip(tip_);
}

void TServiceMessageForm::Post(const QString& text, tShowArrivedMessage mode, const QString& mainCaption,
                               const QDateTime& when)
{
    setWindowTitle(u' ' + tip_);
    // The action is chosen from the window state as it was before the message is drawn.
    Carry(PresentServiceMessage(mode, isVisible(), isMinimized()));
    try {
        // Any exception from conversion or rendering is swallowed, so an arrival never fails in
        // the caller.
        RenderServiceMessage(SentMessage->Items(), ToCp1251(text), prefixes_, mainCaption, when);
        SentMessage->ScrollToEnd();
    } catch (...) {
        // A message that cannot be drawn stays in the service history.
    }
}

void TServiceMessageForm::Carry(tArrivalAction action)
{
    switch (action) {
        case tArrivalAction::ToFront:
            // ToFront restores a minimized window but never calls show, so a hidden window stays
            // hidden.
            if (isMinimized()) showNormal();
            raise();
            break;
        case tArrivalAction::FlashForward:
            // FlashForward and OnTaskBar both start flashing and show a hidden window minimized;
            // OnTaskBar also minimizes a window that is already shown.
            Timer_Flash.start();
            ShowServiceWindow(false);
            break;
        case tArrivalAction::RaiseQuietly:
            RaiseQuietly();
            break;
        case tArrivalAction::OverAll:
            // The attribute is set only around show and raise so the window comes up over the
            // others without taking the focus, then cleared so that later shows activate normally.
            setAttribute(Qt::WA_ShowWithoutActivating, true);
            ShowServiceWindow(true);
            raise();
            setAttribute(Qt::WA_ShowWithoutActivating, false);
            break;
        case tArrivalAction::OnTaskBar:
            setWindowState(windowState() | Qt::WindowMinimized);
            Timer_Flash.start();
            ShowServiceWindow(false);
            break;
        case tArrivalAction::OwnTrayFlash:
            // Without a system tray, SetServiceTrayIcon shows the window minimized instead of
            // adding an icon.
            SetServiceTrayIcon(tTrayAction::Add, kServiceTrayIcon);
            Timer_Flash.start();
            break;
        case tArrivalAction::OwnTrayStill:
            SetServiceTrayIcon(tTrayAction::Add, kServiceTrayIcon);
            break;
        case tArrivalAction::None:
        // Both leave this window as it is.
        case tArrivalAction::MainTrayFlash:
            break;
    }
}

void TServiceMessageForm::RaiseQuietly()
{
    // In front of the others without taking the focus from where the user types.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    raise();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void TServiceMessageForm::ShowServiceWindow(bool restore)
{
    // A window that is already visible keeps its state; only a hidden one is changed and shown.
    if (isVisible()) return;
    // With restore the minimized flag is cleared; without it the flag is set, so the window
    // appears only on the task bar.
    if (restore && isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    else if (!restore)
        setWindowState(windowState() | Qt::WindowMinimized);
    // A hidden window whose state only changed is shown too: nothing else
    // would bring it up.
    show();
    raise();
}

void TServiceMessageForm::SetServiceTrayIcon(tTrayAction action, int icon)
{
    if (action == tTrayAction::Delete) {
        // Destroying the icon removes it from the tray.
        tray_.reset();
        return;
    }
    if (!tray_) {
        // Modify never creates an icon, so a flash tick after the icon was removed leaves it gone.
        if (action == tTrayAction::Modify || !QSystemTrayIcon::isSystemTrayAvailable()) {
            // Without a tray the window itself must come up, or the message is never seen.
            if (action == tTrayAction::Add) ShowServiceWindow(false);
            return;
        }
        tray_ = std::make_unique<QSystemTrayIcon>();
        connect(tray_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            // Only a click or a context-menu request counts; a double or middle click is ignored.
            if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::Context) return;
            // Deleted later: this is the icon's own signal.
            QTimer::singleShot(0, this, [this] {
                SetServiceTrayIcon(tTrayAction::Delete, 0);
                ShowServiceWindow(true);
            });
        });
    }
    // Each Add or Modify sets the picture and tooltip again and shows the icon.
    tray_->setIcon(StatusIcon(icon));
    tray_->setToolTip(tip_);
    tray_->show();
}

void TServiceMessageForm::Timer_FlashTimer()
{
    // While the window is minimized, each tick alerts the task bar entry for 500 ms and the tray
    // icon is not switched.
    if (isMinimized()) {
        QApplication::alert(this, 500);
        return;
    }
    // The interval records the phase: after a normal period the flash icon shows for the alternate
    // period, then the service icon again for the normal period.
    if (Timer_Flash.interval() != kFlashPeriodMs) {
        Timer_Flash.setInterval(kFlashPeriodMs);
        SetServiceTrayIcon(tTrayAction::Modify, kServiceTrayIcon);
    } else {
        Timer_Flash.setInterval(kFlashAlternateMs);
        SetServiceTrayIcon(tTrayAction::Modify, kServiceFlashIcon);
    }
}

bool TServiceMessageForm::eventFilter(QObject* watched, QEvent* event)
{
    // The user has the messages in sight: the flashing ends.
    if (watched == SentMessage->viewport() && event->type() == QEvent::Paint && Timer_Flash.isActive() &&
        !isMinimized() && isVisible()) {
        Timer_Flash.stop();
        // The interval is reset so that the next flashing starts in the normal phase.
        Timer_Flash.setInterval(kFlashPeriodMs);
    }
    // The event is never consumed, so painting goes on.
    return QWidget::eventFilter(watched, event);
}

void TServiceMessageForm::keyPressEvent(QKeyEvent* event)
{
    // Escape hides the window, as the close button does.
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TServiceMessageForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The rounded shape is recomputed for the new size, but only once settings are set.
    if (settings_) ApplyRoundedRegion(*this, tWindowShape::MessageWindow, *settings_);
}

}  // namespace kestrava
