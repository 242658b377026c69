// The program's shell: the tray icon and its flashing, the tray menu, the
// status pop-up and the actions of the main window's buttons.
#include "app/Language.h"
#include "app/WorkingSet.h"
#include "base/Cp1251.h"
#include "base/DateTime.h"
#include "contacts/ContactList.h"
#include "contacts/ContactListView.h"
#include "contacts/FindContactsForm.h"
#include "messaging/LinkPolicy.h"
#include "messaging/MessageText.h"
#include "profiles/Profiles.h"
#include "session/Accounts.h"
#include "session/ChangePasswordForm.h"
#include "session/ContactWindows.h"
#include "session/Program.h"
#include "session/Session.h"
#include "session/UnlockForm.h"
#include "ui/GuiFrontend.h"
#include "ui/LockCurtain.h"
#include "ui/MainContactList.h"
#include "ui/MainForm.h"
#include "ui/MainPopupForm.h"
#include "ui/MiniPopupForm.h"
#include "ui/Placement.h"
#include "ui/PopupLoop.h"
#include "ui/StatusIcons.h"
#include "ui/StatusImages.h"
#include "ui/ThemePictures.h"
#include "ui/TrayNoticeForm.h"
#include "ui/TrayPort.h"
#include "ui/TrayTip.h"

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <algorithm>

namespace kestrava {

namespace {

// The pause between checks for an open nested loop in RunFromTopLevel.
constexpr int kRetryTopLevelMs = 50;
// The statuses the status pop-up offers, in its order. The pop-up's returned row indexes this
// array.
const tStatusesOnline kChoosable[] = {tStatusesOnline::Online, tStatusesOnline::Away, tStatusesOnline::NotAvailable,
                                      tStatusesOnline::Busy, tStatusesOnline::DontDisturb};

}  // namespace

// SetTrayIcon dereferences tray_ without a check, so a tray must be set before any icon is shown.
void tProgram::SetTray(std::unique_ptr<tTrayPort> tray)
{
    tray_ = std::move(tray);
}

void tProgram::SetLinkOpener(std::unique_ptr<tLinkOpener> opener)
{
    linkOpener_ = std::move(opener);
}

// Defers step to the event loop. While a nested loop is open it retries every 50 ms until none is,
// then runs step once, moving it along on each retry. Change of user and exit started from a menu
// therefore run after the menu's own loop has ended.
void tProgram::RunFromTopLevel(std::function<void()> step)
{
    QTimer::singleShot(0, this, [this, step = std::move(step)]() mutable {
        if (NestedLoopOpen()) {
            QTimer::singleShot(kRetryTopLevelMs, this,
                               [this, step = std::move(step)]() mutable { RunFromTopLevel(std::move(step)); });
            return;
        }
        step();
    });
}

// --- the tray icon ------------------------------------------------------------------

void tProgram::SetTrayIcon(int mode, int icon, const QString& tip)
{
    // Mode 0 forgets the last icon and tip, so the icon is always redrawn. Mode 2 redraws only
    // when the icon or tip differ from trayShown_. Mode 1 removes the icon. With no tray
    // available, modes 0 and 2 return and leave trayIconShown_ as it was. Other modes do nothing.
    switch (mode) {
        case 0:
        case 2:
            if (mode == 0) trayShown_.Forget();
            if (!tray_->Available()) return;
            if (trayShown_.Change(icon, tip)) tray_->Show(StatusIcon(icon), tip);
            trayIconShown_ = true;
            break;
        case 1:
            tray_->Remove();
            trayShown_.Forget();
            trayIconShown_ = false;
            break;
        default:
            break;
    }
}

void tProgram::ActionIcon(int mode)
{
    if (!session_) return;
    const tStatusesOnline status = session_->Settings().StatusOnline;
    // A status numbered above IconList::OffComp has no icon of its own and shows the Offline one.
    SetTrayIcon(mode, int(status) <= IconList::OffComp ? int(status) : IconList::Offline,
                NormalTrayTip(trayCaptionPrefix_, session_->Language().StatusName(status)));
    // The main form learns whether the icon really appeared, since the tray may be unavailable.
    mainForm_->SetTrayMode(trayIconShown_);
}

void tProgram::TrayAvailabilityChanged(bool available)
{
    if (!session_ || departing_) return;
    if (available) {
        // A panel started later: the program moves into it.
        ActionIcon(0);
        return;
    }
    // The tray went away: the window is the only way back in.
    trayIconShown_ = false;
    // Forgetting makes the next ActionIcon(0) draw the icon again once a tray returns.
    trayShown_.Forget();
    mainForm_->SetTrayMode(false);
    mainForm_->showNormal();
}

// While the flash timer runs, the flashing owns the tray icon, so only the status button is
// updated. At the end of flashing, TimerFlashIconTimer restores the status icon.
void tProgram::OwnStatusChanged(tStatusesOnline status)
{
    if (!session_) return;
    if (departing_) {
        // The flashing must not paint over the farewell.
        mainForm_->TimerFlashIcon->stop();
        if (trayIconShown_) SetTrayIcon(2, IconList::Offline, QStringLiteral("Bye-bye!"));
        return;
    }
    if (!mainForm_->TimerFlashIcon->isActive()) ActionIcon(2);
    mainForm_->UpdateStatusButton(status, session_->Settings(), session_->Language());
}

void tProgram::TrayReleased(tTrayButton button, QPoint pointer)
{
    if (!session_) return;
    // A snapshot of the program's state; TrayClickReaction alone maps it and the button to one
    // reaction.
    const tTrayClickState state{.departing = departing_,
                                .busy = NestedLoopOpen(),
                                .locked = session_->Presence().Locked(),
                                .messagesWait = mainForm_->TimerFlashIcon->isActive(),
                                .mainVisible = mainForm_->isVisible() && !mainForm_->isMinimized()};
    switch (TrayClickReaction(button, state)) {
        case tTrayReaction::Nothing:
            break;
        case tTrayReaction::OpenUnlock:
            OpenUnlockWindow(pointer);
            break;
        case tTrayReaction::OpenWaitingWindow:
            OpenWaitingWindow();
            break;
        case tTrayReaction::HideMain:
            ShowMainWindow(false);
            break;
        case tTrayReaction::ShowMain:
            ShowMainWindow(true);
            break;
        case tTrayReaction::OpenMenu:
            ShowTrayMenu(pointer);
            break;
    }
}

void tProgram::OpenWaitingWindow()
{
    // Opens only the first waiting window, if any; the list is repainted either way, since unread
    // marks may change.
    const tWindow4Contact* first = session_->MessageWindows().MarkUnreadGroups();
    if (first) session_->MessageWindows().OpenMessageWindow(first->Uid(), true);
    contacts_->List().RequestRepaint();
}

// --- the typing notice -------------------------------------------------------------------

void tProgram::ShowTypingNotice(int32_t uid)
{
    // No notice while locked or departing, or for a uid that is not in the contacts.
    if (!session_ || departing_ || session_->Presence().Locked()) return;
    const tContacts& contacts = session_->Contacts();
    const int contact = contacts.FindContactByUid(uid);
    if (contact < 0) return;
    trayNotice_->ShowNotice(uid, StripControlChars(FromCp1251(contacts.DisplayName(contact))),
                            session_->Profiles().ContactSmallPicture(uid),
                            session_->Language().Text("MessagesWindow", "ActionContactText"));
}

void tProgram::TypingNoticeDismissed(int32_t uid)
{
    if (!session_) return;
    tContacts& contacts = session_->Contacts();
    const int contact = contacts.FindContactByUid(uid);
    // Ten quiet minutes count from here.
    if (contact >= 0) contacts.ContactTable[size_t(contact)].TypingNoticeClosed = ToDateTime(session_->Clock().Now());
}

// --- flashing -------------------------------------------------------------------------

void tProgram::StartFlashIcon()
{
    // Starting again while already flashing would reset the phase, so the call returns. Restart
    // resets flash_ before the timer takes its first interval.
    if (!session_ || departing_ || mainForm_->TimerFlashIcon->isActive()) return;
    flash_.Restart();
    mainForm_->TimerFlashIcon->start(flash_.IntervalMs());
    // Without a tray the window asks for attention instead.
    if (!trayIconShown_) QApplication::alert(mainForm_.get());
}

void tProgram::TimerFlashIconTimer()
{
    if (!session_ || departing_) {
        mainForm_->TimerFlashIcon->stop();
        return;
    }
    // waiting stays empty when no window waits, and holds an empty name when the waiting uid is
    // not in the contacts. flash_.Tick decides from these and the lock whether to go on and with
    // which icon, tip and interval.
    const tWindow4Contact* first = session_->MessageWindows().MarkUnreadGroups();
    std::optional<QString> waiting;
    if (first) {
        const int contact = session_->Contacts().FindContactByUid(first->Uid());
        waiting = contact >= 0 ? FromCp1251(session_->Contacts().DisplayName(contact)) : QString();
    }
    const tTrayFlash::tStep step = flash_.Tick(waiting, session_->Presence().Locked());
    // On stop the tray goes back to the status icon, through mode 2 so it redraws only if it
    // differs.
    if (step.stop) {
        mainForm_->TimerFlashIcon->stop();
        if (trayIconShown_) ActionIcon(2);
    } else {
        mainForm_->TimerFlashIcon->setInterval(step.intervalMs);
        if (trayIconShown_) SetTrayIcon(2, step.icon, step.tip);
    }
    contacts_->List().RequestRepaint();
}

// --- menus ------------------------------------------------------------------------------

void tProgram::ShowTrayMenu(QPoint at)
{
    // ShowTrayMenu waits for the user's choice, so the session is checked again after it. It may
    // have ended in the meantime.
    if (!session_ || departing_ || NestedLoopOpen()) return;
    const tLanguageTexts& texts = session_->Language();
    TMainPopupForm menu(texts, texts.Text("MainForm", "ButtonSetupHint"), texts.Text("MainForm", "ButtonInternetHint"),
                        {.mainVisible = mainForm_->isVisible() && !mainForm_->isMinimized(),
                         .setupAvailable = mainForm_->Actions().Has(tMainAction::Setup),
                         .internetAvailable = mainForm_->Actions().Has(tMainAction::Internet)});
    const tTrayMenuChoice choice = menu.ShowTrayMenu(at);
    if (!session_) return;
    switch (choice.item) {
        case tTrayMenuItem::None:
        // Internet is not handled here.
        case tTrayMenuItem::Internet:
            break;
        case tTrayMenuItem::ShowHide:
            // Minimized counts as hidden, so choosing the item restores a minimized window.
            ShowMainWindow(!(mainForm_->isVisible() && !mainForm_->isMinimized()));
            break;
        case tTrayMenuItem::Setup:
            mainForm_->Actions().Run(tMainAction::Setup);
            break;
        case tTrayMenuItem::Status:
            // Announced at once, as from the status button: contacts would
            // otherwise go on seeing the old state.
            if (!session_->Presence().Locked()) session_->Presence().ChooseStatus(choice.status);
            break;
        case tTrayMenuItem::Lock:
            LockProgram();
            break;
        case tTrayMenuItem::ChangeUser:
            // Deferred, because the menu object still lives on this call's stack.
            RunFromTopLevel([this] { ChangeUser(); });
            break;
        case tTrayMenuItem::Exit:
            RunFromTopLevel([this] { Exit(); });
            break;
    }
}

// Builds one row per status in kChoosable, marking the current one, and places the pop-up by the
// pointer, the status button's right edge and the bottom panel's top. A chosen row maps straight
// back into kChoosable.
void tProgram::ShowStatusPopup(QPoint pointer)
{
    if (!session_ || departing_ || NestedLoopOpen()) return;
    const tLanguageTexts& texts = session_->Language();
    QList<tPopupEntry> entries;
    const tStatusesOnline current = session_->Settings().StatusOnline;
    for (const tStatusesOnline status : kChoosable)
        entries.append({texts.StatusName(status), StatusPixmap(int(status)), status == current});
    TMiniPopupForm popup(entries, 160);
    const QPushButton* button = mainForm_->ButtonStatusOnline;
    const int buttonRight = button->mapToGlobal(QPoint(button->width(), 0)).x();
    const int panelTop = mainForm_->BottomPanel->mapToGlobal(QPoint(0, 0)).y();
    const QScreen* screen = QGuiApplication::screenAt(pointer);
    // The pointer's screen is preferred, then the primary screen, then an empty area.
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const int chosen = popup.ShowPopupList(
        StatusPopupPlace(pointer.x(), buttonRight, panelTop, popup.size(), area).topLeft(), int(entries.size()) - 1);
    // Below zero means nothing was chosen. A lock taken meanwhile also blocks the change.
    if (chosen < 0 || !session_ || session_->Presence().Locked()) return;
    session_->Presence().ChooseStatus(kChoosable[chosen]);
}

void tProgram::ShowSetupPopup(QPoint pointer)
{
    if (!session_ || departing_ || NestedLoopOpen()) return;
    const QString password = QStringLiteral("Поменять свой пароль");
    const QString profile = QStringLiteral("Редактировать свои данные");
    // The list widens itself to its texts.
    TMiniPopupForm popup({{password, ThemePixmap(u"zMainMenu_Setup")}, {profile, ThemePixmap(u"zAboutContact")}}, 180);
    // Above the pointer: the setup button sits at the bottom of the window.
    RunSetupItem(popup.ShowPopupList(pointer - QPoint(0, popup.height())));
}

// Row 0 opens the password form when one exists, and row 1 opens the user's own profile. A
// negative or unknown row, a lock or a departure does nothing.
void tProgram::RunSetupItem(int item)
{
    if (!session_ || departing_ || session_->Presence().Locked()) return;
    switch (item) {
        case 0:
            if (!changePasswordForm_) return;
            changePasswordForm_->SetUser(user_);
            changePasswordForm_->open();
            changePasswordForm_->raise();
            break;
        case 1:
            contactWindows_->OpenOwnProfile(FromCp1251(user_.nickName), FromCp1251(user_.groupName), user_.isMale);
            break;
        default:
            break;
    }
}

// --- the buttons -------------------------------------------------------------------------

void tProgram::LockProgram()
{
    // Also refused for a user CanLock rejects, or when already locked.
    if (!session_ || departing_ || session_->Presence().Locked() || !CanLock(user_)) return;
    // Unlocked uses this to decide whether to show the window again.
    mainVisibleWhenLocked_ = mainForm_->isVisible() && !mainForm_->isMinimized();
    session_->Presence().Lock();
    mainForm_->SetLocked(true);
    // Both ways of locking leave nothing of a conversation on the screen.
    curtain_->Close();
    if (trayIconShown_) {
        // The tray icon asks for the password.
        mainForm_->hide();
        TrimWorkingSet();
    } else {
        // Without a tray nothing else could ask for it: the window keeps its
        // padlock and the unlock window opens at once and stays until used.
        OpenUnlockWindow(mainForm_->geometry().center());
    }
}

// Binds each main-window button action. toggled re-applies the toggle states and asks the list to
// rebuild, since groups, sound and in-front all change what it shows.
void tProgram::SetMainActions()
{
    tMainActions& actions = mainForm_->Actions();
    const auto toggled = [this] {
        mainForm_->ApplyToggles(session_->Settings());
        contacts_->List().RequestRebuild();
    };
    actions.Set(tMainAction::ShowGroups, [this, toggled] {
        session_->SwitchShowGroups();
        toggled();
    });
    actions.Set(tMainAction::Sound, [this, toggled] {
        session_->Settings().SoundOn = !session_->Settings().SoundOn;
        toggled();
    });
    actions.Set(tMainAction::FormInFront, [this, toggled] {
        session_->Settings().FrontIn = !session_->Settings().FrontIn;
        toggled();
    });
    actions.Set(tMainAction::SearchUsers, [this] {
        TFindContactsForm& form = contacts_->View().FindContactsForm();
        form.show();
        form.raise();
    });
    actions.Set(tMainAction::StatusPopup, [this] { ShowStatusPopup(QCursor::pos()); });
    actions.Set(tMainAction::Setup, [this] { ShowSetupPopup(QCursor::pos()); });
    actions.Set(tMainAction::Lock, [this] { LockProgram(); });
    // Unlike the tray menu, a minimized but visible window counts as shown here, so this action
    // hides it.
    actions.Set(tMainAction::ShowHide, [this] { ShowMainWindow(!mainForm_->isVisible()); });
    // Deferred like the tray menu's items.
    actions.Set(tMainAction::ChangeUser, [this] { RunFromTopLevel([this] { ChangeUser(); }); });
    actions.Set(tMainAction::Exit, [this] { RunFromTopLevel([this] { Exit(); }); });
    // Message2All, PersonalStatus and Internet come with their windows.
    mainForm_->RefreshControls();
}

}  // namespace kestrava
