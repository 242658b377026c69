#pragma once
#include "app/Folders.h"
#include "base/SystemRandom.h"
#include "messaging/UrlPrefixes.h"
#include "session/Accounts.h"
#include "ui/TrayClick.h"
#include "ui/TrayFlash.h"

#include <QObject>
#include <QPoint>
#include <functional>
#include <memory>
#include <optional>

namespace kestrava {

class tAnimationPool;
class tChatForms;
class tContactWindows;
class tLinkOpener;
class tServiceWindows;
class tDesktopIdleSource;
class tTrayPort;
class tGuiFrontend;
class tInstanceLock;
class tLockCurtain;
class tMainContactList;
class tSession;
class tThemeContactPictures;
class tThemePictureProvider;
class tThemeLibrary;
class TChangePasswordForm;
class TMainForm;
class TNewUserForm;
class TStartupForm;
class TTrayNoticeForm;
class TUnlockForm;

// How the program was started.
struct tProgramOptions {
    QString programFolder;       // the executable's folder
    QString dataFolder;          // empty: the workstation's data folder
    QByteArray sysAdminAddress;  // the administrator's address: registration mode
    QByteArray address;          // own and listening address; empty: the host's, every interface
    uint16_t port = 9754;
    bool unattended = false;  // no screen anybody looks at: dialogs go to the standard error
};

// The windowed program from start to exit: the instance lock, the theme,
// the windows (created once, main window first), the start-up window's
// decision, the login that makes a session, the change of user and the exit.
// At most one session lives at a time.
class tProgram : public QObject {
    Q_OBJECT

public:
    explicit tProgram(tProgramOptions options, QObject* parent = nullptr);
    ~tProgram() override;

    // Module start and the creation of every window. False, with the exit
    // code, when the program ends here (no theme, or a data folder it
    // cannot use: 1).
    bool Create(int& exitCode);
    // The start-up window's activation routine, run once before the message
    // loop: it may log in at once.
    void Start();

    // "Войти", the end of the count-down, or a start without questions.
    void Login();
    // Departs and shows the start-up window for another user.
    void ChangeUser();
    // Departs when logged in and ends the program with exit code 0. Runs
    // once; asked during a login or a departure, it runs when that ends.
    void Exit();
    // Shows or hides the main window and records the choice; hiding gives
    // memory back. Without a tray hiding minimises.
    void ShowMainWindow(bool show);

    // The tray the program uses; the desktop's unless set before Create.
    void SetTray(std::unique_ptr<tTrayPort> tray);
    tTrayPort& Tray() { return *tray_; }
    // Where every window opens links and folders; the desktop's unless set
    // before Create.
    void SetLinkOpener(std::unique_ptr<tLinkOpener> opener);
    // The icon in the tray, or none (then the main window stays reachable).
    bool TrayIconShown() const { return trayIconShown_; }
    // A mouse button released on the tray icon.
    void TrayReleased(tTrayButton button, QPoint pointer);
    // The tray menu at the point; what was chosen runs after it closed.
    void ShowTrayMenu(QPoint at);
    // The status pop-up over the status button.
    void ShowStatusPopup(QPoint pointer);
    // The setup button and the tray menu's item: until the settings window
    // exists, a pop-up with the two of its commands that open windows of
    // their own, the change of password and the own profile.
    void ShowSetupPopup(QPoint pointer);
    void RunSetupItem(int item);
    // A message waits: the tray flashes.
    void StartFlashIcon();
    void TimerFlashIconTimer();
    // The lock button and the tray menu's item: the windows hide until the
    // password is given. Nothing happens for a user without a password,
    // whom nothing could unlock.
    void LockProgram();
    // Runs the step once no menu, pop-up or modal dialog is open, from the
    // top-level event loop.
    void RunFromTopLevel(std::function<void()> step);

    TMainForm& MainForm() { return *mainForm_; }
    tMainContactList& Contacts() { return *contacts_; }
    // The windows the message windows and the contact list open for a contact.
    tContactWindows* ContactWindows() { return contactWindows_.get(); }
    TStartupForm& StartupForm() { return *startupForm_; }
    TTrayNoticeForm& TrayNotice() { return *trayNotice_; }
    tSession* Session() { return session_.get(); }
    const tUrlPrefixes& UrlPrefixes() const { return urlPrefixes_; }
    bool MainActivated() const { return mainActivated_; }
    // The program is to end with ExitCode(); the flag keeps a request made
    // before the message loop runs (inside a dialog of the start).
    bool QuitRequested() const { return quitRequested_; }
    // 0, or 1 when a start that cannot work ended the program.
    int ExitCode() const { return exitCode_; }

signals:
    void quitRequested();

private:
    bool StartupFormCreate();
    // Shows why the program cannot work and ends it with exit code 1.
    void Fail(const QString& text);
    void RunStartupActivation();
    void OpenUserForm(bool registration);
    void ShowMainWindowAtLogin();
    void MainFormActivate();
    void MainFormCloseQuery(bool byCloseCommand);
    void RememberMainWindowPlace();
    void OpenUnlockWindow(QPoint pointer);
    void Unlocked();
    void Depart();
    void DropSession();
    void RunPendingExit();
    void Quit();
    // The shell: tray icon, main window actions, status.
    void SetTrayIcon(int mode, int icon, const QString& tip);
    void ActionIcon(int mode);
    void TrayAvailabilityChanged(bool available);
    void OwnStatusChanged(tStatusesOnline status);
    void SetMainActions();
    void OpenWaitingWindow();
    // A contact types while its message window is not on the screen.
    void ShowTypingNotice(int32_t uid);
    void TypingNoticeDismissed(int32_t uid);

    const tProgramOptions options_;
    tFolders folders_;
    QString dataFolderError_;
    tSystemRandom random_;
    std::unique_ptr<tInstanceLock> instanceLock_;
    bool alreadyRunning_ = false;
    std::unique_ptr<tThemeLibrary> theme_;
    tUrlPrefixes urlPrefixes_;
    std::optional<tAccounts> accounts_;

    std::unique_ptr<TMainForm> mainForm_;
    std::unique_ptr<tThemeContactPictures> pictures_;
    std::unique_ptr<tGuiFrontend> frontend_;
    std::unique_ptr<tDesktopIdleSource> idle_;
    std::unique_ptr<TStartupForm> startupForm_;
    std::unique_ptr<TNewUserForm> newUserForm_;
    std::unique_ptr<TUnlockForm> unlockForm_;
    std::unique_ptr<TChangePasswordForm> changePasswordForm_;
    std::unique_ptr<TTrayNoticeForm> trayNotice_;
    std::unique_ptr<tLockCurtain> curtain_;

    // The logged-in user and what lives while they are.
    tRegistration user_;
    // The message windows' pictures, players and forms outlive the session
    // whose windows use them.
    std::unique_ptr<tThemePictureProvider> chatPictures_;
    std::unique_ptr<tAnimationPool> animations_;
    std::unique_ptr<tLinkOpener> linkOpener_;
    std::unique_ptr<tContactWindows> contactWindows_;
    std::unique_ptr<tChatForms> chatForms_;
    std::unique_ptr<tSession> session_;
    std::unique_ptr<tMainContactList> contacts_;
    std::unique_ptr<tServiceWindows> serviceWindows_;
    std::unique_ptr<tTrayPort> tray_;
    tTrayFlash flash_;
    tTrayShown trayShown_;
    QString trayCaptionPrefix_;
    QString generalGroup_;  // as the last login applied it: the registration window's first group

    bool changeUser_ = false;
    bool mainActivated_ = false;
    bool activatedBefore_ = false;
    // Without a tray icon a hidden main window could not be brought back:
    // the window stays shown (hiding minimises) and closing it leaves.
    bool trayIconShown_ = false;
    // Whether unlocking shows the main window again.
    bool mainVisibleWhenLocked_ = true;
    bool loginRunning_ = false;
    bool departing_ = false;
    bool exitPending_ = false;
    bool exitStarted_ = false;
    bool quitRequested_ = false;
    int exitCode_ = 0;
};

}  // namespace kestrava
