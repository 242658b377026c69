// The login that turns the chosen user into a session, the main window's
// showing and activation, and the change of user.
#include "app/Language.h"
#include "app/WorkingSet.h"
#include "base/Cp1251.h"
#include "contacts/ContactListView.h"
#include "messaging/AnimationPool.h"
#include "messaging/ChatForms.h"
#include "messaging/ServiceWindows.h"
#include "messaging/ThemePictureProvider.h"
#include "session/ContactWindows.h"
#include "session/Program.h"
#include "session/Session.h"
#include "session/StartupForm.h"
#include "session/UnlockForm.h"
#include "ui/DesktopIdleSource.h"
#include "ui/GuiFrontend.h"
#include "ui/LockCurtain.h"
#include "ui/MainContactList.h"
#include "ui/MainForm.h"
#include "ui/PictureFile.h"
#include "ui/Placement.h"
#include "ui/ThemeContactPictures.h"
#include "ui/ThemePictures.h"
#include "ui/TrayNoticeForm.h"

#include <QDir>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

namespace kestrava {

namespace {

// The Background setting: a picture file of the user's own for the list, or
// the theme's when it names none or one that cannot be read.
QPixmap ListBackground(const tFolders& folders, const QString& setting)
{
    QImage picture;
    // A blank or whitespace-only setting, and a file that LoadPictureFile cannot load, both give
    // an empty QPixmap. SetBackground then receives that empty pixmap for the theme's picture.
    if (setting.trimmed().isEmpty() || !LoadPictureFile(picture, folders.ProgramPath(setting))) return {};
    return QPixmap::fromImage(picture);
}

}  // namespace

// Returns at once while a login is underway, once a session exists, after exit has begun, or when
// there are no accounts. This keeps a countdown timeout or a second click from starting a second
// session.
void tProgram::Login()
{
    if (loginRunning_ || session_ || exitStarted_ || !accounts_) return;
    // The countdown stops first, so its timeout cannot emit another login request while this one
    // is decided.
    startupForm_->TimerStart.stop();
    const tLoginOutcome outcome = PrepareUserLogin(*accounts_, startupForm_->Users(), startupForm_->Choice());
    // Nothing leaves the form as it is. A wrong password shows the form again and starts the
    // blinking caption. Refused and LoggedIn both go on, so the blink stops and any flag failure
    // is reported before a refusal ends the login.
    switch (outcome.verdict) {
        case tLoginVerdict::Nothing:
            return;
        case tLoginVerdict::WrongPassword:
            startupForm_->show();
            startupForm_->SignalWrongPassword();
            return;
        case tLoginVerdict::Refused:
        case tLoginVerdict::LoggedIn:
            break;
    }
    startupForm_->StopWrongPasswordSignal();
    if (!outcome.flagFailure.isEmpty()) frontend_->MessageDialog(outcome.flagFailure, tDialogKind::Error, mbOK);
    // A refusal is handed to Fail with its own text, and no session is built.
    if (outcome.verdict == tLoginVerdict::Refused) {
        Fail(outcome.failure);
        return;
    }

    // From here every way out resets loginRunning_: the failed-Start branch and the normal end
    // both clear it.
    loginRunning_ = true;
    user_ = outcome.user;
    startupForm_->hide();

    tSessionConfig config;
    config.folders = folders_;
    // The session's own address and its listening address are both the same options_.address.
    config.ownAddress = options_.address;
    config.listenAddress = options_.address;
    config.port = options_.port;
    config.frontend = frontend_.get();
    config.idleSource = idle_.get();
    config.uid = user_.uid;
    config.userName = user_.nickName;
    config.groupName = user_.groupName;
    config.isMale = user_.isMale;
    // The history is enciphered with the key the registration holds.
    config.historyKey = user_.historyKey;
    session_ = std::make_unique<tSession>(config);
    // Settings must be read before Settings(), the language or the background below are used.
    session_->ReadSettings();
    tSettings& settings = session_->Settings();
    // A non-empty administrator address from the startup form overrides the settings file's value,
    // read as Latin-1 bytes.
    if (!startupForm_->SysAdminAddress().isEmpty())
        settings.SysAdmin = QString::fromLatin1(startupForm_->SysAdminAddress());
    trayCaptionPrefix_ = session_->Language().TrayCaptionPrefix();
    generalGroup_ = session_->Language().GeneralGroup();

    // The background is set before the views that draw it are built.
    pictures_->SetBackground(ListBackground(folders_, settings.Background));
    // Order matters here. contactWindows_ is passed to contacts_ and chatForms_, so it is built
    // first, and chatForms_ must exist before the message windows get it as their views.
    contactWindows_ = std::make_unique<tContactWindows>(*session_, *chatPictures_, *linkOpener_);
    contacts_ = std::make_unique<tMainContactList>(*session_, *pictures_, *contactWindows_);
    chatForms_ = std::make_unique<tChatForms>(*session_, *chatPictures_, animations_.get(), contactWindows_.get());
    chatForms_->SetLinkOpener(linkOpener_.get());
    session_->MessageWindows().SetViews(chatForms_.get());
    chatForms_->SetMainTrayFlash([this] { StartFlashIcon(); });
    chatForms_->SetTypingNotice([this](int32_t uid) { ShowTypingNotice(uid); });
    trayNotice_->SetSettings(&session_->Settings());
    serviceWindows_ = std::make_unique<tServiceWindows>(*session_, *frontend_, *chatPictures_, linkOpener_.get());
    // The view polls these callbacks. The first reports whether the main flash timer runs and
    // whether it is at its long interval. The second gives, for a uid, that message window's
    // unread state and flash phase, or default marks when the contact has no window.
    contacts_->View().SetFlashSource(
        [this] {
            const QTimer* timer = mainForm_->TimerFlashIcon;
            return tFlashPhase{timer->isActive(), timer->interval() == tTrayFlash::kLongMs};
        },
        [this](int32_t uid) {
            const tWindow4Contact* window = session_->MessageWindows().Window(uid);
            if (!window) return tWindowMarks{};
            return tWindowMarks{window->Unread(), {window->Flashing(), window->FlashInterval() == tTrayFlash::kLongMs}};
        });
    contacts_->View().SetPopupAboutSettings(&session_->Settings());
    connect(mainForm_.get(), &TMainForm::userActed, &contacts_->View(), &tContactListView::NoteUserAction);
    // Both stage hooks are registered before Start, so they are in place whenever the session runs
    // those stages.
    frontend_->AttachSession(session_.get());
    session_->Login().Add(tLoginStage::ShowMainWindow, [this] { ShowMainWindowAtLogin(); });
    session_->Departure().Add(tDepartureStage::ShowOffline,
                              [this](const tDepartureContext&) { RememberMainWindowPlace(); });

    QString error;
    if (!session_->Start(&error)) {
        // Nothing was announced yet: no departure, and the settings file
        // stays as another copy may still be using it.
        const bool portTaken = !session_->ListenerActive();
        DropSession();
        loginRunning_ = false;
        if (portTaken) {
            frontend_->MessageBox(
                QStringLiteral(" Стоп!"),
                alreadyRunning_ ? QStringLiteral("Программа уже запущена.\r\nИщите ее в правом нижнем углу экрана")
                                : QStringLiteral("Порт уже занят другой программой"),
                tDialogKind::Error);
            exitStarted_ = true;
            Quit();
        } else {
            frontend_->MessageDialog(error, tDialogKind::Error, mbOK);
            startupForm_->show();
            // An exit asked for while the login ran is carried out now.
            RunPendingExit();
        }
        return;
    }
    // The prefix is reassigned from the language at each login, so the leading space is added once
    // here. The caption is then set again with it.
    trayCaptionPrefix_.prepend(u' ');
    mainForm_->SetCaption(trayCaptionPrefix_, FromCp1251(user_.nickName));
    TrimWorkingSet();
    loginRunning_ = false;
    RunPendingExit();
}

// Registered as the ShowMainWindow login stage. It applies the language, toggles, place and size
// from the settings, then shows or hides the window as Visible says.
void tProgram::ShowMainWindowAtLogin()
{
    const tSettings& settings = session_->Settings();
    mainForm_->SetCaption(trayCaptionPrefix_, FromCp1251(user_.nickName));
    mainForm_->SetContactList(&contacts_->View());
    mainForm_->SetLocked(session_->Presence().Locked());
    // On a locked start the curtain closes at once, and mainForm_ shows its locked state.
    if (session_->Presence().Locked()) curtain_->Close();
    // A locked start: unlocking shows the window when the user wants it.
    mainVisibleWhenLocked_ = settings.Visible;
    mainForm_->ApplyTexts(session_->Language());
    mainForm_->ApplyToggles(settings);
    mainForm_->ApplyCompactMode(settings.CompactMode);
    SetMainActions();
    // Into the tray when the desktop has one now; never waited for.
    ActionIcon(0);
    mainForm_->UpdateStatusButton(settings.StatusOnline, settings, session_->Language());
    mainForm_->move(settings.Left, settings.Top);
    mainForm_->resize(settings.Width, settings.Height);
    // A second copy on this desktop at the first start's place would hide
    // the first one's window: it opens beside it.
    const tSettings first;
    // Moved only when another copy runs and the saved place equals the default-constructed
    // settings' place. FreePlace gets the window's own rectangle as the occupied one, and an empty
    // area when no screen is known. For a 250-pixel-wide window the step is (-258, 0).
    if (alreadyRunning_ && settings.Left == first.Left && settings.Top == first.Top) {
        const QRect area = mainForm_->screen() ? mainForm_->screen()->availableGeometry() : QRect();
        const QRect beside =
            FreePlace(mainForm_->geometry(), {mainForm_->geometry()}, area, QPoint(-(mainForm_->width() + 8), 0));
        mainForm_->move(beside.topLeft());
    }
    // Hidden by the user's choice only where the tray can bring it back.
    if (settings.Visible || !trayIconShown_) {
        mainForm_->show();
        mainForm_->raise();
        mainForm_->activateWindow();
        contacts_->List().RebuildContactList();
    } else {
        // At zero opacity the window is shown and its list built without being seen.
        // ShowMainWindow(false) then hides or minimizes it and records Visible as false, and only
        // then does the opacity return to 1.
        mainForm_->setWindowOpacity(0);
        mainForm_->show();
        contacts_->List().RebuildContactList();
        ShowMainWindow(false);
        mainForm_->setWindowOpacity(1);
    }
    // Not only when the window manager gets round to activating it.
    MainFormActivate();
}

// No-op without a session. The current folder changes only on the first activation in the
// program's run, and later logins keep it.
void tProgram::MainFormActivate()
{
    if (!session_) return;
    mainActivated_ = true;
    if (!activatedBefore_) {
        activatedBefore_ = true;
        // Paths in the settings (".\Sounds\...") are relative to it.
        QDir::setCurrent(folders_.ProgramFolder());
    }
    // Every activation keeps the window on the work area.
    mainForm_->KeepOnWorkArea();
}

// Visible in the settings follows every call, so the next login restores the last choice. A
// minimized window is restored with showNormal rather than just shown.
void tProgram::ShowMainWindow(bool show)
{
    if (show) {
        if (mainForm_->isMinimized())
            mainForm_->showNormal();
        else
            mainForm_->show();
        mainForm_->raise();
        mainForm_->activateWindow();
    } else {
        // Without a tray a hidden window could not be brought back.
        if (trayIconShown_)
            mainForm_->hide();
        else
            mainForm_->showMinimized();
        // Trimmed once the window is out of sight.
        TrimWorkingSet();
    }
    if (session_) session_->Settings().Visible = show;
}

// A close command exits only when there is no tray icon. Otherwise, and for any other kind of
// close, the window just hides or minimizes.
void tProgram::MainFormCloseQuery(bool byCloseCommand)
{
    if (trayIconShown_ || !byCloseCommand)
        ShowMainWindow(false);
    else
        Exit();
}

// Runs at the departure's ShowOffline stage. The stored place and size are what
// ShowMainWindowAtLogin applies at the next login.
void tProgram::RememberMainWindowPlace()
{
    tSettings& settings = session_->Settings();
    settings.Left = mainForm_->x();
    settings.Top = mainForm_->y();
    settings.Width = mainForm_->width();
    settings.Height = mainForm_->height();
}

void tProgram::OpenUnlockWindow(QPoint pointer)
{
    if (!session_) return;
    // The unlock texts are read anew from the language file on each opening, so a changed language
    // setting is used.
    const QString languageFile = LanguageFilePath(folders_.LanguagesFolder(), session_->Settings().LanguageFile);
    unlockForm_->Prepare(tUnlockTexts::Read(languageFile), trayCaptionPrefix_, user_);
    unlockForm_->SetPadlock(ThemePixmap(u"zUnlock"));
    unlockForm_->ShowAt(pointer, !trayIconShown_);
}

// No-op without a session. The window comes back if it was visible when locked (or Visible was set
// at a locked start), or always when there is no tray. The curtain opens last.
void tProgram::Unlocked()
{
    if (!session_) return;
    session_->Presence().Unlock();
    mainForm_->SetLocked(false);
    if (mainVisibleWhenLocked_ || !trayIconShown_) ShowMainWindow(true);
    curtain_->Open();
}

// Refused during a login, a departure or an exit. ButtonEnter stays disabled from before Depart
// until the startup form has been reactivated, and while it is disabled closeEvent keeps that form
// open.
void tProgram::ChangeUser()
{
    if (!session_ || loginRunning_ || departing_ || exitStarted_) return;
    startupForm_->ButtonEnter->setEnabled(false);
    changeUser_ = true;
    Depart();
    startupForm_->ClearSysAdminAddress();
    RunStartupActivation();
    startupForm_->ButtonEnter->setEnabled(true);
    RunPendingExit();
}

}  // namespace kestrava
