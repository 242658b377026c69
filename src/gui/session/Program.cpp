/*
 * Runs the windowed program's life. Create loads the theme and builds the windows and accounts in
 * a fixed order, and Start applies the start-up window's decision. Exit, Depart and DropSession
 * take a session down, and ending always goes through Quit, which records the request and emits
 * quitRequested. Guard flags make Exit run at most once and postpone it while a login or departure
 * runs. RunPendingExit picks it up afterwards.
 */
#include "session/Program.h"

#include "app/DataRoot.h"
#include "app/InstanceLock.h"
#include "messaging/AnimationPool.h"
#include "messaging/ChatForms.h"
#include "messaging/DesktopLinkOpener.h"
#include "messaging/ServiceWindows.h"
#include "messaging/ThemePictureProvider.h"
#include "session/Administrator.h"
#include "session/ChangePasswordForm.h"
#include "session/ContactWindows.h"
#include "session/DataFolderSetup.h"
#include "session/NewUserForm.h"
#include "session/Session.h"
#include "session/StartupForm.h"
#include "session/UnlockForm.h"
#include "ui/DesktopIdleSource.h"
#include "ui/GuiFrontend.h"
#include "ui/LockCurtain.h"
#include "ui/MainContactList.h"
#include "ui/MainForm.h"
#include "ui/ThemeContactPictures.h"
#include "ui/ThemeLibrary.h"
#include "ui/ThemePictures.h"
#include "ui/TrayNoticeForm.h"
#include "ui/TrayPort.h"

#include <QApplication>

#include <QCheckBox>
#include <QPushButton>

namespace kestrava {

tProgram::tProgram(tProgramOptions options, QObject* parent) : QObject(parent), options_(std::move(options)) {}

tProgram::~tProgram()
{
    // The windows go before the theme their pictures came from.
    DropSession();
    // The forms holding references to *accounts_ and *frontend_ are destroyed before frontend_;
    // accounts_, a member, outlives them all.
    trayNotice_.reset();
    changePasswordForm_.reset();
    unlockForm_.reset();
    newUserForm_.reset();
    startupForm_.reset();
    frontend_.reset();
    mainForm_.reset();
}

bool tProgram::Create(int& exitCode)
{
    // Module start: the lock only tells which message a taken port gets.
    instanceLock_ = std::make_unique<tInstanceLock>();
    alreadyRunning_ = instanceLock_->AlreadyRunning();

    QString data = options_.dataFolder;
    // An empty option means the common data root; if that throws, the message is kept and reported
    // through Fail only once the frontend exists.
    if (data.isEmpty()) {
        try {
            data = CommonDataRoot();
        } catch (const tDataRootError& error) {
            dataFolderError_ = QString::fromLocal8Bit(error.what());
        }
    }
    folders_ = tFolders(options_.programFolder, data);

    // The main window comes first: every later window takes its pictures
    // from the theme it loads.
    theme_ = tThemeLibrary::Load(ThemeLibraryFile(folders_.ThemesFolder()));
    // No frontend exists yet to show a message, so a missing theme only returns exit code 1.
    if (!theme_) {
        exitCode = 1;
        return false;
    }
    // The logo for the window manager, and where a window has no picture
    // of its own to show (a contact without one).
    QApplication::setWindowIcon(ThemeIcon(u"zMainMenu_Show_Hide"));
    // Windows are hidden and shown again; only Exit ends the program, also
    // when a dialog closes while the main window is hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    mainForm_ = std::make_unique<TMainForm>();
    pictures_ = std::make_unique<tThemeContactPictures>();
    urlPrefixes_ = ReadUrlPrefixes(folders_.PrefixFile());
    connect(mainForm_.get(), &TMainForm::activated, this, &tProgram::MainFormActivate);
    // Closing and hiding share one handler, told apart by its flag.
    connect(mainForm_.get(), &TMainForm::closeRequested, this, [this] { MainFormCloseQuery(true); });
    connect(mainForm_.get(), &TMainForm::hideRequested, this, [this] { MainFormCloseQuery(false); });
    connect(mainForm_.get(), &TMainForm::unlockRequested, this, &tProgram::OpenUnlockWindow);
    connect(mainForm_.get(), &TMainForm::trayMenuRequested, this, &tProgram::ShowTrayMenu);
    connect(mainForm_->TimerFlashIcon, &QTimer::timeout, this, &tProgram::TimerFlashIconTimer);
    // A tray or link opener set before Create is kept; only a missing one gets the desktop's.
    if (!tray_) tray_ = std::make_unique<tSystemTrayPort>();
    connect(tray_.get(), &tTrayPort::released, this, &tProgram::TrayReleased);
    connect(tray_.get(), &tTrayPort::availabilityChanged, this, &tProgram::TrayAvailabilityChanged);
    chatPictures_ = std::make_unique<tThemePictureProvider>();
    animations_ = std::make_unique<tAnimationPool>();
    if (!linkOpener_) linkOpener_ = std::make_unique<tDesktopLinkOpener>();

    // What the engine asks of the windows, dialogs first of all.
    frontend_ = std::make_unique<tGuiFrontend>();
    frontend_->SetUnattended(options_.unattended);
    frontend_->SetShellHooks([this](tStatusesOnline status) { OwnStatusChanged(status); },
                             [this] { StartFlashIcon(); });
    idle_ = std::make_unique<tDesktopIdleSource>();

    startupForm_ = std::make_unique<TStartupForm>();
    // On failure Fail has already run and set exitCode_ to 1, which is handed back here.
    if (!StartupFormCreate()) {
        exitCode = exitCode_;
        return false;
    }
    connect(startupForm_.get(), &TStartupForm::loginRequested, this, &tProgram::Login);
    connect(startupForm_.get(), &TStartupForm::editRequested, this, [this] { OpenUserForm(false); });
    connect(startupForm_.get(), &TStartupForm::newUserRequested, this, [this] { OpenUserForm(true); });
    // Closing the start-up window ends the program without a departure.
    connect(startupForm_.get(), &TStartupForm::closed, this, [this] { Quit(); });

    // Both forms keep references to *accounts_ and *frontend_; the destructor's order lets those
    // outlive them.
    if (accounts_) newUserForm_ = std::make_unique<TNewUserForm>(*accounts_, *frontend_);
    unlockForm_ = std::make_unique<TUnlockForm>();
    connect(unlockForm_.get(), &TUnlockForm::unlocked, this, &tProgram::Unlocked);
    curtain_ = std::make_unique<tLockCurtain>();
    curtain_->Leave(mainForm_.get());
    curtain_->Leave(unlockForm_.get());
    if (accounts_) {
        changePasswordForm_ = std::make_unique<TChangePasswordForm>(*accounts_, *frontend_);
        connect(changePasswordForm_.get(), &TChangePasswordForm::passwordChanged, this,
                [this](const tRegistration& user) { user_ = user; });
    }
    trayNotice_ = std::make_unique<TTrayNoticeForm>();
    connect(trayNotice_.get(), &TTrayNoticeForm::openRequested, this, [this](int32_t uid) {
        // A click on the notice opens the contact's message window only while a session exists and
        // no departure runs.
        if (session_ && !departing_) session_->MessageWindows().OpenMessageWindow(uid, true);
    });
    connect(trayNotice_.get(), &TTrayNoticeForm::dismissed, this, &tProgram::TypingNoticeDismissed);
    return true;
}

bool tProgram::StartupFormCreate()
{
    // Without a data folder nothing is created anywhere and nobody can log
    // in: a start that cannot work ends rather than idle without a window.
    if (!dataFolderError_.isEmpty()) {
        Fail(dataFolderError_);
        return false;
    }
    tDataFolderSetup setup = SetUpDataFolder(folders_, random_);
    // A folder access problem only warns; the start fails only when no accounts could be set up.
    if (setup.accessProblem)
        frontend_->MessageBox(QStringLiteral("User Access Rights Problem"),
                              QStringLiteral("Folder ") + folders_.DataFolder(), tDialogKind::Warning);
    if (!setup.accounts) {
        Fail(setup.error);
        return false;
    }
    accounts_ = std::move(setup.accounts);
    startupForm_->FormCreate(options_.sysAdminAddress);
    return true;
}

void tProgram::Fail(const QString& text)
{
    // exitStarted_ makes any later Exit return at once, so exit code 1 stays.
    frontend_->MessageDialog(text, tDialogKind::Error, mbOK);
    exitCode_ = 1;
    exitStarted_ = true;
    Quit();
}

void tProgram::Start()
{
    RunStartupActivation();
}

void tProgram::RunStartupActivation()
{
    // A Login answer logs in at once; any other answer leaves the start-up window to the user.
    const tStartupAction action = startupForm_->FormActivate(accounts_ ? &*accounts_ : nullptr, changeUser_);
    if (action == tStartupAction::Login) Login();
}

void tProgram::OpenUserForm(bool registration)
{
    if (!newUserForm_) return;
    if (!IsAdministrator()) {
        InformationDialog(*frontend_, QStringLiteral("Требуются права администратора!"));
        return;
    }
    const std::optional<tRegistration> selected = startupForm_->SelectedUser();
    // Editing needs a selected user; without one the request does nothing.
    if (!registration && !selected) return;
    newUserForm_->Prepare({.mode = registration ? tUserFormMode::Registration : tUserFormMode::Editing,
                           .user = selected,
                           .noAskPassword = startupForm_->CheckBoxNoAsk->isChecked(),
                           .sysAdminAddress = startupForm_->SysAdminAddress(),
                           .port = options_.port,
                           .defaultGroup = generalGroup_});
    // exec is modal; afterwards the start-up decision is taken again, and it may log in.
    newUserForm_->exec();
    RunStartupActivation();
}

void tProgram::Exit()
{
    if (exitStarted_) return;
    if (loginRunning_ || departing_) {
        exitPending_ = true;
        return;
    }
    exitStarted_ = true;
    mainActivated_ = true;
    if (session_) Depart();
    Quit();
}

void tProgram::RunPendingExit()
{
    if (!exitPending_) return;
    exitPending_ = false;
    Exit();
}

void tProgram::Depart()
{
    // departing_ blocks the tray notice's open requests and postpones Exit while the session
    // announces its departure.
    departing_ = true;
    mainForm_->SetDeparting(true);
    mainForm_->hide();
    session_->AnnounceDeparture();
    session_->Log().TraceLog(QStringLiteral("11"));
    // Connections still open after the announcement are only reported; the session is dropped
    // regardless.
    if (session_->Outbox().Shared().OpenConnections.Count() > 0)
        frontend_->MessageBox(QString(), QStringLiteral("Error Connected_IPs_List!"), tDialogKind::Information);
    session_->Log().TraceLog(QStringLiteral("12"));
    DropSession();
    if (trayIconShown_) SetTrayIcon(1, 0, {});
    mainForm_->SetDeparting(false);
    departing_ = false;
}

void tProgram::DropSession()
{
    // Everything pointing into the session is detached first: the main form's contact list, the
    // frontend, the flash timer, the tray notice's settings and the curtain.
    if (mainForm_) mainForm_->SetContactList(nullptr);
    if (frontend_) {
        frontend_->AttachSession(nullptr);
    }
    if (mainForm_) mainForm_->TimerFlashIcon->stop();
    if (trayNotice_) {
        trayNotice_->CloseNotice();
        trayNotice_->SetSettings(nullptr);
    }
    if (curtain_) curtain_->Forget();
    contacts_.reset();
    serviceWindows_.reset();
    // The contact's windows show the session; the message windows that ask
    // for them go with it.
    if (contactWindows_) contactWindows_->CloseWindows();
    session_.reset();
    // contactWindows_ is destroyed only after the session, because the message windows that call
    // it go with the session.
    chatForms_.reset();
    contactWindows_.reset();
}

void tProgram::Quit()
{
    // The flag keeps a request emitted before anyone listens, for the caller to read through
    // QuitRequested.
    quitRequested_ = true;
    emit quitRequested();
}

}  // namespace kestrava
